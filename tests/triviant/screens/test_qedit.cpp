// The question editor's browser as a sysop uses it: the window, its moves
// in the three orders, the jump by number and the deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/triviant/screens/test_qedit_host.h"

namespace edtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Opens the question editor on a made library and checks which questions the window shows after
// each group of keys. The tests read the drawn screen: window() turns the fifteen list rows into
// question numbers, run() builds the list to compare with, and highlighted() finds the cursor row
// by its background colour. Reading a row takes the pending output into the emulator, so a test
// that looks at raw bytes calls take() right around the key. Stored questions are read back
// through question().
class QEditor : public EditorHost {
 protected:
  int open(const Library& library) { return open_editor(library, "Q"); }
  int open(int questions) {
    Library lib;
    lib.questions = numbered(questions);
    return open(lib);
  }
  // The question number shown on window line n (0 for an empty line).
  int number_on(int ch, int n) { return atoi(row(ch, n + 7).c_str()); }
  // The numbers shown on the 15 window lines.
  std::vector<int> window(int ch) {
    // A row with no number at its start reads as 0, so an empty line shows as 0 here.
    std::vector<int> w;
    for (int n = 1; n <= 15; n++) w.push_back(number_on(ch, n));
    return w;
  }
  // The numbers first to last, filled with zeros up to fifteen lines: run(28, 30) is 28, 29, 30
  // and twelve zeros, and run(1, 0) is an empty window.
  static std::vector<int> run(int first, int last) {
    std::vector<int> w;
    for (int q = first; q <= last; q++) w.push_back(q);
    while (w.size() < 15) w.push_back(0);
    return w;
  }
  // The highlighted window line, 0 when none.
  int highlighted(int ch) {
    const Screen& s = screen(ch);
    // Window line n is screen row n + 7; column 2 stands for the whole row.
    for (int n = 1; n <= 15; n++)
      if (s.bg(n + 7, 2) == 4) return n;
    return 0;
  }
  std::string status(int ch) { return row(ch, 24); }
};

TEST_F(QEditor, StartsAtTheFirstQuestionsInNumberOrder) {
  int ch = open(20);
  EXPECT_EQ(host->user_record(ch)->substt, 31000);
  EXPECT_THAT(row(ch, 1), HasSubstr("Questions"));
  EXPECT_EQ(window(ch), run(1, 15));
  EXPECT_THAT(row(ch, 8), HasSubstr("GENERAL"));
  EXPECT_THAT(row(ch, 8), HasSubstr("ANSWER 1"));
  EXPECT_EQ(highlighted(ch), 1);
  EXPECT_THAT(status(ch), HasSubstr("20"));
  EXPECT_THAT(status(ch), HasSubstr("Number"));
}

TEST_F(QEditor, DownOnTheLastLineScrollsByOneQuestion) {
  int ch = open(20);
  for (int i = 0; i < 14; i++) host->keys(ch, kDown);
  EXPECT_EQ(highlighted(ch), 15);
  host->keys(ch, kDown);
  EXPECT_EQ(window(ch), run(2, 16));
  EXPECT_EQ(highlighted(ch), 15);
  host->keys(ch, kEnd);
  EXPECT_EQ(window(ch), run(6, 20));
  // Drops the output so far, so that the check below sees the bytes of one key.
  take(ch);
  host->keys(ch, kDown);  // on the last question: nothing moves
  // A scroll sends a line feed, so its absence shows that the window did not scroll.
  EXPECT_THAT(take(ch), Not(HasSubstr("\n")));
  EXPECT_EQ(window(ch), run(6, 20));
  EXPECT_EQ(highlighted(ch), 15);
}

TEST_F(QEditor, AScrollDownSendsOneLineFeed) {
  int ch = open(20);
  for (int i = 0; i < 14; i++) host->keys(ch, kDown);
  take(ch);
  host->keys(ch, kDown);
  std::string sent = take(ch);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 1);
}

TEST_F(QEditor, UpOnTheFirstLineScrollsBackAndStopsAtTheFirstQuestion) {
  int ch = open(20);
  host->keys(ch, kEnd);
  for (int i = 0; i < 14; i++) host->keys(ch, kUp);
  EXPECT_EQ(highlighted(ch), 1);
  EXPECT_EQ(window(ch), run(6, 20));
  host->keys(ch, kUp);
  EXPECT_EQ(window(ch), run(5, 19));
  EXPECT_EQ(highlighted(ch), 1);
  host->keys(ch, kHome);
  host->keys(ch, kUp);
  EXPECT_EQ(window(ch), run(1, 15));
  EXPECT_EQ(highlighted(ch), 1);
}

TEST_F(QEditor, PagesEndOnTheLastAndTheFirstFifteen) {
  int ch = open(20);
  host->keys(ch, kPageDown);
  // The last page is a full one, questions 6 to 20, not the five left after the first fifteen.
  EXPECT_EQ(window(ch), run(6, 20));
  EXPECT_EQ(highlighted(ch), 15);
  host->keys(ch, kPageUp);
  EXPECT_EQ(window(ch), run(1, 15));
  EXPECT_EQ(highlighted(ch), 1);
  host->keys(ch, kPageUp);
  EXPECT_EQ(window(ch), run(1, 15));
}

TEST_F(QEditor, FewerThanFifteenQuestions) {
  int ch = open(5);
  EXPECT_EQ(window(ch), run(1, 5));
  host->keys(ch, kEnd);
  EXPECT_EQ(highlighted(ch), 5);
  host->keys(ch, kDown);
  EXPECT_EQ(highlighted(ch), 5);
  host->keys(ch, kPageDown);
  EXPECT_EQ(highlighted(ch), 5);
  EXPECT_EQ(window(ch), run(1, 5));
}

TEST_F(QEditor, TypedDigitsJumpToTheNumberWhileItIsTyped) {
  int ch = open(30);
  host->keys(ch, "0");  // a leading zero is refused
  // The typed number is echoed on the status row from column 45.
  EXPECT_EQ(screen(ch).cell(24, 45), " ");
  host->keys(ch, "1");
  EXPECT_EQ(window(ch), run(1, 15));
  host->keys(ch, "2");
  EXPECT_EQ(window(ch), run(12, 26));
  EXPECT_EQ(highlighted(ch), 1);
  EXPECT_THAT(status(ch), HasSubstr("12"));
  host->keys(ch, "5");  // 125 is past the count
  // The refused digit changes neither the window nor the echoed 12.
  EXPECT_EQ(window(ch), run(12, 26));
  EXPECT_EQ(screen(ch).cell(24, 45), "1");
  EXPECT_EQ(screen(ch).cell(24, 46), "2");
  EXPECT_EQ(screen(ch).cell(24, 47), " ");
  host->keys(ch, "\x08");  // backspace: back to 1
  EXPECT_EQ(window(ch), run(1, 15));
  // The first backspace here erases the 1, then 28 is typed. The pieces are separate literals
  // because 2 and 8 are hex digits and would be read as part of the escape.
  host->keys(ch,
             "\x08"
             "2"
             "8");
  EXPECT_EQ(window(ch), run(28, 30));
  host->keys(ch, kDown);  // a move clears the typed number
  EXPECT_EQ(screen(ch).cell(24, 45), " ");
  EXPECT_EQ(highlighted(ch), 2);
}

// Backspace on most terminals is byte 127: while a number is typed it takes
// a digit back and deletes nothing, even with confirmation off; with no
// digits typed it is DEL, and the Delete key deletes at any time.
TEST_F(QEditor, Byte127ErasesATypedDigitAndTheDeleteKeyDeletes) {
  int ch = open(30);
  // Looks by answer, not by number, since a deletion can give a question another number.
  auto kept = [&](const std::string& answer) {
    for (int q = 1; q <= 30; q++)
      if (std::string(question(q).answer) == answer) return true;
    return false;
  };
  host->keys(ch, "28");
  host->keys(ch, kDel);
  // Byte 127 took the 8 off 28, and the jump follows the 2 that is left.
  EXPECT_EQ(window(ch), run(2, 16));
  EXPECT_THAT(status(ch), HasSubstr("30"));
  host->keys(ch, kDel);  // the last digit: back to no number, no jump
  EXPECT_EQ(screen(ch).cell(24, 45), " ");
  EXPECT_EQ(window(ch), run(2, 16));
  EXPECT_TRUE(kept("ANSWER 2"));
  host->keys(ch, kDel);  // nothing typed: DEL deletes question 2
  EXPECT_THAT(status(ch), HasSubstr("29"));
  EXPECT_FALSE(kept("ANSWER 2"));
  host->keys(ch,
             "1"
             "2");
  host->keys(ch, kDeleteKey);
  EXPECT_THAT(status(ch), HasSubstr("28"));
  // Number 12 still held ANSWER 12 after question 2 was deleted, so a deletion does not shift down
  // the numbers behind it.
  EXPECT_FALSE(kept("ANSWER 12"));
  EXPECT_TRUE(kept("ANSWER 28"));
  EXPECT_EQ(screen(ch).cell(24, 45), " ");
}
TEST_F(QEditor, UpFromAShortWindowEndsWithItsOldLastRow) {
  int ch = open(30);
  host->keys(ch, "25");
  EXPECT_EQ(window(ch), run(25, 30));
  host->keys(ch, kUp);
  // The window that ended at 30 is filled to fifteen lines with the same end, 16 to 30, and the
  // highlight goes to its first line.
  EXPECT_EQ(window(ch), run(16, 30));
  EXPECT_EQ(highlighted(ch), 1);
  // The Up cleared the typed 25; otherwise these digits would be added to it.
  host->keys(ch, "29");
  host->keys(ch, kDown);
  host->keys(ch, kDown);  // refused: the row below is empty
  EXPECT_EQ(highlighted(ch), 2);
  EXPECT_EQ(window(ch), run(29, 30));
}

TEST_F(QEditor, CtrlTCyclesTheThreeOrders) {
  Library lib;
  lib.categories = {"alpha", "beta"};
  lib.questions = {{"BETA", "First question text?", "MANGO", 1},
                   {"GENERAL", "Second question text?", "ZEBRA", 2},
                   {"ALPHA", "Third question text?", "APPLE", 3},
                   {"BETA", "Fourth question text?", "BANANA", 4}};
  int ch = open(lib);
  EXPECT_EQ(window(ch), (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  host->keys(ch, kDown);
  host->keys(ch, kCtrlT);
  EXPECT_THAT(status(ch), HasSubstr("Category"));
  // GENERAL comes first, then ALPHA (3) and BETA (1 and 4); inside a category the numbers ascend.
  EXPECT_EQ(window(ch), (std::vector<int>{2, 3, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(highlighted(ch), 1);
  host->keys(ch, "3");  // no jump in this order
  EXPECT_EQ(highlighted(ch), 1);
  host->keys(ch, kCtrlT);
  EXPECT_THAT(status(ch), HasSubstr("Answer"));
  // By answer: APPLE, BANANA, MANGO, ZEBRA.
  EXPECT_EQ(window(ch), (std::vector<int>{3, 4, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  host->keys(ch, kEnd);
  EXPECT_EQ(highlighted(ch), 4);
  EXPECT_THAT(row(ch, 11), HasSubstr("ZEBRA"));
  host->keys(ch, kCtrlT);
  EXPECT_THAT(status(ch), HasSubstr("Number"));
  EXPECT_EQ(window(ch), (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(highlighted(ch), 1);
}

TEST_F(QEditor, ALongerListScrollsInCategoryOrder) {
  Library lib;
  lib.categories = {"alpha"};
  for (int n = 1; n <= 20; n++)
    lib.questions.push_back({n % 2 ? "ALPHA" : "GENERAL",
                             std::string("Question text ").append(std::to_string(n)),
                             std::string("A").append(std::to_string(n)), 1});
  int ch = open(lib);
  host->keys(ch, kCtrlT);
  // GENERAL (2, 4, ... 20) first, then ALPHA (1, 3, ... 19).
  EXPECT_EQ(number_on(ch, 1), 2);
  EXPECT_EQ(number_on(ch, 11), 1);
  host->keys(ch, kEnd);
  EXPECT_EQ(number_on(ch, 15), 19);
  // End shows positions 6 to 20 of the list; the sixth question of GENERAL is number 12.
  EXPECT_EQ(number_on(ch, 1), 12);
  host->keys(ch, kPageUp);
  EXPECT_EQ(number_on(ch, 1), 2);
}

TEST_F(QEditor, AQuestionWhoseCategoryIsGoneIsListedByItsNumber) {
  Library lib;
  lib.categories = {"gone"};
  lib.questions = {{"GONE", "An orphaned question?", "ORPHAN", 5}};
  // Deleted after the questions are stored, so the question keeps the number of a category that is
  // no longer in the list.
  lib.deleted = {"gone"};
  int ch = open(lib);
  EXPECT_THAT(row(ch, 8), HasSubstr("No Cat! catno: 1"));
  EXPECT_THAT(row(ch, 8), HasSubstr("ORPHAN"));
}

TEST_F(QEditor, DeletesTheHighlightedQuestionAtOnceWithoutConfirmation) {
  int ch = open(20);
  host->keys(ch, kDown);
  host->keys(ch, kDown);
  EXPECT_THAT(row(ch, 10), HasSubstr("ANSWER 3"));
  host->keys(ch, kDel);
  EXPECT_THAT(status(ch), HasSubstr("19"));
  EXPECT_EQ(window(ch), run(1, 15));
  EXPECT_THAT(row(ch, 10), Not(HasSubstr("ANSWER 3")));
  EXPECT_EQ(highlighted(ch), 3);
  // Goes through the numbers that are left, because the deleted question could survive under
  // another one.
  for (int q = 1; q <= 19; q++) EXPECT_NE(std::string(question(q).answer), "ANSWER 3");
}

TEST_F(QEditor, DeletingTheLastRowMovesTheHighlightUp) {
  int ch = open(5);
  host->keys(ch, kEnd);
  host->keys(ch, kDel);
  EXPECT_EQ(window(ch), run(1, 4));
  EXPECT_EQ(highlighted(ch), 4);
}

TEST_F(QEditor, DeletingTheOnlyRowLeavesTheWindowEmptyUntilHome) {
  int ch = open(20);
  host->keys(ch, "20");
  EXPECT_EQ(window(ch), run(20, 20));
  host->keys(ch, kDeleteKey);  // with digits typed, the Delete key deletes
  // The window started at number 20, which is gone, and the editor does not move the start back by
  // itself.
  EXPECT_EQ(window(ch), run(1, 0));
  EXPECT_THAT(status(ch), HasSubstr("19"));
  host->keys(ch, kDel);  // nothing to delete on an empty row
  EXPECT_THAT(status(ch), HasSubstr("19"));
  host->keys(ch, kHome);
  EXPECT_EQ(window(ch), run(1, 15));
}

TEST_F(QEditor, InAnswerOrderADeletionCanEmptyTheWindow) {
  Library lib;
  lib.questions = {{"GENERAL", "First text here", "M", 1},
                   {"GENERAL", "Second text here", "N", 2},
                   {"GENERAL", "Third text here", "A", 3}};
  int ch = open(lib);
  host->keys(ch, kCtrlT);
  host->keys(ch, kCtrlT);
  EXPECT_EQ(window(ch), (std::vector<int>{3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  host->keys(ch, kDown);
  host->keys(ch, kDown);
  // Deleting question 2 moves question 3 into its number: the window
  // restarts at number 3, which no question carries any more.
  host->keys(ch, kDel);
  EXPECT_EQ(window(ch), run(1, 0));
  EXPECT_THAT(status(ch), HasSubstr("2"));
  EXPECT_STREQ(question(2).answer, "A");
  // Enter on the empty row opens a form from the empty record; saving it
  // changes no question.
  host->keys(ch, "\r");
  ASSERT_TRUE(in_form(ch));
  EXPECT_THAT(row(ch, 3), HasSubstr(": 0"));
  // Tab leads to the points, where byte 127 removes the 0 before 5 is typed; Ctrl-S at the end
  // saves. The literal is split so that 5 is not read as part of the escape.
  host->keys(ch,
             "\t\x7f"
             "5\tHello world\t\t\t\t\tx\x13");  // its points were 0
  ASSERT_FALSE(in_form(ch));
  EXPECT_STREQ(question(1).text, "First text here");
  EXPECT_STREQ(question(2).text, "Third text here");
  // Number 3 is still unused, so the save added no question either.
  EXPECT_FALSE(question(3).qnum);
  host->keys(ch, kHome);
  EXPECT_EQ(window(ch), (std::vector<int>{2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(QEditor, WithConfirmationNoKeepsTheQuestion) {
  Library lib;
  lib.questions = numbered(3);
  lib.confirm_delete = true;
  int ch = open(lib);
  host->keys(ch, kDel);
  EXPECT_THAT(row(ch, 11), HasSubstr("Delete this Question"));
  host->keys(ch, "n");
  EXPECT_EQ(window(ch), run(1, 3));
  EXPECT_STREQ(question(1).answer, "ANSWER 1");
  host->keys(ch, kDel);
  host->keys(ch, "y");
  EXPECT_EQ(window(ch), run(1, 2));
  EXPECT_THAT(status(ch), HasSubstr("2"));
}

TEST_F(QEditor, AnEmptyDatabase) {
  int ch = open(0);
  EXPECT_EQ(window(ch), run(1, 0));
  EXPECT_THAT(status(ch), HasSubstr("0"));
  host->keys(ch, "\r");
  host->keys(ch, kDel);
  host->keys(ch, "1");
  // The user's state still being the module's number shows that no form was opened.
  EXPECT_EQ(host->user_record(ch)->state, host->module_number());
  EXPECT_EQ(host->user_record(ch)->substt, 31000);
  host->keys(ch, "\x01");  // the add form still opens
  EXPECT_NE(host->user_record(ch)->state, host->module_number());
  EXPECT_THAT(row(ch, 1), HasSubstr("Question"));
}

TEST_F(QEditor, CtrlXLeavesForTheMenuAndFreesTheEditor) {
  int ch = open(3);
  take(ch);
  host->keys(ch, "\x18");
  // The whole screen scrolls again, the cursor on the last row, in the
  // menu's colours.
  EXPECT_THAT(take(ch), HasSubstr("\x1b[1;24r\x1b[2J\x1b[24;1H\x1b[0;40;1;32m"));
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  EXPECT_EQ(host->mode(ch), 0);
  // A second sysop can enter only if the first one's editor was given up; the C from the first
  // channel is then turned down.
  int other = sysop();
  host->type(other, "Q");
  EXPECT_EQ(host->user_record(other)->substt, 31000);
  host->type(ch, "C");  // the question editor is in use
  EXPECT_EQ(host->user_record(ch)->substt, 10);
}

}  // namespace
}  // namespace edtest
