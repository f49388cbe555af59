// The category-aware question database: names resolved through the list.
#include <gtest/gtest.h>

#include "tests/harness/cat_host.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

class CatQDB : public ::testing::Test {
 protected:
  CatHost host;
  bool made = host.make_question_file();
  NV_TRCat_List list{"NV_TRCAT.DB"};
  int science = list.add_category("science", 1);
  int empty = list.add_category("empty", 1);
  int words = list.add_category("two words", 0);
  NV_TRQDB db{&list, "NV_TRQDB.DAT"};
};

TEST_F(CatQDB, NamesInAnyLetterCaseReachTheirCategory) {
  ASSERT_TRUE(made);
  ASSERT_TRUE(db.is_open());
  EXPECT_EQ(db.add_question("Science", "Water boils at?", "100", 10), 1u);
  EXPECT_EQ(db.add_question("SCIENCE", "Ice melts at?", "0", 5), 2u);
  EXPECT_EQ(db.add_question("two words", "Blanks?", "255", 1), 3u);
  EXPECT_EQ(db.num_in_category("science"), 2u);
  EXPECT_EQ(db.num_in_category(science), 2u);
  EXPECT_EQ(db.num_in_category("TWO WORDS"), 1u);

  NV_QRec* rec = db.get_in_category("sCiEnCe", 2);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->qnum, 2u);
  EXPECT_EQ(rec->catno, science);
  EXPECT_STREQ(rec->text, "Ice melts at?");  // plain text, not the stored form
  EXPECT_STREQ(rec->answer, "0");

  // Question n beyond the category: an empty copy, not null.
  rec = db.get_in_category("science", 3);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->qnum, 0u);
  EXPECT_EQ(rec->abspos, 0u);
}

TEST_F(CatQDB, UnknownNamesChangeNothingAndFindNothing) {
  ASSERT_EQ(db.add_question("science", "Water boils at?", "100", 10), 1u);
  const char* unknown[] = {"science ", "geography", " science", ""};
  for (const char* name : unknown) {
    EXPECT_EQ(db.add_question(name, "Lost?", "yes", 1), 0u) << name;
    EXPECT_EQ(db.num_in_category(name), 0u) << name;
    EXPECT_EQ(db.get_in_category(name, 1), nullptr) << name;
    db.update_question(1, name, "Changed?", "no", 99);
  }
  EXPECT_EQ(db.num_questions(), 1u);
  NV_QRec* rec = db.get_question(1);
  EXPECT_STREQ(rec->text, "Water boils at?");
  EXPECT_EQ(rec->points, 10);
  EXPECT_EQ(rec->edited, 0);
  // An existing category without questions counts 0 as well.
  EXPECT_EQ(db.num_in_category("empty"), 0u);
}

TEST_F(CatQDB, UpdateMovesAQuestionToTheNamedCategory) {
  ASSERT_EQ(db.add_question("science", "One?", "1", 1), 1u);
  ASSERT_EQ(db.add_question("science", "Two?", "2", 2), 2u);
  db.update_question(1, "empty", "One, moved?", "1b", 3);
  EXPECT_EQ(db.num_in_category("science"), 1u);
  EXPECT_EQ(db.num_in_category("EMPTY"), 1u);
  NV_QRec* rec = db.get_in_category("empty", 1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->qnum, 1u);
  EXPECT_STREQ(rec->text, "One, moved?");
  EXPECT_EQ(rec->points, 3);
  EXPECT_EQ(db.get_in_category("science", 1)->qnum, 2u);
}

TEST_F(CatQDB, QuestionsOfACategoryTheListLostStayReachableByNumberOnly) {
  ASSERT_EQ(db.add_question("science", "Orphan?", "yes", 1), 1u);
  ASSERT_STREQ(list.entry_at(1)->name, "SCIENCE");
  list.delete_category(1);
  ASSERT_EQ(list.find_catno("science"), -1);
  NV_QRec* rec = db.get_question(1);
  EXPECT_EQ(rec->qnum, 1u);
  EXPECT_STREQ(rec->text, "Orphan?");
  EXPECT_EQ(db.first_question(NV_QKEY_QNUM).qnum, 1u);
  EXPECT_EQ(db.get_in_category("science", 1), nullptr);
  EXPECT_EQ(db.num_in_category("science"), 0u);
  // The number alone still counts it.
  EXPECT_EQ(db.num_in_category(science), 1u);
}

}  // namespace
