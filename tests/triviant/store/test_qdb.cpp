// The question database: dense numbering through adds, moves and deletes,
// navigation, the header record, cut texts, and renumbering that a crash
// cannot leave half done.
#include "triviant/store/nv_qdb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/dfa_exit.h"
#include "tests/triviant/store/test_qdb_util.h"
#include "triviant/core/nv_log.h"

namespace {

using nvtest::Q;
using nvtest::questions;

constexpr int32_t A = 1, B = 2, C = 3;

class QDB : public nvtest::QuestionFile {
 protected:
  // The five questions 1 A 1, 2 B 1, 3 A 2, 4 B 2, 5 A 3, texts q1 to q5.
  void fill(NV_QDB& db) {
    const int32_t cats[] = {A, B, A, B, A};
    for (int i = 0; i < 5; ++i) {
      std::string t = "q" + std::to_string(i + 1);
      ASSERT_EQ(db.add_question(cats[i], t.c_str(), "ans", 10), static_cast<uint32_t>(i + 1));
    }
  }
  const std::vector<Q> five = {
      {1, A, 1, "q1"}, {2, B, 1, "q2"}, {3, A, 2, "q3"}, {4, B, 2, "q4"}, {5, A, 3, "q5"}};
};

TEST_F(QDB, AddNumbersAcrossTheFileAndWithinTheCategory) {
  NV_QDB db(path.c_str());
  ASSERT_TRUE(db.is_open());
  fill(db);
  EXPECT_EQ(questions(db), five);
  EXPECT_EQ(db.num_in_category(A), 3u);
  EXPECT_EQ(db.num_in_category(B), 2u);
  EXPECT_EQ(db.num_in_category(C), 0u);
  NV_QRec r = db.get_in_category(B, 2);
  EXPECT_EQ(r.qnum, 4u);
  EXPECT_STREQ(r.answer, "ans");
  EXPECT_EQ(r.points, 10);
  EXPECT_EQ(r.edited, 0);
  EXPECT_NE(r.abspos, 0u);
  EXPECT_EQ(db.get_in_category(B, 3).abspos, 0u);
  EXPECT_EQ(db.get_question(6).abspos, 0u);
}

TEST_F(QDB, HeaderOnlyFile) {
  NV_QDB db(path.c_str());
  EXPECT_EQ(db.num_questions(), 0u);
  EXPECT_EQ(db.first_question(NV_QKEY_QNUM).abspos, 0u);
  for (int key : {NV_QKEY_QNUM, NV_QKEY_CAT, NV_QKEY_ANSWER}) {
    NV_QRec last = db.last_question(key);  // the header record itself
    EXPECT_NE(last.abspos, 0u) << key;
    EXPECT_EQ(last.qnum, 0u) << key;
  }
  NV_QRec header = db.get_question(0);  // a read by number does not skip it
  EXPECT_NE(header.abspos, 0u);
  EXPECT_STREQ(header.text,
               "Title \xff"
               "Category \xff"
               "Summary \xff"
               "Details \xff"
               "x \xff"
               "y");
  EXPECT_EQ(db.add_question(7, "first", "a", 1), 1u);
  EXPECT_EQ(db.get_question(1).catqnum, 1u);
}

struct DeleteCase {
  uint32_t qnum;
  std::vector<Q> after;
};

std::ostream& operator<<(std::ostream& os, const DeleteCase& c) { return os << "delete " << c.qnum; }

class QDBDelete : public QDB, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(QDBDelete, RenumbersIntoTheGaps) {
  NV_QDB db(path.c_str());
  fill(db);
  std::vector<uint32_t> pos;  // positions by text q1..q5
  for (uint32_t q = 1; q <= 5; ++q) pos.push_back(db.get_question(q).abspos);
  db.delete_question(GetParam().qnum);
  EXPECT_EQ(questions(db), GetParam().after);
  nvtest::expect_dense(db);
  // Renumbered records keep their positions.
  for (const Q& q : GetParam().after) {
    int original = std::stoi(q.text.substr(1));
    EXPECT_EQ(db.get_question(q.qnum).abspos, pos[original - 1]) << q;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QDBDelete,
    ::testing::Values(
        // The last of B moves into B 1, the last overall into the free 4.
        DeleteCase{2, {{1, A, 1, "q1"}, {2, B, 1, "q4"}, {3, A, 2, "q3"}, {4, A, 3, "q5"}}},
        // The last of A moves into 1; 5 is then free and already the end.
        DeleteCase{1, {{1, A, 1, "q5"}, {2, B, 1, "q2"}, {3, A, 2, "q3"}, {4, B, 2, "q4"}}},
        // The highest number, last of its category: nothing moves.
        DeleteCase{5, {{1, A, 1, "q1"}, {2, B, 1, "q2"}, {3, A, 2, "q3"}, {4, B, 2, "q4"}}},
        // Last of B but not last overall: B stays, 5 takes the number 4.
        DeleteCase{4, {{1, A, 1, "q1"}, {2, B, 1, "q2"}, {3, A, 2, "q3"}, {4, A, 3, "q5"}}},
        // Unknown numbers and the header record change nothing.
        DeleteCase{9, {{1, A, 1, "q1"}, {2, B, 1, "q2"}, {3, A, 2, "q3"}, {4, B, 2, "q4"}, {5, A, 3, "q5"}}},
        DeleteCase{0,
                   {{1, A, 1, "q1"}, {2, B, 1, "q2"}, {3, A, 2, "q3"}, {4, B, 2, "q4"}, {5, A, 3, "q5"}}}));

struct UpdateCase {
  uint32_t qnum;
  int32_t cat;
  std::vector<Q> after;
};

std::ostream& operator<<(std::ostream& os, const UpdateCase& c) {
  return os << "update " << c.qnum << " to " << c.cat;
}

class QDBUpdate : public QDB, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(QDBUpdate, MovesToTheEndOfTheNewCategoryAndClosesTheGap) {
  NV_QDB db(path.c_str());
  fill(db);
  ASSERT_EQ(db.add_question(C, "q6", "ans", 10), 6u);
  const UpdateCase& c = GetParam();
  uint32_t pos = db.get_question(c.qnum).abspos;
  std::string text = "q" + std::to_string(c.qnum);
  db.update_question(c.qnum, c.cat, text.c_str(), "new answer", 42);
  EXPECT_EQ(questions(db), c.after);
  nvtest::expect_dense(db);
  NV_QRec r = db.get_question(c.qnum);
  EXPECT_EQ(r.abspos, pos);
  EXPECT_EQ(r.edited, 1);
  EXPECT_EQ(r.points, 42);
  EXPECT_STREQ(r.answer, "new answer");
}

INSTANTIATE_TEST_SUITE_P(Cases, QDBUpdate,
                         ::testing::Values(
                             // Same category: numbers stay, edited becomes 1.
                             UpdateCase{3,
                                        A,
                                        {{1, A, 1, "q1"},
                                         {2, B, 1, "q2"},
                                         {3, A, 2, "q3"},
                                         {4, B, 2, "q4"},
                                         {5, A, 3, "q5"},
                                         {6, C, 1, "q6"}}},
                             // First of A to B: it becomes B 3, the last of A takes A 1.
                             UpdateCase{1,
                                        B,
                                        {{1, B, 3, "q1"},
                                         {2, B, 1, "q2"},
                                         {3, A, 2, "q3"},
                                         {4, B, 2, "q4"},
                                         {5, A, 1, "q5"},
                                         {6, C, 1, "q6"}}},
                             // The last of A leaves no gap behind.
                             UpdateCase{5,
                                        B,
                                        {{1, A, 1, "q1"},
                                         {2, B, 1, "q2"},
                                         {3, A, 2, "q3"},
                                         {4, B, 2, "q4"},
                                         {5, B, 3, "q5"},
                                         {6, C, 1, "q6"}}},
                             // The only question of C: C is left empty.
                             UpdateCase{6,
                                        A,
                                        {{1, A, 1, "q1"},
                                         {2, B, 1, "q2"},
                                         {3, A, 2, "q3"},
                                         {4, B, 2, "q4"},
                                         {5, A, 3, "q5"},
                                         {6, A, 4, "q6"}}}));

TEST_F(QDB, UpdateOfNumberZeroOrAnUnknownNumberChangesNothing) {
  NV_QDB db(path.c_str());
  fill(db);
  db.update_question(0, A, "header?", "x", 1);
  db.update_question(6, A, "nobody", "x", 1);
  EXPECT_EQ(questions(db), five);
  EXPECT_EQ(db.get_question(0).edited, 0);
}

TEST_F(QDB, LongTextsAndAnswersAreCut) {
  NV_QDB db(path.c_str());
  std::string text(450, 'T'), answer(100, 'A');
  ASSERT_EQ(db.add_question(A, text.c_str(), answer.c_str(), 1), 1u);
  NV_QRec r = db.get_question(1);
  EXPECT_EQ(db.last_length(), 500u);
  EXPECT_EQ(std::string(r.text), text.substr(0, 399));
  EXPECT_EQ(std::string(r.answer), answer.substr(0, 79));
  db.update_question(1, A, (text + "U").c_str(), "short", 1);
  r = db.get_question(1);
  EXPECT_EQ(std::string(r.text), text.substr(0, 399));
  EXPECT_STREQ(r.answer, "short");
}

TEST_F(QDB, WalksEveryKeyOnceEachWayAndSkipsTheHeader) {
  NV_QDB db(path.c_str());
  // Answers longer than a short string's room, alike but for their first
  // letter.
  const std::string tail = " and the rest of a long answer";
  const std::string answers[] = {"b" + tail, "A" + tail, "c" + tail, "a" + tail, ""};
  for (int i = 0; i < 5; ++i)
    db.add_question(i % 2, ("q" + std::to_string(i + 1)).c_str(), answers[i].c_str(), 1);
  // The same inside a read bracket, where the steps read ahead.
  auto walk = [&](int key, bool forward) {
    std::vector<uint32_t> seen, held;
    NV_QRec r = forward ? db.first_question(key) : db.last_question(key);
    for (; r.abspos != 0; r = forward ? db.next_question(key, r) : db.prev_question(key, r))
      seen.push_back(r.qnum);
    NV_Btv::ReadBracket reads(&db);
    r = forward ? db.first_question(key) : db.last_question(key);
    for (; r.abspos != 0; r = forward ? db.next_question(key, r) : db.prev_question(key, r))
      held.push_back(r.qnum);
    EXPECT_EQ(held, seen) << key << forward;
    return seen;
  };
  // Answers without regard to case; equal ones in the order stored, after
  // the header record's empty answer.
  EXPECT_EQ(walk(NV_QKEY_ANSWER, true), (std::vector<uint32_t>{5, 2, 4, 1, 3}));
  EXPECT_EQ(walk(NV_QKEY_ANSWER, false), (std::vector<uint32_t>{3, 1, 4, 2, 5}));
  EXPECT_EQ(walk(NV_QKEY_CAT, true), (std::vector<uint32_t>{1, 3, 5, 2, 4}));
  EXPECT_EQ(walk(NV_QKEY_QNUM, false), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
  NV_QRec empty{};
  EXPECT_EQ(db.next_question(NV_QKEY_QNUM, empty).abspos, 0u);
  EXPECT_EQ(db.prev_question(NV_QKEY_QNUM, empty).abspos, 0u);
}

TEST_F(QDB, ACopyStaysUsableAfterRenumbering) {
  NV_QDB db(path.c_str());
  fill(db);
  NV_QRec q4 = db.get_question(4);
  db.delete_question(2);  // q4 becomes number 2
  NV_QRec again = db.reread_question(NV_QKEY_QNUM, q4);
  EXPECT_EQ(again.qnum, 2u);
  EXPECT_STREQ(again.text, "q4");
  EXPECT_STREQ(db.next_question(NV_QKEY_QNUM, q4).text, "q3");
  EXPECT_STREQ(db.prev_question(NV_QKEY_QNUM, q4).text, "q1");
  // Once the record is gone, the copy leads nowhere.
  db.delete_question(2);
  EXPECT_EQ(db.reread_question(NV_QKEY_QNUM, q4).abspos, 0u);
  EXPECT_EQ(db.next_question(NV_QKEY_QNUM, q4).abspos, 0u);
}

TEST_F(QDB, DeletingTheLastRecordOfAFileWithoutHeaderIsLogged) {
  std::string bare = dir.file("BARE.DAT");
  dfa_keydef keys[3];
  question_file_keys(keys);
  DFAFILE f = dfaCreate(bare.c_str(), NV_QREC_MAXLEN, keys, 3);
  ASSERT_NE(f, nullptr);
  dfaClose(f);
  std::string log = dir.file("NV_LOG.LOG");
  set_log_identity(log.c_str(), "support");
  NV_QDB db(bare.c_str());
  ASSERT_EQ(db.add_question(A, "only", "a", 1), 1u);
  db.delete_question(1);
  EXPECT_EQ(db.num_questions(), 0u);
  EXPECT_NE(nvtest::read_bytes(log).find("NV_QDB::delete_question(): Database is empty!"), std::string::npos);
}

TEST_F(QDB, ADeadFileFindsNothingAndAddsNothing) {
  NV_QDB db(dir.file("MISSING.DAT").c_str());
  EXPECT_FALSE(db.is_open());
  EXPECT_EQ(db.add_question(A, "t", "a", 1), 0u);
  EXPECT_EQ(db.num_questions(), 0u);
  EXPECT_EQ(db.get_question(1).abspos, 0u);
  EXPECT_EQ(db.last_question(NV_QKEY_QNUM).abspos, 0u);
  db.delete_question(1);
  db.update_question(1, A, "t", "a", 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("MISSING.DAT")));
}

// A process that dies after any write of an operation leaves the file as
// it was before the operation: never a gap in the numbering.
struct CrashCase {
  const char* name;
  int writes;  // record writes the operation makes
  void (*op)(NV_QDB&);
};

std::ostream& operator<<(std::ostream& os, const CrashCase& c) { return os << c.name; }

class QDBCrash : public QDB, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(QDBCrash, DyingMidwayLeavesTheOldState) {
  {
    NV_QDB db(path.c_str());
    fill(db);
  }
  const CrashCase& c = GetParam();
  for (int n = 1; n <= c.writes; ++n) {
    int rc = nvtest::in_child([&] {
      NV_QDB db(path.c_str());
      nvtest::exit_after_dfa_writes(n);
      c.op(db);
      return 0;
    });
    EXPECT_EQ(rc, 99) << "write " << n;
    NV_QDB db(path.c_str());
    EXPECT_EQ(questions(db), five) << "died after write " << n;
    nvtest::expect_dense(db);
  }
  // The operation makes no write beyond those counted: armed for one more,
  // the child is never stopped, so every point of death above was tried.
  const std::string copy = dir.file("COPY.DAT");
  nvtest::write_bytes(copy, nvtest::read_bytes(path));
  EXPECT_EQ(nvtest::in_child([&] {
              NV_QDB db(copy.c_str());
              nvtest::exit_after_dfa_writes(c.writes + 1);
              c.op(db);
              return 0;
            }),
            0);
  // Uninterrupted, the operation completes.
  NV_QDB db(path.c_str());
  c.op(db);
  EXPECT_NE(questions(db), five);
  nvtest::expect_dense(db);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, QDBCrash,
    ::testing::Values(CrashCase{"add", 1, [](NV_QDB& db) { db.add_question(B, "q6", "a", 1); }},
                      CrashCase{"move", 2, [](NV_QDB& db) { db.update_question(1, B, "q1", "a", 1); }},
                      CrashCase{"delete", 3, [](NV_QDB& db) { db.delete_question(2); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The keyed-file wrapper itself.
class Btv : public nvtest::QuestionFile {};

TEST_F(Btv, PathIsCutTo259Characters) {
  std::string long_path = dir.path() + "/" + std::string(300, 'p');
  NV_Btv f(long_path.c_str(), NV_QREC_MAXLEN);
  EXPECT_EQ(std::string(f.file_path()), long_path.substr(0, 259));
  EXPECT_FALSE(f.is_open());
}

TEST_F(Btv, ADestroyedObjectWithoutHandleClosesNothing) {
  struct Detached : NV_Btv {
    using NV_Btv::NV_Btv;
    DFAFILE detach() {
      DFAFILE h = handle;
      handle = nullptr;
      return h;
    }
  };
  DFAFILE kept;
  {
    Detached f(path.c_str(), NV_QREC_MAXLEN);
    kept = f.detach();
  }
  EXPECT_EQ(dfaIsOpen(kept), 1);
  dfaClose(kept);
}

TEST_F(Btv, PositioningReadAfterAKeyOnlyQueryContinuesOnThatKey) {
  NV_QDB db(path.c_str());
  db.add_question(2, "q1", "a", 1);
  db.add_question(1, "q2", "b", 1);
  db.add_question(2, "q3", "c", 1);
  NV_QKey1 key{1, 2};  // question 1 of category 2
  ASSERT_TRUE(db.query_equal(&key, NV_QKEY_CAT));
  db.get_current(nullptr, NV_QKEY_CAT);
  ASSERT_TRUE(db.query_next());
  NV_QRec r{};
  db.get_current(&r, NV_QKEY_CAT);
  EXPECT_STREQ(r.text, "q3");  // the next on key 1, not on key 0

  // Found on key 0, positioned on key 1: the walk follows key 1.
  const uint32_t qnum = 1;
  ASSERT_TRUE(db.query_equal(&qnum, NV_QKEY_QNUM));
  db.get_current(nullptr, NV_QKEY_CAT);
  ASSERT_TRUE(db.query_next());
  r = NV_QRec{};
  db.get_current(&r, NV_QKEY_CAT);
  EXPECT_STREQ(r.text, "q3");
}

}  // namespace
