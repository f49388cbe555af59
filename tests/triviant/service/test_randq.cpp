// The random source and the weighted pick for "GENERAL".
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/harness/cat_host.h"
#include "triviant/service/nv_randq.h"
#include "triviant/service/nv_rnd.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

// Draws handed out in order (0 once they run out), counted.
struct Draws {
  std::vector<uint32_t> values;
  size_t calls = 0;
  static uint32_t next(void* context) {
    Draws* d = static_cast<Draws*>(context);
    uint32_t v = d->calls < d->values.size() ? d->values[d->calls] : 0;
    ++d->calls;
    return v;
  }
};

class WeightedPick : public ::testing::Test {
 protected:
  // Adds a category with n questions ("NAME 1?" ... "NAME n?").
  int category(const char* name, int ingen, int n) {
    int catno = list.add_category(name, ingen);
    for (int i = 1; i <= n; ++i) {
      db.add_question(name, (std::string(name) + " " + std::to_string(i) + "?").c_str(), "a", 1);
    }
    return catno;
  }

  NV_QRec* pick(std::vector<uint32_t> values, size_t* calls = nullptr) {
    Draws d{std::move(values)};
    NV_QRec* rec = randq.pick_with(Draws::next, &d);
    if (calls != nullptr) *calls = d.calls;
    return rec;
  }

  CatHost host;
  bool made = host.make_question_file();
  NV_TRCat_List list{"NV_TRCAT.DB"};  // holds GENERAL (catno 0, included)
  NV_TRQDB db{&list, "NV_TRQDB.DAT"};
  NV_RandQ randq{&list, &db};
};

TEST_F(WeightedPick, ThreeEqualCategoriesAndAnAttemptThatMissesEveryRow) {
  ASSERT_TRUE(made);
  int a = category("A", 1, 1), b = category("B", 1, 1), c = category("C", 1, 1);
  randq.rebuild();
  ASSERT_EQ(randq.rows(), 3);
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(randq.row(i).name, names[i]);
    EXPECT_EQ(randq.row(i).count, 1u);
    EXPECT_EQ(randq.row(i).cumulative, 333u * (i + 1));
  }
  struct Case {
    uint32_t draw;  // r = draw % 1000 + 1
    int catno;
  } cases[] = {{0, a}, {332, a}, {333, b}, {665, b}, {666, c}, {998, c}, {1998, c}, {1000, a}};
  for (const Case& k : cases) {
    NV_QRec* rec = pick({k.draw, 0});
    ASSERT_NE(rec, nullptr) << k.draw;
    EXPECT_EQ(rec->catno, k.catno) << k.draw;
  }
  // r = 1000 lies above the last cumulative value: that attempt fails and
  // the next one draws again.
  size_t calls = 0;
  NV_QRec* rec = pick({999, 999, 333, 0}, &calls);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->catno, b);
  EXPECT_EQ(calls, 4u);
}

TEST_F(WeightedPick, ASmallCategoryBesideAHugeOneGetsWeightZero) {
  category("SMALL", 1, 1);
  int big = category("BIG", 1, 1000);
  randq.rebuild();
  ASSERT_EQ(randq.rows(), 2);
  EXPECT_STREQ(randq.row(0).name, "SMALL");
  EXPECT_EQ(randq.row(0).count, 1u);
  EXPECT_EQ(randq.row(0).cumulative, 0u);
  EXPECT_EQ(randq.row(1).count, 1000u);
  EXPECT_EQ(randq.row(1).cumulative, 999u);
  std::set<int> seen;
  for (uint32_t d = 0; d < 999; d += 37) {
    NV_QRec* rec = pick({d, d});
    ASSERT_NE(rec, nullptr);
    seen.insert(rec->catno);
  }
  EXPECT_EQ(seen, std::set<int>{big});
}

TEST_F(WeightedPick, OnlyIncludedCategoriesWithQuestionsGetRows) {
  category("EXCLUDED", 0, 5);
  category("EMPTY", 1, 0);
  category("IN", 1, 3);
  db.add_question("GENERAL", "General 1?", "g", 1);
  randq.rebuild();
  ASSERT_EQ(randq.rows(), 2);
  EXPECT_STREQ(randq.row(0).name, "GENERAL");  // an ordinary category here
  EXPECT_EQ(randq.row(0).cumulative, 250u);
  EXPECT_STREQ(randq.row(1).name, "IN");
  EXPECT_EQ(randq.row(1).cumulative, 1000u);

  list.update_category(0, nullptr, 0);
  randq.rebuild();
  ASSERT_EQ(randq.rows(), 1);
  EXPECT_STREQ(randq.row(0).name, "IN");
}

TEST_F(WeightedPick, NothingToDrawFromMeansTenFailedAttempts) {
  category("EXCLUDED", 0, 5);
  randq.rebuild();
  EXPECT_EQ(randq.rows(), 0);
  size_t calls = 0;
  EXPECT_EQ(pick({}, &calls), nullptr);
  EXPECT_EQ(calls, 10u);
  EXPECT_EQ(randq.pick(), nullptr);
}

TEST_F(WeightedPick, AStaleTableGivesNothingForADeletedOrEmptiedCategory) {
  category("GONE", 1, 2);
  category("EMPTIED", 1, 1);
  randq.rebuild();
  ASSERT_EQ(randq.rows(), 2);
  ASSERT_EQ(randq.row(0).cumulative, 666u);
  ASSERT_STREQ(list.entry_at(1)->name, "GONE");
  list.delete_category(1);
  size_t calls = 0;
  EXPECT_EQ(pick({0, 0}, &calls), nullptr);
  EXPECT_EQ(calls, 1u);  // no further attempts

  db.delete_question(db.get_in_category("EMPTIED", 1)->qnum);
  EXPECT_EQ(pick({700, 0}, &calls), nullptr);
  EXPECT_EQ(calls, 1u);
}

TEST_F(WeightedPick, TheQuestionDrawUsesTheWholeValue) {
  category("THREE", 1, 3);
  randq.rebuild();
  // 65537 % 3 is 2; its low 16 bits (1) would give question 2.
  NV_QRec* rec = pick({0, 65537});
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->catqnum, 3u);
  EXPECT_STREQ(rec->text, "THREE 3?");
}

TEST_F(WeightedPick, TheRealSourceDrawsOnlyIncludedQuestions) {
  int in = category("IN", 1, 3);
  category("OUT", 0, 3);
  randq.rebuild();
  std::set<uint32_t> seen;
  for (int i = 0; i < 60; ++i) {
    NV_QRec* rec = randq.pick();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->catno, in);
    seen.insert(rec->catqnum);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{1, 2, 3}));
}

TEST(RandomSource, OneSharedSequenceOfFullWidthValues) {
  NV_Rnd a(12345);
  std::vector<uint32_t> alone;
  for (int i = 0; i < 200; ++i) alone.push_back(a.draw());

  // Reseeding with the same seed replays the sequence, and two objects
  // draw from the same one.
  NV_Rnd b(12345);
  NV_Rnd c(12345);
  std::vector<uint32_t> shared;
  for (int i = 0; i < 100; ++i) {
    shared.push_back(b.draw());
    shared.push_back(c.draw());
  }
  EXPECT_EQ(shared, alone);

  // Values reach far beyond 16 bits, so every question of a large
  // category can come up.
  uint32_t highest = 0;
  for (uint32_t v : alone) highest = std::max(highest, v);
  EXPECT_GT(highest, 1u << 30);

  NV_Rnd d(54321);
  EXPECT_NE(d.draw(), alone[0]);
}

TEST(RandomSource, EachConstructionSeedsFromTheHostClock) {
  CatHost host;
  auto first_draws = [] {
    NV_Rnd rnd;
    return std::vector<uint32_t>{rnd.draw(), rnd.draw(), rnd.draw()};
  };
  const std::vector<uint32_t> at_noon = first_draws();
  // The same moment seeds the same sequence again, from its start.
  EXPECT_EQ(first_draws(), at_noon);
  // A second later, and a day later, the sequence is another.
  host.advance(1);
  const std::vector<uint32_t> a_second_later = first_draws();
  EXPECT_NE(a_second_later, at_noon);
  host.advance(24 * 60 * 60 - 1);
  EXPECT_NE(first_draws(), at_noon);
  EXPECT_NE(first_draws(), a_second_later);
}

}  // namespace
