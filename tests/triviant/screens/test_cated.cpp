// The category editor as a sysop uses it: the list, its notes, the add and
// edit form, the deletion, and a reload or hang-up while it is held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/forms.h"
#include "host/users.h"
#include "tests/triviant/screens/test_qedit_host.h"

namespace edtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kBack7[] = "\x7f\x7f\x7f\x7f\x7f\x7f\x7f";

class CatEditor : public EditorHost {
 protected:
  // A sysop in the category editor.
  int open(const Library& library) { return open_editor(library, "C"); }
};

TEST_F(CatEditor, ShowsTheCategoriesWithTheirMarksAndCounts) {
  Library lib;
  lib.categories = {"science", "two words"};
  lib.excluded = {"two words"};
  lib.questions = {{"SCIENCE", "Water boils at what?", "100", 1},
                   {"SCIENCE", "Symbol of iron, please?", "FE", 2}};
  int ch = open(lib);
  EXPECT_EQ(host->user_record(ch)->substt, 30500);
  EXPECT_EQ(host->mode(ch), 1);
  EXPECT_THAT(row(ch, 1), HasSubstr("Categories"));
  EXPECT_THAT(plain_row(ch, 8), ::testing::MatchesRegex(" GENERAL +YES +0 *"));
  EXPECT_THAT(plain_row(ch, 9), ::testing::MatchesRegex(" SCIENCE +YES +2 *"));
  EXPECT_THAT(plain_row(ch, 10), ::testing::MatchesRegex(" TWO WORDS +NO +0 *"));
  EXPECT_EQ(screen(ch).bg(8, 2), 4);  // the highlighted line
  EXPECT_NE(screen(ch).bg(9, 2), 4);
  EXPECT_THAT(row(ch, 24), HasSubstr("3"));
}

// A name holding a control byte (a list file edited by hand) is shown with
// a blank in its place; its questions are counted under the name as stored.
TEST_F(CatEditor, ShowsAControlByteOfANameAsABlank) {
  Library lib;
  lib.categories = {"x\x1b[2Jy"};
  lib.questions = {{"X\x1b[2JY", "Some question text?", "A", 1}};
  int ch = open(lib);
  EXPECT_THAT(host->all_output(ch), Not(HasSubstr("X\x1b[2JY")));
  EXPECT_THAT(plain_row(ch, 9), ::testing::MatchesRegex(" X \\[2JY +YES +1 *"));
}

TEST_F(CatEditor, AddsACategoryThroughTheForm) {
  Library lib;
  lib.categories = {"a", "b", "c"};
  lib.deleted = {"b"};  // catno 2 is free now
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 1), HasSubstr("Category"));
  EXPECT_THAT(row(ch, 8), HasSubstr("In GENERAL  : NO"));
  EXPECT_EQ(screen(ch).cursor_row(), 6);
  host->keys(ch, "science quiz\t ");
  EXPECT_THAT(row(ch, 6), HasSubstr(": SCIENCE QUIZ"));  // upper-cased by the check
  EXPECT_THAT(row(ch, 8), HasSubstr(": YES"));
  host->keys(ch, kSave);
  EXPECT_FALSE(in_form(ch));
  EXPECT_EQ(host->user_record(ch)->substt, 30500);
  EXPECT_EQ(host->mode(ch), 1);
  auto file = category_file();
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(file[2].name, "SCIENCE\xffQUIZ");
  EXPECT_EQ(file[2].catno, 2);
  EXPECT_EQ(file[2].ingen, 1);
  EXPECT_TRUE(category_exists("science quiz"));
  // The list is back, the new category highlighted.
  EXPECT_THAT(plain_row(ch, 10), HasSubstr("SCIENCE QUIZ"));
  EXPECT_EQ(screen(ch).bg(10, 2), 4);
  EXPECT_THAT(row(ch, 24), HasSubstr("4"));
}

// The form engine is handed a name field without a least length: the
// editor's own check refuses an empty name with its message.
TEST_F(CatEditor, TheNameFieldHasNoLeastLength) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  curusr(ch);
  ASSERT_NE(fsdscb, nullptr);
  ASSERT_EQ(fsdscb->numflds, 2);
  EXPECT_STREQ(fsdscb->flddat[0].name, "CATNAME");
  EXPECT_EQ(fsdscb->flddat[0].min, 0);
  EXPECT_STREQ(fsdscb->flddat[1].name, "INGEN");
  EXPECT_EQ(fsdscb->flddat[1].nalts, 2);
}

TEST_F(CatEditor, ANewCategoryStandsOnLineEightOfTheWindow) {
  Library lib;
  for (int i = 1; i <= 20; i++) lib.categories.push_back("cat " + std::to_string(i));
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  host->keys(ch, "zebra");
  host->keys(ch, kSave);
  // 22 entries, the new one the last (index 21): top 14, line 8.
  EXPECT_THAT(plain_row(ch, 15), HasSubstr("ZEBRA"));
  EXPECT_EQ(screen(ch).bg(15, 2), 4);
  EXPECT_THAT(plain_row(ch, 8), HasSubstr("CAT 14"));
}

TEST_F(CatEditor, RefusesADuplicateAndAnEmptyNameOnRowEleven) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  host->keys(ch, "general\t");
  EXPECT_THAT(row(ch, 11), HasSubstr("The name GENERAL belongs to another category."));
  EXPECT_EQ(screen(ch).cursor_row(), 6);
  host->keys(ch, kBack7);
  host->keys(ch, "\t");
  EXPECT_THAT(row(ch, 11), HasSubstr("A category needs a name."));
  EXPECT_EQ(screen(ch).cursor_row(), 6);
  // Saving checks again and keeps the sysop in the form.
  host->keys(ch, kSave);
  EXPECT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 11), HasSubstr("A category needs a name."));
  host->keys(ch, "new one\t");
  EXPECT_EQ(row(ch, 11), "");
  host->keys(ch, kSave);
  EXPECT_FALSE(in_form(ch));
  EXPECT_TRUE(category_exists("NEW ONE"));
  EXPECT_EQ(category_file().size(), 2u);
}

TEST_F(CatEditor, AbandoningTheAddFormChangesNothing) {
  Library lib;
  lib.categories = {"a", "b"};
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, kCtrlA);
  host->keys(ch, "other\x1by");
  EXPECT_FALSE(in_form(ch));
  EXPECT_EQ(category_file().size(), 3u);
  EXPECT_EQ(screen(ch).bg(9, 2), 4);  // still on A
  host->keys(ch, kCtrlA);             // and the next form adds again
  host->keys(ch, "c");
  host->keys(ch, kSave);
  EXPECT_TRUE(category_exists("C"));
}

TEST_F(CatEditor, RenamesAndIncludesACategory) {
  Library lib;
  lib.categories = {"a", "b", "c"};
  lib.excluded = {"c"};
  lib.deleted = {"a"};  // B has catno 2 at index 1, C catno 3 at index 2
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, "\r");
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 6), HasSubstr(": B"));
  EXPECT_THAT(row(ch, 8), HasSubstr(": YES"));
  // Unchanged, the name is its own.
  host->keys(ch, "\t");
  EXPECT_EQ(row(ch, 11), "");
  host->keys(ch, kSave);
  EXPECT_FALSE(in_form(ch));
  EXPECT_EQ(category_file()[1].name, "B");

  host->keys(ch, kDown);
  host->keys(ch, "\r");
  EXPECT_THAT(row(ch, 8), HasSubstr(": NO"));
  host->keys(ch, "\x7fnature\t ");  // a new name; the space bar includes it
  host->keys(ch, kSave);
  auto file = category_file();
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[2].name, "NATURE");
  EXPECT_EQ(file[2].catno, 3);
  EXPECT_EQ(file[2].ingen, 1);
  EXPECT_THAT(plain_row(ch, 10), ::testing::MatchesRegex(" NATURE +YES +0 *"));
  EXPECT_EQ(screen(ch).bg(10, 2), 4);  // the position is kept
}

TEST_F(CatEditor, RefusesRenamingToAnotherCategorysName) {
  Library lib;
  lib.categories = {"a", "b"};
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, "\r");
  host->keys(ch,
             "\x7f"
             "b\t");
  EXPECT_THAT(row(ch, 11), HasSubstr("The name B belongs to another category."));
  EXPECT_TRUE(in_form(ch));
  // Saved straight from the field, the name is checked all the same.
  host->keys(ch, kSave);
  EXPECT_TRUE(in_form(ch));
  EXPECT_EQ(category_file()[1].name, "A");
  host->keys(ch, "\x1by");
  EXPECT_FALSE(in_form(ch));
  EXPECT_EQ(category_file()[1].name, "A");
}

TEST_F(CatEditor, GeneralCanBeNeitherChangedNorDeleted) {
  int ch = open(Library{});
  host->keys(ch, "\r");
  EXPECT_FALSE(in_form(ch));
  EXPECT_THAT(row(ch, 24), HasSubstr("GENERAL cannot be changed."));
  EXPECT_EQ(screen(ch).cell(24, 40), "G");
  host->keys(ch, kDel);
  EXPECT_THAT(row(ch, 24), HasSubstr("GENERAL cannot be deleted."));
  EXPECT_TRUE(category_exists("GENERAL"));
}

TEST_F(CatEditor, ANoteIsClearedFiveSecondsAfterTheFirst) {
  int ch = open(Library{});
  host->keys(ch, "\r");
  host->advance(3);
  host->keys(ch, kDel);  // a second note: no second timer
  EXPECT_THAT(row(ch, 24), HasSubstr("cannot be deleted"));
  host->advance(2);
  EXPECT_THAT(row(ch, 24), Not(HasSubstr("GENERAL")));
  host->keys(ch, "\r");  // a note after the clearing arms the timer again
  EXPECT_THAT(row(ch, 24), HasSubstr("cannot be changed"));
  host->advance(3);  // a timer armed by the second note would clear it now
  EXPECT_THAT(row(ch, 24), HasSubstr("cannot be changed"));
  host->advance(2);
  EXPECT_THAT(row(ch, 24), Not(HasSubstr("GENERAL")));
}

// The clearing erases the bottom line from column 30: the count at column
// 10 stays, the note at column 38 goes.
TEST_F(CatEditor, TheClearingErasesFromColumnThirty) {
  Library lib;
  lib.categories = {"a"};
  lib.questions = {{"A", "Some question text?", "X", 1}};
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, kDel);
  ASSERT_EQ(screen(ch).cell(24, 38), "R");
  take(ch);
  host->advance(5);
  EXPECT_THAT(take(ch), HasSubstr("\x1b[s\x1b[1;24r\x1b[24;30H\x1b[0;1;37m\x1b[K\x1b[8;22r\x1b[u"));
  EXPECT_THAT(row(ch, 24), ::testing::MatchesRegex(" Total: +2 *"));
}

TEST_F(CatEditor, ANoteTimerSendsNothingIntoAForm) {
  int ch = open(Library{});
  host->keys(ch, "\r");
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  take(ch);
  host->advance(5);
  EXPECT_EQ(take(ch), "");
  host->keys(ch, "\x1by");
  // The timer is spent all the same: the next note arms a new one.
  host->keys(ch, "\r");
  EXPECT_THAT(row(ch, 24), HasSubstr("cannot be changed"));
  host->advance(5);
  EXPECT_THAT(row(ch, 24), Not(HasSubstr("GENERAL")));
}

TEST_F(CatEditor, DeletesAnEmptyCategoryAtOnceWithoutConfirmation) {
  Library lib;
  lib.categories = {"a", "b"};
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, kDown);
  host->keys(ch, kDel);
  EXPECT_FALSE(category_exists("B"));
  EXPECT_EQ(category_file().size(), 2u);
  // The last entry went: the highlight moves up to A.
  EXPECT_EQ(row(ch, 10), "");
  EXPECT_EQ(screen(ch).bg(9, 2), 4);
  EXPECT_THAT(row(ch, 24), HasSubstr("2"));
}

TEST_F(CatEditor, RefusesToDeleteACategoryThatHoldsQuestions) {
  Library lib;
  lib.categories = {"a"};
  lib.questions = {{"A", "Some question text?", "X", 1}};
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, kDel);
  EXPECT_TRUE(category_exists("A"));
  EXPECT_THAT(row(ch, 24), HasSubstr("Refused: it holds 1 questions."));
  EXPECT_EQ(screen(ch).cell(24, 38), "R");
}

TEST_F(CatEditor, WithConfirmationNoKeepsTheListAndYesDeletes) {
  Library lib;
  lib.categories = {"a", "b"};
  lib.confirm_delete = true;
  int ch = open(lib);
  host->keys(ch, kDown);
  host->keys(ch, kDel);
  EXPECT_THAT(row(ch, 11), HasSubstr("Delete this Category"));
  host->keys(ch, "n");
  EXPECT_TRUE(category_exists("A"));
  EXPECT_THAT(row(ch, 11), Not(HasSubstr("Delete")));  // the list drawn again
  EXPECT_THAT(plain_row(ch, 10), HasSubstr("B"));
  host->keys(ch, kDel);
  host->keys(ch, "Y");
  EXPECT_FALSE(category_exists("A"));
  EXPECT_THAT(plain_row(ch, 9), HasSubstr("B"));
}

// The picker, opened before the category editor, may start an import while
// the editor is held; the import's new category takes the free number 2 and
// shifts C (number 3) down by one entry.
class CatEditorBesideAnImport : public CatEditor {
 protected:
  // The sysop in the editor on C, the picker's sysop at the pack's
  // information screen.
  void open_beside_the_picker(const std::string& pack_category, bool confirm) {
    Library lib;
    lib.categories = {"a", "b", "c"};
    lib.deleted = {"b"};
    lib.confirm_delete = confirm;
    lib.packs = {{"FRESH.QDB", pack_category, 2}};
    start(lib);
    picker = sysop();
    host->type(picker, "I");
    ch = sysop();
    host->type(ch, "C");
    host->keys(ch, std::string(kDown) + kDown);
    host->keys(picker, "\r");
  }
  void start_the_import() { host->keys(picker, "Y"); }
  int picker = -1;
  int ch = -1;
};

TEST_F(CatEditorBesideAnImport, TheEditFormSavesTheCategoryItWasOpenedFor) {
  open_beside_the_picker("Fresh", false);
  host->keys(ch, "\r");
  ASSERT_THAT(row(ch, 6), HasSubstr(": C"));
  start_the_import();
  host->keys(ch,
             "\x7f"
             "d");
  host->keys(ch, kSave);
  ASSERT_FALSE(in_form(ch));
  auto file = category_file();
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(file[2].name, "FRESH");
  EXPECT_EQ(file[3].name, "D");
  EXPECT_EQ(file[3].catno, 3);
  EXPECT_THAT(plain_row(ch, 11), HasSubstr("D"));  // still highlighted
  EXPECT_EQ(screen(ch).bg(11, 2), 4);
}

TEST_F(CatEditorBesideAnImport, AnAbandonedEditFormKeepsTheHighlightOnItsCategory) {
  open_beside_the_picker("Fresh", false);
  host->keys(ch, "\r");
  start_the_import();
  host->keys(ch, "\x1by");
  ASSERT_FALSE(in_form(ch));
  EXPECT_THAT(plain_row(ch, 11), ::testing::MatchesRegex(" C +YES +0 *"));
  EXPECT_EQ(screen(ch).bg(11, 2), 4);
}

TEST_F(CatEditorBesideAnImport, TheDeletionTakesTheCategoryItWasAskedFor) {
  open_beside_the_picker("Fresh", true);
  host->keys(ch, kDel);
  start_the_import();
  host->keys(ch, "Y");
  EXPECT_FALSE(category_exists("C"));
  EXPECT_TRUE(category_exists("FRESH"));
}

// The list shifted under the sysop's screen: DEL and Enter take the
// category under the bar, not the one that moved into its place.
TEST_F(CatEditorBesideAnImport, DelAndEnterTakeTheCategoryUnderTheBar) {
  open_beside_the_picker("Fresh", false);
  start_the_import();
  host->keys(ch, "\r");
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 6), HasSubstr(": C"));
  host->keys(ch, "\x1by");
  ASSERT_FALSE(in_form(ch));
  host->keys(ch, kDel);
  EXPECT_FALSE(category_exists("C"));
  EXPECT_TRUE(category_exists("FRESH"));
}

TEST_F(CatEditorBesideAnImport, ACategoryThatTheImportBeganToFillIsNotDeleted) {
  open_beside_the_picker("C", true);
  host->keys(ch, kDel);
  start_the_import();
  host->advance(5);  // the first question goes into C
  host->keys(ch, "Y");
  EXPECT_TRUE(category_exists("C"));
  EXPECT_THAT(row(ch, 24), HasSubstr("Refused: it holds 1 questions."));
}

// The import's category is still empty until its first question, but
// the job fills it: DEL refuses it, at once and after the prompt, and every
// question of the pack arrives.
TEST_F(CatEditorBesideAnImport, TheCategoryOfARunningImportIsNotDeletedWhileEmpty) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "with confirmation" : "without confirmation");
    open_beside_the_picker("Fresh", confirm);
    start_the_import();
    host->keys(ch, "\x0c");  // Ctrl-L: the list as it is now, FRESH under the bar
    ASSERT_THAT(plain_row(ch, 10), HasSubstr("FRESH"));
    host->keys(ch, kDel);
    if (confirm) host->keys(ch, "Y");
    EXPECT_TRUE(category_exists("FRESH"));
    EXPECT_THAT(row(ch, 24), HasSubstr("Refused: an import is filling it."));
    host->advance(15);
    EXPECT_STREQ(question(1).answer, "ANSWER");
    EXPECT_STREQ(question(2).answer, "ANSWER");
    EXPECT_TRUE(host->exists("FRESH.Q$$"));
    host.reset();
    screens.clear();
  }
}

TEST_F(CatEditor, TheListHoldsAtMost250Categories) {
  Library lib;
  for (int i = 1; i <= 248; i++) lib.categories.push_back(std::string("c").append(std::to_string(i)));
  int ch = open(lib);
  host->keys(ch, kCtrlA);  // 249: the form opens
  ASSERT_TRUE(in_form(ch));
  host->keys(ch, "last one");
  host->keys(ch, kSave);
  EXPECT_EQ(category_file().size(), 250u);
  host->keys(ch, kCtrlA);  // 250: refused
  EXPECT_FALSE(in_form(ch));
  EXPECT_THAT(row(ch, 24), HasSubstr("Refused: the list is full (250)."));
  EXPECT_EQ(screen(ch).cell(24, 38), "R");
  EXPECT_EQ(screen(ch).cell(24, 37), " ");
}

TEST_F(CatEditor, AReloadInsideTheFormTakesTheEditorBack) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  host->keys(ch, "half");
  ASSERT_TRUE(in_form(ch));
  ASSERT_TRUE(host->reload());
  EXPECT_EQ(host->user_record(ch)->state, host->module_number());
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  EXPECT_EQ(host->mode(ch), 0);
  EXPECT_THAT(host->all_output(ch), HasSubstr("the editor has been closed"));
  EXPECT_THAT(host->all_output(ch), HasSubstr("\x1b[1;24r\x1b[2J\x1b[24;1H\x1b[0;40;1;32m"));
  EXPECT_FALSE(category_exists("HALF"));
  // The menu answers again, and a fresh editor opens.
  host->type(ch, "C");
  EXPECT_EQ(host->user_record(ch)->substt, 30500);
  EXPECT_THAT(plain_row(ch, 8), HasSubstr("GENERAL"));
}

TEST_F(CatEditor, AHangUpInsideTheFormFreesTheEditor) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  host->hangup(ch);
  int other = sysop();
  host->type(other, "C");
  EXPECT_EQ(host->user_record(other)->substt, 30500);
  host->keys(other, kCtrlA);
  host->keys(other, "fresh");
  host->keys(other, kSave);
  EXPECT_TRUE(category_exists("FRESH"));
}

}  // namespace
}  // namespace edtest
