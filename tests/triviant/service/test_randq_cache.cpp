// The weight table kept between draws: every rebuild must leave the table
// that a fresh build would make at that moment, whatever changed in
// between, and every draw must follow it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/dfa.h"
#include "tests/harness/cat_host.h"
#include "triviant/service/nv_randq.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

struct Row {
  std::string name;
  uint32_t count, cumulative;
  bool operator==(const Row&) const = default;
};

std::vector<Row> rows_of(const NV_RandQ& r) {
  std::vector<Row> rows;
  for (int i = 0; i < r.rows(); ++i) rows.push_back({r.row(i).name, r.row(i).count, r.row(i).cumulative});
  return rows;
}

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.name << ":" << r.count << ":" << r.cumulative;
}

class KeptTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(made);
    // GENERAL (index 0) stays empty; A, B and C hold 3, 2 and 1 questions.
    for (auto [name, n] : {std::pair{"A", 3}, {"B", 2}, {"C", 1}}) {
      list.add_category(name, 1);
      for (int i = 1; i <= n; ++i)
        db.add_question(name, (std::string(name) + std::to_string(i) + "?").c_str(), "x", 1);
    }
  }

  // The table of a picker built right now.
  std::vector<Row> fresh() {
    NV_RandQ other(&list, &db);
    other.rebuild();
    return rows_of(other);
  }

  // Draws handed out in order.
  static uint32_t next(void* context) {
    auto* d = static_cast<std::vector<uint32_t>*>(context);
    uint32_t v = d->empty() ? 0 : d->front();
    if (!d->empty()) d->erase(d->begin());
    return v;
  }
  NV_QRec* pick(std::vector<uint32_t> draws) { return randq.pick_with(next, &draws); }

  CatHost host;
  bool made = host.make_question_file();
  NV_TRCat_List list{"NV_TRCAT.DB"};
  NV_TRQDB db{&list, "NV_TRQDB.DAT"};
  NV_RandQ randq{&list, &db};
};

TEST_F(KeptTable, EveryRebuildAfterAChangeEqualsAFreshBuild) {
  struct Change {
    const char* what;
    bool moves_table;  // whether the table differs afterwards
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"add", true, [&] { db.add_question("C", "C2?", "x", 1); }},
      {"delete in the middle", true, [&] { db.delete_question(2); }},
      {"move to another category", true, [&] { db.update_question(1, "B", "moved?", "x", 1); }},
      {"edit in place", false,
       [&] {
         NV_QRec q = *db.get_question(3);
         db.update_question(3, q.catno, "edited?", "y", 2);
       }},
      {"ingen off", true, [&] { list.update_category(2, nullptr, 0); }},
      {"ingen on", true, [&] { list.update_category(2, nullptr, 1); }},
      {"rename", true, [&] { list.update_category(1, "AA", 1); }},
      {"new empty category", false, [&] { list.add_category("D", 1); }},
      {"a question for it", true, [&] { db.add_question("D", "D1?", "x", 1); }},
      {"category deleted", true, [&] { list.delete_category(3); }},
      {"list reloaded from its file", false, [&] { list.fload(); }},
      {"GENERAL gets a question", true, [&] { db.add_question("GENERAL", "G1?", "x", 1); }},
  };
  randq.rebuild();
  ASSERT_EQ(randq.rows(), 3);
  ASSERT_EQ(rows_of(randq), fresh());
  for (const Change& c : changes) {
    const std::vector<Row> before = rows_of(randq);
    c.make();
    randq.rebuild();
    EXPECT_EQ(rows_of(randq), fresh()) << c.what;
    EXPECT_EQ(rows_of(randq) != before, c.moves_table) << c.what;
    randq.rebuild();  // nothing changed since
    EXPECT_EQ(rows_of(randq), fresh()) << c.what << ", rebuilt again";
  }
}

TEST_F(KeptTable, AnUndoneBracketCountsAsAChange) {
  randq.rebuild();
  const std::vector<Row> before = rows_of(randq);
  ASSERT_TRUE(db.begin());
  db.add_question("C", "C2?", "x", 1);
  randq.rebuild();  // sees the add inside the bracket
  EXPECT_EQ(rows_of(randq), fresh());
  EXPECT_NE(rows_of(randq), before);
  db.abort();
  randq.rebuild();
  EXPECT_EQ(rows_of(randq), before);
  EXPECT_EQ(rows_of(randq), fresh());
}

TEST_F(KeptTable, AWriteThroughAnotherHandleCounts) {
  randq.rebuild();
  const std::vector<Row> before = rows_of(randq);
  // Another handle on the file, written without the store (as another
  // process would): the second question of C.
  DFAFILE other = dfaOpen("NV_TRQDB.DAT", NV_QREC_MAXLEN, nullptr);
  NV_QRec rec{};
  rec.qnum = 7;
  rec.catqnum = 2;
  rec.catno = list.find_catno("C");
  std::snprintf(rec.text, sizeof rec.text, "C2?");
  dfaSetBlk(other);
  EXPECT_EQ(dfaInsertV(&rec, NV_QREC_FIXED + 4), 1);
  dfaRstBlk();
  dfaClose(other);
  ASSERT_EQ(db.num_in_category("C"), 2u);
  randq.rebuild();
  EXPECT_NE(rows_of(randq), before);
  EXPECT_EQ(rows_of(randq), fresh());
}

TEST_F(KeptTable, TheDrawAfterAChangeFollowsTheNewWeights) {
  // A 500, B 333, C 166: r = 1 takes A, r = 600 takes B.
  randq.rebuild();
  NV_QRec* rec = pick({0, 0});
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->catno, list.find_catno("A"));

  // A leaves the pick: the same draw now takes B, and C's share grows.
  list.update_category(1, nullptr, 0);
  randq.rebuild();
  rec = pick({0, 0});
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->catno, list.find_catno("B"));

  // B loses both its questions: only C is left.
  db.delete_question(4);
  db.delete_question(4);
  ASSERT_EQ(db.num_in_category("B"), 0u);
  randq.rebuild();
  rec = pick({0, 0});
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->catno, list.find_catno("C"));
  ASSERT_EQ(randq.rows(), 1);
  EXPECT_EQ(randq.row(0).cumulative, 1000u);
}

}  // namespace

namespace {

// The category list remembers its last lookup: it must never outlive a
// change of the list.
TEST(KeptLookup, ANameLookedUpAgainFollowsEveryChange) {
  CatHost host;
  NV_TRCat_List list{"NV_TRCAT.DB"};
  EXPECT_EQ(list.find_catno("Quiz"), -1);
  EXPECT_EQ(list.add_category("quiz", 1), 1);
  EXPECT_EQ(list.find_catno("Quiz"), 1);
  list.update_category(1, "Other", 1);
  EXPECT_EQ(list.find_catno("Quiz"), -1);
  EXPECT_EQ(list.find_catno("OTHER"), 1);
  list.delete_category(1);
  EXPECT_EQ(list.find_catno("OTHER"), -1);
  EXPECT_EQ(list.add_category("Quiz", 1), 1);
  EXPECT_EQ(list.find_catno("quiz"), 1);
  // Different texts for the same name are each answered right.
  EXPECT_EQ(list.find_catno("GENERAL"), 0);
  EXPECT_EQ(list.find_catno("quiz "), -1);
  EXPECT_EQ(list.find_catno("QUIZ"), 1);
}

}  // namespace
