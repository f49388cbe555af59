// Appending to a question data file is all or nothing, even when the
// process dies in the middle.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/qdb_append.h"
#include "runtime/dfa_control.h"
#include "tests/harness/dfa_exit.h"
#include "tests/harness/test_util.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

// Checks how batches of questions are appended to data files, with each file in a temporary
// directory of its own. The generator gives question i the category i % 2, i points and the edited
// mark only when i is 3, so the expected counts and positions can be worked out by hand. The tests
// look at numbering across two batches, at the key walks with bulk writes off and on, at the file
// after a child process exits mid-append, and at the bytes of a refused file.
std::vector<nvqdb::StoredQuestion> make_questions(int n) {
  std::vector<nvqdb::StoredQuestion> out;
  for (int i = 1; i <= n; ++i) {
    nvqdb::StoredQuestion q;
    q.where = "line " + std::to_string(i + 1);
    q.catno = i % 2;
    q.text = "Question " + std::to_string(i) + "?";
    q.answer = "Answer " + std::to_string(i);
    q.points = i;
    q.edited = i == 3;
    out.push_back(q);
  }
  return out;
}

TEST(Append, QuestionsFollowTheLastOfTheFileAndOfTheirCategory) {
  nvtest::TempDir dir;
  const std::string path = dir.file("A.QDB");
  ASSERT_EQ(create_question_file(path.c_str(), "T", "C", "", "", "", ""), 1);
  NV_CrQDB db(path.c_str());
  std::string why;
  ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(2), &why)) << why;
  ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(4), &why)) << why;
  EXPECT_EQ(db.num_questions(), 6u);
  EXPECT_EQ(db.num_in_category(0), 3u);
  EXPECT_EQ(db.num_in_category(1), 3u);
  // Number 5 is the third question of the second batch (2 + 3). Category 1 already holds question
  // 1 of each batch, so it is third there.
  NV_QRec* q = db.get_question(5);
  EXPECT_STREQ(q->text, "Question 3?");  // unscrambled again
  EXPECT_EQ(q->catno, 1);
  EXPECT_EQ(q->catqnum, 3u);
  EXPECT_EQ(q->edited, 1);
  EXPECT_EQ(q->points, 3);
  EXPECT_EQ(db.get_question(6)->edited, 0);
}

// Every key walked both ways: number, position and text of each record.
std::string walks(NV_CrQDB& db) {
  std::string out;
  for (int key = 0; key < 3; ++key) {
    // A record with abspos 0 marks the end of a walk in either direction.
    for (NV_QRec r = db.first_question(key); r.abspos != 0; r = db.next_question(key, r))
      out += std::to_string(r.qnum) + "@" + std::to_string(r.abspos) + ":" + r.answer + " ";
    out += "| ";
    for (NV_QRec r = db.last_question(key); r.abspos != 0; r = db.prev_question(key, r))
      out += std::to_string(r.qnum) + "@" + std::to_string(r.abspos) + " ";
    out += "|| ";
  }
  return out;
}

// Bulk writes build the answer key in one sorted pass at the commit; the
// file answers every walk as one written question by question does,
// equal answers in the order stored, after questions already there.
TEST(Append, BulkWritesGiveTheSameWalksAsWritesOneByOne) {
  std::vector<nvqdb::StoredQuestion> questions = make_questions(60);
  const char* answers[] = {"Mars", "mars", "Venus", "Ceres", "MARS", "Pluto", "venus"};
  // 5 and 7 share no factor, so every seven questions use each answer once: i = 0, 1, 2 pick Mars,
  // Pluto, Ceres.
  for (size_t i = 0; i < questions.size(); ++i) questions[i].answer = answers[(i * 5) % 7];
  std::string walked[2];
  for (bool bulk : {false, true}) {
    nvtest::TempDir dir;
    const std::string path = dir.file("A.QDB");
    ASSERT_EQ(create_question_file(path.c_str(), "T", "C", "", "", "", ""), 1);
    NV_CrQDB db(path.c_str());
    std::string why;
    ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(5), &why)) << why;
    nvrt::dfa_set_bulk_writes(bulk);
    const bool ok = nvqdb::append_questions(&db, questions, &why);
    // Reset before the assertion, which returns from the test on failure and would leave bulk
    // writes on for later tests.
    nvrt::dfa_set_bulk_writes(false);
    ASSERT_TRUE(ok) << why;
    walked[bulk] = walks(db);
  }
  EXPECT_EQ(walked[1], walked[0]);
  // i = 2 and i = 9 both pick Ceres; after the five earlier questions they are numbers 8 and 15.
  EXPECT_NE(walked[0].find("5@6:Answer 5 8@9:Ceres 15@16:Ceres"), std::string::npos) << walked[0];
  EXPECT_NE(walked[0].find("6@7:Mars 9@10:mars 11@12:MARS 13@14:Mars"), std::string::npos) << walked[0];
}

TEST(Append, AProcessThatDiesInTheMiddleLeavesTheFileAsItWas) {
  nvtest::TempDir dir;
  const std::string path = dir.file("A.QDB");
  ASSERT_EQ(create_question_file(path.c_str(), "T", "C", "", "", "", ""), 1);
  {
    NV_CrQDB db(path.c_str());
    std::string why;
    ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(3), &why)) << why;
  }
  const int code = nvtest::in_child([&] {
    NV_CrQDB db(path.c_str());
    // Set after the file is opened, just before the append. An append that finished first would
    // return 0, not 99.
    nvtest::exit_after_dfa_writes(40);
    std::string why;
    nvqdb::append_questions(&db, make_questions(100), &why);
    return 0;
  });
  EXPECT_EQ(code, 99);  // the hook ended the child mid-import
  NV_CrQDB db(path.c_str());
  EXPECT_EQ(db.num_questions(), 3u);
  // Number 4 would have been the first question of the interrupted batch; abspos 0 shows that no
  // such record is found.
  EXPECT_EQ(db.get_question(4)->abspos, 0u);
  EXPECT_STREQ(db.get_question(3)->text, "Question 3?");
}

TEST(Append, AFileThatIsNoQuestionFileIsRefused) {
  nvtest::TempDir dir;
  nvtest::write_bytes(dir.file("X.QDB"), "not a data file at all\n");
  NV_CrQDB db(dir.file("X.QDB").c_str());
  std::string why;
  EXPECT_FALSE(nvqdb::append_questions(&db, make_questions(1), &why));
  EXPECT_EQ(why, "not a question data file");
  // Neither opening the file nor the refused append may change a byte of it.
  EXPECT_EQ(nvtest::read_bytes(dir.file("X.QDB")), "not a data file at all\n");
}

}  // namespace
