// Appending to a question data file is all or nothing, even when the
// process dies in the middle.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/qdb_append.h"
#include "runtime/dfa_control.h"
#include "tests/store/test_dfa_util.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

// Feeds generated questions to append_questions and reads the file back through NV_CrQDB to check
// numbering, a write cut short, and refusal of a foreign file. Question i carries i as its points
// and goes to category 1 when odd, 0 when even, so each expected value can be worked out from its
// number.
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
  // Batches of 2 and 4 share one open file, so the second must continue from counts the first has
  // just changed.
  ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(2), &why)) << why;
  ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(4), &why)) << why;
  EXPECT_EQ(db.num_questions(), 6u);
  EXPECT_EQ(db.num_in_category(0), 3u);
  EXPECT_EQ(db.num_in_category(1), 3u);
  // Question 5 is the third of the second batch. Category 1 already holds questions 1 and 3, so
  // its number there is 3.
  NV_QRec* q = db.get_question(5);
  EXPECT_STREQ(q->text, "Question 3?");  // unscrambled again
  EXPECT_EQ(q->catno, 1);
  EXPECT_EQ(q->catqnum, 3u);
  EXPECT_EQ(q->edited, 1);
  EXPECT_EQ(q->points, 3);
  EXPECT_EQ(db.get_question(6)->edited, 0);
}

TEST(Append, AProcessThatDiesInTheMiddleLeavesTheFileAsItWas) {
  nvtest::TempDir dir;
  const std::string path = dir.file("A.QDB");
  ASSERT_EQ(create_question_file(path.c_str(), "T", "C", "", "", "", ""), 1);
  {
    // The scope closes this handle before the child opens the file.
    NV_CrQDB db(path.c_str());
    std::string why;
    ASSERT_TRUE(nvqdb::append_questions(&db, make_questions(3), &why)) << why;
  }
  const int code = nvtest::in_child([&] {
    NV_CrQDB db(path.c_str());
    // Armed after opening, so the 40 writes are counted from the append on.
    nvrt::dfa_exit_after_writes(40);
    std::string why;
    nvqdb::append_questions(&db, make_questions(100), &why);
    return 0;
  });
  EXPECT_EQ(code, 99);  // the hook ended the child mid-import
  NV_CrQDB db(path.c_str());
  EXPECT_EQ(db.num_questions(), 3u);
  // A question past the end reads back with position 0.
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
  // Refusal must not touch the bytes.
  EXPECT_EQ(nvtest::read_bytes(dir.file("X.QDB")), "not a data file at all\n");
}

}  // namespace
