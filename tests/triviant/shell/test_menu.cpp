// The main menu and the routing of lines by substate, on the scripted host
// with texts that show their number ("[10]"), and what a sysop sees with
// the shipped message file.
#include <cstring>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/triviant/shell/shell_fixture.h"
#include "triviant/core/nv_version.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace shelltest {
namespace {

// The version screen as an 80-column user gets it: each line centred by
// blanks, the one-blank lines as 40 blanks.
std::string version_screen_80() {
  const char* lines[] = {" ", "Triviant DE30RO", " ", "Version 2.10", " ", kCopyright, kRightsReserved, " "};
  std::string text;
  for (const char* line : lines) {
    size_t pad = (80 - std::strlen(line)) / 2;
    text += "\x1b[0;1;37m" + std::string(pad, ' ') + line + "\n";
  }
  return text;
}

const char kConfig[] = "[13:-1|YES|5|YES|D:\\TRIVIA]";

class MenuTest : public ShellTest {
 protected:
  void SetUp() override {
    Options options;
    options.directory = "d:\\trivia ";
    start(options);
    open();  // the directory is missing: active stays 0
  }
};

TEST_F(MenuTest, VersionScreenIsCentredOn80Columns) {
  std::string text = version_screen_80();
  EXPECT_NE(text.find("\x1b[0;1;37m" + std::string(34, ' ') + "Version 2.10\n"), std::string::npos);
  EXPECT_NE(text.find("\x1b[0;1;37m" + std::string(40, ' ') + "\n"), std::string::npos);

  int ch = sysop_at_menu();
  host->type(ch, "V");
  EXPECT_EQ(host->output(ch), text + "[10]");
  // The entry's "[9][10]" stands on row 1, before the first line.
  EXPECT_EQ(host->screen(ch).row(4), std::string(34, ' ') + "Version 2.10");
}

// On a narrow screen a short pad keeps its width, and a line wider than
// the screen gets no padding beyond its one blank.
TEST_F(MenuTest, VersionScreenOnANarrowScreen) {
  int ch = host->connect(30, 24);
  host->enter(ch, "T");
  host->output(ch);
  host->type(ch, "V");
  std::string sent = host->output(ch);
  EXPECT_THAT(sent, HasSubstr("\x1b[0;1;37m" + std::string(7, ' ') + "Triviant DE30RO\n"));
  EXPECT_THAT(sent, HasSubstr(std::string("\x1b[0;1;37m ") + kCopyright + "\n"));
  EXPECT_THAT(sent, HasSubstr("\x1b[0;1;37m" + std::string(15, ' ') + "\n"));
}

// A line at the menu: each character one command, in order, in one
// transmission; "X" drops the rest and hands the user back.
struct LineCase {
  const char* line;
  std::string expected;
  bool leaves;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class MenuLine : public MenuTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(MenuLine, RunsEachCharacter) {
  int ch = sysop_at_menu();
  host->type(ch, GetParam().line);
  EXPECT_EQ(host->output(ch), GetParam().expected);
  EXPECT_EQ(host->returns_to_host(ch), GetParam().leaves ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, MenuLine,
    ::testing::Values(LineCase{"FV", std::string(kConfig) + "[10]" + version_screen_80() + "[10]", false},
                      LineCase{"VX", version_screen_80() + "[10][14]", true},
                      LineCase{"CX", "[16:D:\\TRIVIA][10][14]", true}, LineCase{"X F", "[14]", true},
                      LineCase{"?h z", "[15][10][10][11][10]", false},
                      LineCase{"iq", "[16:D:\\TRIVIA][10][16:D:\\TRIVIA][10]", false},
                      LineCase{"", "[9][10]", false}));

TEST_F(MenuTest, EntryTakesTheFirstCharacterAndRunsTheRest) {
  int ch = host->connect();
  host->enter(ch, "TFV");
  EXPECT_EQ(host->output(ch), std::string("[9][10]") + kConfig + "[10]" + version_screen_80() + "[10]");
  EXPECT_EQ(host->user_record(ch)->substt, 10);
}

TEST_F(MenuTest, AnUnparsedLineShowsOnlyThePrompt) {
  int ch = sysop_at_menu();
  host->user_record(ch)->flags |= 2;
  host->type(ch, "");
  EXPECT_EQ(host->output(ch), "[10]");
  host->type(ch, "FX");
  EXPECT_EQ(host->output(ch), "[10]");
  EXPECT_EQ(host->returns_to_host(ch), 0);
}

// A substate outside the module's table: logged with the path's line
// number, nothing sent, the user handed back.
struct SubstateCase {
  bool unparsed;
  const char* line;
  int log_line;
};

void PrintTo(const SubstateCase& c, std::ostream* os) { *os << "line " << c.log_line; }

class UnexpectedSubstate : public MenuTest, public ::testing::WithParamInterface<SubstateCase> {};

TEST_P(UnexpectedSubstate, IsLoggedAndHandsTheUserBack) {
  int ch = sysop_at_menu();
  host->user_record(ch)->substt = 77;
  if (GetParam().unparsed) host->user_record(ch)->flags |= 2;
  host->type(ch, GetParam().line);
  EXPECT_EQ(host->output(ch), "");
  EXPECT_EQ(host->returns_to_host(ch), 1);
  EXPECT_THAT(log(), EndsWith(": Triviant DE30RO 2.10: nv_trvnt: NV_input(): line " +
                              std::to_string(GetParam().log_line) + ": usrptr->substt = 77\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Shell, UnexpectedSubstate,
                         ::testing::Values(SubstateCase{true, "F", 790}, SubstateCase{false, "", 814},
                                           SubstateCase{false, "F", 964}));

// The substates of the screens own their keys: a line that reaches the
// input routine there, parsed, empty or unparsed, does nothing and keeps
// the user in the module and in the screen.
TEST_F(MenuTest, ALineInAScreenSubstateIsIgnored) {
  const int32_t screens[] = {32, 25000, 30000, 30010, 30500, 31000};
  for (int32_t substate : screens) {
    for (SubstateCase c :
         {SubstateCase{true, "F", 790}, SubstateCase{false, "", 814}, SubstateCase{false, "FX", 964}}) {
      int ch = sysop_at_menu();
      host->user_record(ch)->substt = substate;
      if (c.unparsed) host->user_record(ch)->flags |= 2;
      host->type(ch, c.line);
      EXPECT_EQ(host->output(ch), "") << substate << " " << c.log_line;
      EXPECT_EQ(host->returns_to_host(ch), 0) << substate << " " << c.log_line;
      EXPECT_EQ(host->user_record(ch)->substt, substate);
      host->hangup(ch);
    }
  }
  EXPECT_THAT(log(), Not(HasSubstr("NV_input()")));
}

TEST_F(MenuTest, EnteringWithAnEmptyLineIsNotAMenuState) {
  int ch = host->connect();
  host->enter(ch, "");
  EXPECT_EQ(host->output(ch), "");
  EXPECT_EQ(host->returns_to_host(ch), 1);
  EXPECT_THAT(log(), EndsWith("nv_trvnt: NV_input(): line 814: usrptr->substt = 0\r\n"));
}

// With the database open: a key that opens a screen ends the line there.
TEST_F(ShellTest, AScreenTakesOverTheRestOfTheLine) {
  start();
  make_database("NV_TRQDB.DAT");
  open();
  int ch = sysop_at_menu();
  host->type(ch, "CX");
  std::string sent = host->output(ch);
  EXPECT_THAT(sent, HasSubstr("[41]"));
  EXPECT_THAT(sent, Not(HasSubstr("[14]")));
  EXPECT_EQ(host->user_record(ch)->substt, 30500);
  EXPECT_EQ(host->returns_to_host(ch), 0);

  // A second sysop is kept out of both editors while the first one is in,
  // and told who that is.
  snprintf(host->user_record(ch)->userid, sizeof(user::userid), "Ada");
  int other = sysop_at_menu();
  host->type(other, "CQI");
  EXPECT_EQ(host->output(other), "[39:Ada][10][39:Ada][10][39:Ada][10]");
}

TEST_F(ShellTest, AReloadTakesTheEditorFromItsHolder) {
  start();
  make_database("NV_TRQDB.DAT");
  open();
  int ch = sysop_at_menu();
  host->type(ch, "C");
  host->output(ch);
  host->reload();
  std::string sent = host->output(ch);
  EXPECT_THAT(sent, HasSubstr("[12]\x1b[24;1H"));
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  EXPECT_EQ(host->mode(ch), 0);

  // The fresh editor is free again.
  int other = sysop_at_menu();
  host->type(other, "C");
  EXPECT_THAT(host->output(other), HasSubstr("[41]"));
}

TEST(ShellMessages, AMalformedMessageFileIsRefusedAndTheModuleGoesOn) {
  HostOptions options;
  options.message_file = "message 10 {\n[10]\n";
  ScriptedHost host(options);
  ASSERT_TRUE(host.start()) << host.error();
  EXPECT_THAT(host.host_log(), HasSubstr("NV_TRVNT.MCV line 1:"));
  host.advance(1);
  int ch = host.connect();
  host.enter(ch, "TX");
  EXPECT_EQ(host.returns_to_host(ch), 1);
}

// The shipped message file, as a sysop sees it while the database is not
// open: every text there, every parameter fitting its conversion.
TEST(ShellMessages, TheShippedTextsServeTheMenu) {
  ScriptedHost host;
  ASSERT_TRUE(host.start()) << host.error();
  host.advance(1);
  EXPECT_THAT(host.host_log(), Not(HasSubstr("NV_TRVNT.MCV")));
  EXPECT_THAT(host.mailbox(), HasSubstr("NV_TRQDB.DAT"));

  int ch = host.connect();
  host.enter(ch, "T");
  struct Step {
    const char* line;
    const char* shows;
  } steps[] = {{"?", "Category editor"}, {"F", "Question directory"}, {"H", "Triviant"},
               {"V", "Version 2.10"},    {"C", "NV_TRQDB.DAT"},       {"I", "NV_TRQDB.DAT"},
               {"Q", "NV_TRQDB.DAT"},    {"Z", "No such command"}};
  for (const Step& step : steps) {
    host.type(ch, step.line);
    std::string sent = host.output(ch);
    EXPECT_THAT(sent, Not(HasSubstr("<?"))) << step.line;
    EXPECT_THAT(host.screen(ch).text(), HasSubstr(step.shows)) << step.line;
  }
  host.type(ch, "X");
  EXPECT_THAT(host.output(ch), HasSubstr("Leaving Triviant"));
  EXPECT_EQ(host.returns_to_host(ch), 1);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Option 6 as the configuration display shows it: trimmed on the right,
// in capitals, at most 255 characters; options 2 and 4 as read.
struct ConfigCase {
  Options options;
  std::string shown;
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.options.directory.size() << " characters"; }

class ConfigDisplay : public ShellTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigDisplay, ShowsTheStoredOptions) {
  start(GetParam().options);
  int ch = sysop_at_menu();
  host->type(ch, "F");
  EXPECT_EQ(host->output(ch), "[13:" + GetParam().shown + "][10]");
}

INSTANTIATE_TEST_SUITE_P(Shell, ConfigDisplay,
                         ::testing::Values(ConfigCase{{"-1", true, " d:\\trivia  "},
                                                      "-1|YES|5|YES| D:\\TRIVIA"},
                                           ConfigCase{{"12", false, "x\t \t"}, "12|NO|5|YES|X"},
                                           ConfigCase{{"0", true, std::string(300, 'q')},
                                                      "0|YES|5|YES|" + std::string(255, 'Q')}));

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The shipped texts of the screens: the editors' lists, the picker and the
// pack information, the import's progress and the yes/no box, each
// parameter fitting its conversion and the columns lined up under their
// headings.
class ShippedScreens : public ShellTest {
 protected:
  void SetUp() override {
    start_shipped();
    make_pack("NV_TRQDB.DAT", 2);  // two questions of GENERAL
    make_pack("QUIZ.QDB", 3);
    open();
    ch = host->connect();
    host->enter(ch, "T");
    host->output(ch);
  }
  // Output since the last look, checked for conversions that did not fit.
  void look(const char* what) { EXPECT_THAT(host->output(ch), Not(HasSubstr("<?"))) << what; }
  std::string row(int n) { return host->screen(ch).row(n); }
  int ch = -1;
};

TEST_F(ShippedScreens, CategoryEditor) {
  host->type(ch, "C");
  look("C");
  EXPECT_EQ(row(1), " Triviant DE30RO \u2502 Categories");
  EXPECT_EQ(row(6), " Category                  In GENERAL  Questions");
  EXPECT_EQ(row(8), " GENERAL                   YES                 2");
  EXPECT_EQ(host->screen(ch).bg(8, 2), 4);  // highlighted
  EXPECT_EQ(row(24), " Total:  1");
  host->keys(ch, "\x7f");
  look("DEL");
  EXPECT_EQ(row(24), " Total:  1" + std::string(29, ' ') + "GENERAL cannot be deleted.");
}

TEST_F(ShippedScreens, QuestionEditorAndTheConfirmationBox) {
  host->type(ch, "Q");
  look("Q");
  EXPECT_EQ(row(6), " Number  Category                Pts  Answer");
  EXPECT_EQ(row(8), "      1  GENERAL                   1  ANSWER");
  EXPECT_EQ(row(9), "      2  GENERAL                   2  ANSWER");
  EXPECT_EQ(row(24), " Total:  2      Order: Number     Go to:");
  host->keys(ch, "\x7f");
  look("DEL");
  EXPECT_EQ(row(11).substr(19), "\u2551  Delete this Question                \u2551");
  EXPECT_EQ(row(13).substr(19), "\u2551  Are you sure?  (Y/N) :              \u2551");
  EXPECT_EQ(host->screen(ch).cursor_row(), 13);  // where the answer is echoed
  EXPECT_EQ(host->screen(ch).cursor_col(), 46);
  host->keys(ch, "n");
  look("N");
  EXPECT_EQ(row(8), "      1  GENERAL                   1  ANSWER");
}

// On a terminal below 80x24 each screen says what it needs and waits (keys
// draw nothing into the message); a resize brings it back, and Ctrl-L
// draws it again after anything spoilt it.
TEST_F(ShippedScreens, BelowEightyByTwentyFourTheScreensWaitForALargerTerminal) {
  const std::pair<const char*, const char*> screens[] = {{"C", " Triviant DE30RO \u2502 Categories"},
                                                         {"Q", " Triviant DE30RO \u2502 Questions"},
                                                         {"I", " Triviant DE30RO \u2502 Import"}};
  for (const auto& [key, title] : screens) {
    SCOPED_TRACE(key);
    host->resize(ch, 79, 24);
    EXPECT_EQ(host->output(ch), "");  // the menu draws nothing for a resize
    host->type(ch, key);
    look(key);
    EXPECT_THAT(host->screen(ch).text(), HasSubstr("This screen needs a terminal of 80 x 24 or more;"));
    EXPECT_THAT(host->screen(ch).text(), HasSubstr("this one is 79 x 24."));
    host->keys(ch, "\x1b[B\r\x7f");
    EXPECT_EQ(host->output(ch), "");
    host->resize(ch, 80, 23);
    EXPECT_THAT(host->screen(ch).text(), HasSubstr("this one is 80 x 23."));
    host->resize(ch, 100, 30);  // larger than needed is fine
    look("resize");
    EXPECT_THAT(row(1), ::testing::StartsWith(title));
    host->screen(ch).feed("\x1b[2J");  // line noise, say
    host->keys(ch, "\x0c");
    EXPECT_THAT(row(1), ::testing::StartsWith(title));
    host->resize(ch, 60, 20);
    host->keys(ch, "\x18");  // Ctrl-X still leaves
    EXPECT_EQ(host->user_record(ch)->substt, 10);
    host->output(ch);
  }
}

// A resize or Ctrl-L under the yes/no box draws the list and the box again;
// the question still waits for its answer.
TEST_F(ShippedScreens, TheConfirmationBoxComesBackAfterAResizeAndCtrlL) {
  host->type(ch, "Q");
  host->keys(ch, "\x7f");
  look("DEL");
  for (int redraw = 0; redraw < 2; ++redraw) {
    host->screen(ch).feed("\x1b[2J");
    if (redraw == 0) host->resize(ch, 90, 30);
    else host->keys(ch, "\x0c");
    look("redraw");
    EXPECT_EQ(row(8), "      1  GENERAL                   1  ANSWER");
    EXPECT_EQ(row(13).substr(19), "\u2551  Are you sure?  (Y/N) :              \u2551");
    EXPECT_EQ(host->user_record(ch)->substt, 25000);
  }
  host->keys(ch, "n");
  EXPECT_EQ(host->user_record(ch)->substt, 31000);
}

// Several commands on one line: each refusal starts on a line of its own,
// never behind the prompt. Leaving a full-screen list brings the menu back
// on a clear screen.
TEST_F(ShippedScreens, RefusalsStartOnANewLineAndTheMenuOnAClearScreen) {
  host->type(ch, "ZZ");
  look("ZZ");
  const std::string text = host->screen(ch).text();
  EXPECT_THAT(text, HasSubstr("No such command."));
  EXPECT_THAT(text, Not(HasSubstr("X): No such command")));
  EXPECT_THAT(text, Not(HasSubstr("X):  No such command")));
  host->type(ch, "C");
  ASSERT_THAT(host->screen(ch).text(), HasSubstr("In GENERAL"));
  host->keys(ch, "\x18");
  look("Ctrl-X");
  const std::string menu = host->screen(ch).text();
  EXPECT_THAT(menu, Not(HasSubstr("In GENERAL")));
  EXPECT_THAT(menu, Not(HasSubstr("No such command.")));
  EXPECT_THAT(menu, HasSubstr("(C I Q F V ? X)"));
}

TEST_F(ShippedScreens, PickerPackInformationAndProgress) {
  make_pack("SPRING-2026.QDB", 1);  // the longest name the picker offers
  host->type(ch, "I");
  look("I");
  EXPECT_EQ(row(6), " File            Title               Category          Qns Summary");
  EXPECT_EQ(row(8), " QUIZ.QDB        Title               Sports              3 Short");
  EXPECT_EQ(row(9), " SPRING-2026.QDB Title               Sports              1 Short");
  EXPECT_EQ(row(24), " Packs:  2");
  host->keys(ch, "\r");
  look("Enter");
  EXPECT_EQ(row(6), " Questions ...: 3");
  EXPECT_EQ(row(14), " Estimated import time: 0:00:15.00  (the import runs in the background)");
  host->keys(ch, "Y");
  look("Y");
  host->type(ch, "I");
  look("progress");
  EXPECT_THAT(host->screen(ch).text(), HasSubstr("  Imported .......: 0  (last question number 3)"));
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// An editor opened beside the picker stays open when the picker then
// starts an import (opening an editor does not look at the picker). A third
// sysop's key meets both conditions: the menu's checks decide in their
// order which refusal comes.
struct OrderCase {
  const char* editor;  // the key that opened the editor beside the picker
  const char* line;    // the third sysop's key
  const char* refusal;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.editor << " open, " << c.line; }

// The import picker may ask beside the question editor: each sysop's
// answer goes to the question that sysop was asked.
TEST_F(ShellTest, TwoSysopsAskedAtOnceEachAnswerTheirOwnQuestion) {
  start();
  make_pack("NV_TRQDB.DAT", 2);
  make_pack("QUIZ.QDB", 1);
  open();
  int picker = sysop_at_menu();
  host->type(picker, "I");
  host->keys(picker, "\x1b[3~");
  int editor = sysop_at_menu();
  host->type(editor, "Q");
  host->keys(editor, "\x7f");
  ASSERT_EQ(host->user_record(picker)->substt, 25000);
  ASSERT_EQ(host->user_record(editor)->substt, 25000);
  host->keys(picker, "n");
  EXPECT_EQ(host->user_record(picker)->substt, 30000);
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
  EXPECT_EQ(host->user_record(editor)->substt, 25000);
  host->keys(editor, "y");
  EXPECT_EQ(host->user_record(editor)->substt, 31000);
  auto count = host->symbol<int32_t (*)()>("NV_trvnt_get_num_questions");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
}

class CheckOrder : public ShellTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CheckOrder, EditorInUseBesideARunningImport) {
  start();
  make_database("NV_TRQDB.DAT");
  make_pack("QUIZ.QDB", 2);
  open();
  int picker = sysop_at_menu();
  host->type(picker, "I");
  int editor = sysop_at_menu();
  host->type(editor, GetParam().editor);
  ASSERT_NE(host->user_record(editor)->substt, 10);
  host->keys(picker, "\r");
  host->keys(picker, "Y");
  ASSERT_THAT(host->output(picker), HasSubstr("[37]"));

  int third = sysop_at_menu();
  host->type(third, GetParam().line);
  EXPECT_EQ(host->output(third), std::string(GetParam().refusal) + "[10]");
}

INSTANTIATE_TEST_SUITE_P(Shell, CheckOrder,
                         ::testing::Values(OrderCase{"Q", "C", "[39:Sysop]"}, OrderCase{"Q", "Q", "[40]"},
                                           OrderCase{"Q", "I", "[39:Sysop]"}, OrderCase{"C", "C", "[40]"},
                                           OrderCase{"C", "Q", "[39:Sysop]"},
                                           OrderCase{"C", "I", "[39:Sysop]"}));

}  // namespace
}  // namespace shelltest
