// The question editor's add and edit forms as a sysop uses them: presets,
// field checks on the error line, saving, abandoning, and a reload inside
// the form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/forms.h"
#include "host/users.h"
#include "tests/triviant/screens/test_qedit_host.h"

namespace edtest {
namespace {

using ::testing::HasSubstr;

constexpr char kAbandon[] = "\x1by";
constexpr char kBack3[] = "\x7f\x7f\x7f";

class QForm : public EditorHost {
 protected:
  int open(const Library& library) { return open_editor(library, "Q"); }
  std::string error_line(int ch) { return row(ch, 21); }
  int cursor_row(int ch) { return screen(ch).cursor_row(); }
  // Tab n times.
  void tabs(int ch, int n) { host->keys(ch, std::string(static_cast<size_t>(n), '\t')); }
};

TEST_F(QForm, TheAddFormOffersTheNextNumberGeneralAndOnePoint) {
  Library lib;
  lib.questions = numbered(3);
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 3), HasSubstr("Number    : 4"));
  EXPECT_THAT(row(ch, 4), HasSubstr("Category  : GENERAL"));
  EXPECT_THAT(row(ch, 5), HasSubstr("Points    : 1"));
  EXPECT_EQ(row(ch, 8), "");
  // The number is shown only: the form starts in CATEGORY.
  EXPECT_EQ(cursor_row(ch), 4);
  EXPECT_EQ(screen(ch).fg(3, 15), 6);
}

// The least lengths the form engine is handed, field by field: QNUM and
// POINTS at least 1, Q1 and ANSWER at least 1, Q2 to Q5 none.
TEST_F(QForm, TheFormEngineGetsTheLeastLengthOfEveryField) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  curusr(ch);
  ASSERT_NE(fsdscb, nullptr);
  ASSERT_EQ(fsdscb->numflds, 9);
  const char* names[] = {"QNUM", "CATEGORY", "POINTS", "Q1", "Q2", "Q3", "Q4", "Q5", "ANSWER"};
  const int least[] = {1, 0, 1, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(fsdscb->flddat[i].name, names[i]);
    EXPECT_EQ(fsdscb->flddat[i].min, least[i]) << names[i];
  }
}

TEST_F(QForm, AddsAQuestionAndShowsItAtTheEnd) {
  Library lib;
  lib.categories = {"alpha"};
  lib.questions = numbered(3);
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  host->keys(ch, " \t");  // GENERAL -> ALPHA
  host->keys(ch,
             "\x7f"
             "25\t");
  host->keys(ch, "What is the answer to everything?\t");
  host->keys(ch, "  second line   \t\t\t\t");
  host->keys(ch, "forty two");
  host->keys(ch, kSave);
  ASSERT_FALSE(in_form(ch));
  EXPECT_EQ(host->user_record(ch)->substt, 31000);
  EXPECT_EQ(host->mode(ch), 1);
  nv_trvnt_question q = question(4);
  EXPECT_STREQ(q.category, "ALPHA");
  EXPECT_EQ(q.points, 25);
  EXPECT_STREQ(q.answer, "FORTY TWO");
  EXPECT_STREQ(q.text, "What is the answer to everything?   second line");
  EXPECT_THAT(row(ch, 11), HasSubstr("FORTY TWO"));
  EXPECT_EQ(screen(ch).bg(11, 2), 4);
  EXPECT_THAT(row(ch, 24), HasSubstr("4"));
}

TEST_F(QForm, SavingChecksEveryFieldAgain) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  host->keys(ch, kSave);  // Q1 is still empty
  EXPECT_TRUE(in_form(ch));
  EXPECT_THAT(error_line(ch), HasSubstr("at least 5 characters"));
  tabs(ch, 2);
  host->keys(ch, "Short");
  host->keys(ch, kSave);  // now the answer is missing
  EXPECT_TRUE(in_form(ch));
  EXPECT_THAT(error_line(ch), HasSubstr("needs an answer"));
  tabs(ch, 5);
  EXPECT_EQ(cursor_row(ch), 15);
  host->keys(ch, "x");
  host->keys(ch, kSave);
  EXPECT_FALSE(in_form(ch));
  EXPECT_STREQ(question(1).text, "Short");
  EXPECT_STREQ(question(1).answer, "X");
  EXPECT_STREQ(question(1).category, "GENERAL");
  EXPECT_EQ(question(1).points, 1);
}

TEST_F(QForm, ThePointsMustBeANumberFromOneTo254) {
  const struct {
    const char* typed;
    const char* error;  // "" when accepted
  } cases[] = {
      {"0", "between 1 and 254"},
      {"255", "between 1 and 254"},
      {"", "between 1 and 254"},
      {"1a", "must be a number"},
      {" 1", "must be a number"},
      {"1", ""},
      {"254", ""},
  };
  int ch = open(Library{});
  for (const auto& c : cases) {
    host->keys(ch, kCtrlA);
    host->keys(ch, "\t");
    host->keys(ch, kBack3);
    host->keys(ch, c.typed);
    host->keys(ch, "\t");
    if (*c.error) {
      EXPECT_THAT(error_line(ch), HasSubstr(c.error)) << "'" << c.typed << "'";
      EXPECT_EQ(cursor_row(ch), 5) << c.typed;
    } else {
      EXPECT_EQ(error_line(ch), "") << c.typed;
      EXPECT_EQ(cursor_row(ch), 8) << c.typed;
    }
    host->keys(ch, kAbandon);
    ASSERT_FALSE(in_form(ch));
  }
}

TEST_F(QForm, AQuestionLineErrorStaysUntilACategoryOrPointsAnswerIsAccepted) {
  int ch = open(Library{});
  host->keys(ch, kCtrlA);
  tabs(ch, 2);
  host->keys(ch, "abcd\t");
  EXPECT_THAT(error_line(ch), HasSubstr("at least 5 characters"));
  EXPECT_EQ(cursor_row(ch), 8);
  host->keys(ch, "e\t");  // five characters pass
  EXPECT_EQ(cursor_row(ch), 9);
  EXPECT_THAT(error_line(ch), HasSubstr("at least 5 characters"));
  host->keys(ch, "\x1b[A\x1b[A\t");  // back to POINTS, accepted again
  EXPECT_EQ(error_line(ch), "");
}

TEST_F(QForm, TheCategoryMustBeInTheList) {
  Library lib;
  lib.categories = {"alpha"};
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  host->keys(ch, "zz\t");
  EXPECT_THAT(error_line(ch), HasSubstr("no such category"));
  EXPECT_EQ(cursor_row(ch), 4);
  host->keys(ch,
             "\x7f\x7f"
             "al\t");  // the typed start picks ALPHA
  EXPECT_EQ(error_line(ch), "");
  EXPECT_EQ(cursor_row(ch), 5);
  EXPECT_THAT(row(ch, 4), HasSubstr(": ALPHA"));
}

// Names that end in ")" are choices like any other, first, last or in
// between, in both forms.
TEST_F(QForm, CategoryNamesEndingInAParenthesisWork) {
  Library lib;
  lib.categories = {"smile :-)", "b)", "(c)"};
  lib.questions = {{"(C)", "Which one is it?", "THIS", 2}};
  int ch = open(lib);
  host->keys(ch, "\r");
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(plain_row(ch, 4), HasSubstr(": (C)"));
  host->keys(ch, kAbandon);
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  host->keys(ch, "\x7f\x7f\x7f\x7f\x7f\x7f\x7fsm\t\tA smiling question\t\t\t\t\tyes");
  host->keys(ch, kSave);
  ASSERT_FALSE(in_form(ch));
  EXPECT_STREQ(question(2).category, "SMILE\xff:-)");
  EXPECT_STREQ(question(2).text, "A smiling question");
}

TEST_F(QForm, AFullListOfLongCategoryNamesStillFitsTheForm) {
  Library lib;
  for (int i = 1; i <= 249; i++) {
    std::string n = std::to_string(100000 + i).substr(1);
    lib.categories.push_back(std::string(18, 'x') + n);
  }
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  host->keys(ch, std::string(18, 'x') + "00249\t");  // the last choice
  EXPECT_EQ(error_line(ch), "");
  EXPECT_EQ(cursor_row(ch), 5);
  EXPECT_THAT(row(ch, 4), HasSubstr(std::string(18, 'X') + "00249"));
}

TEST_F(QForm, EditsTheHighlightedQuestion) {
  Library lib;
  lib.categories = {"alpha"};
  // A text that did not come from five full lines (its 80th character is
  // a letter) is cut before a blank and saved unchanged.
  std::string text;
  for (char c = 'A'; c <= 'O'; c++) text += std::string(c == 'A' ? "" : " ") + std::string(6, c);
  lib.questions = {{"GENERAL", "First question text", "ONE", 1}, {"ALPHA", text, "TWO", 7}};
  int ch = open(lib);
  host->keys(ch, "\x1b[B\r");
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 3), HasSubstr(": 2"));
  EXPECT_THAT(row(ch, 4), HasSubstr(": ALPHA"));
  EXPECT_THAT(row(ch, 5), HasSubstr(": 7"));
  EXPECT_EQ(row(ch, 8), std::string(" ").append(text, 0, 76));
  EXPECT_EQ(row(ch, 9), std::string(" ").append(text, 77));
  EXPECT_EQ(row(ch, 15), " TWO");
  tabs(ch, 7);
  host->keys(ch, kBack3);
  host->keys(ch, "new answer");
  host->keys(ch, kSave);
  ASSERT_FALSE(in_form(ch));
  nv_trvnt_question q = question(2);
  EXPECT_STREQ(q.answer, "NEW ANSWER");
  EXPECT_EQ(std::string(q.text), text);
  EXPECT_STREQ(q.category, "ALPHA");
  EXPECT_EQ(q.points, 7);
  EXPECT_THAT(row(ch, 9), HasSubstr("NEW ANSWER"));
  EXPECT_EQ(screen(ch).bg(9, 2), 4);  // the position is kept
}

TEST_F(QForm, FiveFullLinesComeBackAsTheyWereTyped) {
  std::string lines[5];
  std::string text;
  for (int i = 0; i < 5; i++) {
    lines[i] = std::string(78, static_cast<char>('a' + i)) + std::to_string(i + 1);
    text += (i ? " " : "") + lines[i];
  }
  ASSERT_EQ(text.size(), 399u);
  Library lib;
  lib.questions = {{"GENERAL", text, "FULL", 3}};
  int ch = open(lib);
  host->keys(ch, "\r");
  for (int i = 0; i < 5; i++) EXPECT_EQ(row(ch, 8 + i), " " + lines[i]);
  host->keys(ch, kSave);
  EXPECT_EQ(std::string(question(1).text), text);
}

// A text that five lines cannot hold as it is (no blank to cut at) loses
// characters in the form; saving the form without a change to its lines
// keeps the stored text; every save, one that changes nothing too, marks
// the question edited.
TEST_F(QForm, AnUnchangedSaveKeepsTheStoredQuestion) {
  std::string text;
  for (int i = 0; i < 399; i++) text += static_cast<char>('a' + i % 26);
  Library lib;
  lib.questions = {{"GENERAL", text, "LONG", 3}};
  int ch = open(lib);
  host->keys(ch, "\r");
  ASSERT_TRUE(in_form(ch));
  host->keys(ch, kSave);
  ASSERT_FALSE(in_form(ch));
  EXPECT_EQ(std::string(stored(1).text), text);
  EXPECT_EQ(std::string(stored(1).answer), "LONG");
  EXPECT_EQ(stored(1).points, 3);
  EXPECT_EQ(stored(1).edited, 1);
  host->keys(ch, "\r");
  host->keys(ch,
             "\t\x7f"
             "5");  // only the points change
  host->keys(ch, kSave);
  ASSERT_FALSE(in_form(ch));
  EXPECT_EQ(std::string(stored(1).text), text);
  EXPECT_EQ(stored(1).points, 5);
  EXPECT_EQ(stored(1).edited, 1);
}

TEST_F(QForm, AbandoningTheAddFormStillMovesToTheEnd) {
  Library lib;
  lib.questions = numbered(20);
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  host->keys(ch, kAbandon);
  ASSERT_FALSE(in_form(ch));
  EXPECT_EQ(atoi(row(ch, 8).c_str()), 6);
  EXPECT_EQ(atoi(row(ch, 22).c_str()), 20);
  EXPECT_EQ(screen(ch).bg(22, 2), 4);
  EXPECT_FALSE(question(21).qnum);
}

TEST_F(QForm, AbandoningTheEditFormKeepsTheWindow) {
  Library lib;
  lib.questions = numbered(20);
  int ch = open(lib);
  host->keys(ch, "\x1b[B\x1b[B\r");
  host->keys(ch, "\x7f\x7f");
  host->keys(ch, kAbandon);
  EXPECT_EQ(atoi(row(ch, 8).c_str()), 1);
  EXPECT_EQ(screen(ch).bg(10, 2), 4);
  EXPECT_STREQ(question(3).answer, "ANSWER 3");
}

TEST_F(QForm, AReloadInsideTheFormPutsTheSysopBackAtTheMenu) {
  Library lib;
  lib.questions = numbered(2);
  int ch = open(lib);
  host->keys(ch, kCtrlA);
  ASSERT_TRUE(in_form(ch));
  ASSERT_TRUE(host->reload());
  EXPECT_EQ(host->user_record(ch)->state, host->module_number());
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  EXPECT_THAT(take(ch), HasSubstr("the editor has been closed"));
  host->keys(ch, "xyz");  // no form takes these any more
  EXPECT_FALSE(question(3).qnum);
  host->type(ch, "Q");
  EXPECT_EQ(host->user_record(ch)->substt, 31000);
}

TEST_F(QForm, AHangUpInsideTheFormFreesTheEditor) {
  Library lib;
  lib.questions = numbered(2);
  int ch = open(lib);
  host->keys(ch, "\r");
  host->hangup(ch);
  int other = sysop();
  host->type(other, "Q");
  EXPECT_EQ(host->user_record(other)->substt, 31000);
}

}  // namespace
}  // namespace edtest
