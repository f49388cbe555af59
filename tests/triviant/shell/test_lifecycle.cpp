// Start-up, the delayed open of the question database, reload, hang-up,
// clean-up and shutdown, on the scripted host.
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/modules.h"
#include "host/users.h"
#include "runtime/nvrt.h"
#include "tests/triviant/shell/shell_fixture.h"

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace shelltest {
namespace {

const char kInitError[] =
    "NV: Triviant DE30RO: Init Error!: Cannot find question database! Read Sysop Email!";

std::string log_line_281(const std::string& alternate, const std::string& qpath) {
  return "12/22/26 12:00:00: Triviant DE30RO 2.10: nv_trvnt: dynamic_init(): line 281: Cannot find "
         "NV_TRQDB.DAT! Cfg4.alternate: " +
         alternate + " QPath: " + qpath + "\r\n";
}

// Option 6 naming the directory in the ways a sysop may write it: the same
// database, and the import directory with its backslash (the picker finds
// the pack inside it).
class QuestionDirectory : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuestionDirectory, OpensTheDatabaseInside) {
  host = nullptr;
  Options options;
  options.directory = GetParam();
  start(options);
  host->make_dir("D/TRIVIA");
  make_database("D:\\TRIVIA\\NV_TRQDB.DAT");
  make_database("D:\\TRIVIA\\QUIZ.QDB");
  open();
  EXPECT_TRUE(module_active());
  EXPECT_EQ(host->mailbox(), "");
  EXPECT_FALSE(host->exists("NV_LOG.LOG"));

  int ch = sysop_at_menu();
  host->type(ch, "I");
  EXPECT_THAT(host->output(ch), HasSubstr("[29]"));
}

INSTANTIATE_TEST_SUITE_P(Shell, QuestionDirectory,
                         ::testing::Values("D:\\TRIVIA", "D:\\TRIVIA\\", "d:\\trivia  "));

TEST_F(ShellTest, WithoutADirectoryTheHostDirectoryServes) {
  start();
  make_database("NV_TRQDB.DAT");
  make_database("QUIZ.QDB");
  open();
  EXPECT_TRUE(module_active());
  int ch = sysop_at_menu();
  host->type(ch, "I");
  EXPECT_THAT(host->output(ch), HasSubstr("[29]"));
}

// Option 6 emptied between two opens: the import directory of the first
// open must not survive into the second.
TEST_F(ShellTest, AReloadWithOption6EmptiedForgetsTheOldDirectory) {
  Options options;
  options.directory = "D:\\TRIVIA";
  start(options);
  host->make_dir("D/TRIVIA");
  make_database("D:\\TRIVIA\\NV_TRQDB.DAT");
  make_database("D:\\TRIVIA\\QUIZ.QDB");
  make_database("NV_TRQDB.DAT");
  open();
  int ch = sysop_at_menu();
  host->type(ch, "I");
  ASSERT_THAT(host->output(ch), HasSubstr("[29]"));
  host->keys(ch, "\x18");  // Ctrl-X: the picker is left
  host->output(ch);

  options.directory = "";
  host->write_file("NV_TRVNT.MCV", message_file(options));
  host->reload();
  ASSERT_TRUE(module_active());
  host->type(ch, "I");
  EXPECT_EQ(host->output(ch), "[23][10]");  // no pack in the host directory
}

// Message bodies are read when the file is opened: a reload reads an
// edited text; a file that cannot be read then leaves the texts in use.
TEST_F(ShellTest, AReloadReadsEditedTextsAndKeepsThemWhenTheFileIsBroken) {
  start();
  make_database("NV_TRQDB.DAT");
  open();
  int ch = sysop_at_menu();
  std::string mcv = host->read_file("NV_TRVNT.MCV");
  const size_t at = mcv.find("\n[15]\n");
  ASSERT_NE(at, std::string::npos);
  host->write_file("NV_TRVNT.MCV", mcv.replace(at, 6, "\n[15 edited]\n"));
  host->type(ch, "?");
  EXPECT_EQ(host->output(ch), "[15][10]");
  host->reload();
  host->type(ch, "?");
  EXPECT_EQ(host->output(ch), "[15 edited][10]");
  host->write_file("NV_TRVNT.MCV", "message 15 {\nnever closed\n");
  host->reload();
  host->type(ch, "?");
  EXPECT_EQ(host->output(ch), "[15 edited][10]");
}

TEST_F(ShellTest, ADirectoryWithoutTheDatabaseIsReported) {
  Options options;
  options.directory = "D:\\TRIVIA";
  start(options);
  host->make_dir("D/TRIVIA");
  open();
  EXPECT_FALSE(module_active());
  std::string mail = host->mailbox();
  EXPECT_THAT(mail, HasSubstr("[65:NV_TRQDB.DAT|D:\\TRIVIA]"));
  EXPECT_THAT(mail, HasSubstr("Cannot find question database"));
  EXPECT_THAT(mail, Not(HasSubstr("[64:")));
  EXPECT_THAT(log(), EndsWith(log_line_281("D:\\TRIVIA", "D:\\TRIVIA\\NV_TRQDB.DAT")));
  EXPECT_THAT(host->notices(), ElementsAre("NV: Triviant DE30RO v2.10: Initializing!", kInitError));

  int ch = sysop_at_menu();
  host->type(ch, "CIQ");
  EXPECT_EQ(host->output(ch),
            "[16:D:\\TRIVIA\\NV_TRQDB.DAT][10][16:D:\\TRIVIA\\NV_TRQDB.DAT][10]"
            "[16:D:\\TRIVIA\\NV_TRQDB.DAT][10]");
}

TEST_F(ShellTest, AMissingDirectoryIsReportedTwice) {
  Options options;
  options.directory = "D:\\NOWHERE\\";
  start(options);
  open();
  std::string mail = host->mailbox();
  EXPECT_THAT(mail, HasSubstr("[64:D:\\NOWHERE\\]"));
  EXPECT_THAT(mail, HasSubstr("Cannot find question directory"));
  EXPECT_THAT(mail, HasSubstr("[65:NV_TRQDB.DAT|D:\\NOWHERE\\]"));
  EXPECT_THAT(log(), EndsWith(log_line_281("D:\\NOWHERE\\", "D:\\NOWHERE")));

  int ch = sysop_at_menu();
  host->type(ch, "C");
  EXPECT_EQ(host->output(ch), "[16:D:\\NOWHERE][10]");
}

TEST_F(ShellTest, NoDatabaseInTheHostDirectory) {
  start();
  open();
  EXPECT_THAT(host->mailbox(), HasSubstr("[65:NV_TRQDB.DAT|\\]"));
  EXPECT_THAT(host->mailbox(), Not(HasSubstr("[64:")));
  EXPECT_THAT(log(), EndsWith(log_line_281("", "NV_TRQDB.DAT")));
  int ch = sysop_at_menu();
  host->type(ch, "Q");
  EXPECT_EQ(host->output(ch), "[16:NV_TRQDB.DAT][10]");
}

// A file of the database's name that is no data file (or a damaged one)
// is reported as a missing database, and the module is not active on it.
TEST_F(ShellTest, ADatabaseFileThatIsNoDataFileCountsAsMissing) {
  for (const char* content : {"", "not a question data file at all\n"}) {
    SCOPED_TRACE(content);
    start();
    host->write_file("NV_TRQDB.DAT", content);
    open();
    EXPECT_THAT(host->mailbox(), HasSubstr("[65:NV_TRQDB.DAT|\\]"));
    bool told = false;
    for (const std::string& n : host->notices())
      told = told || n.find("Cannot find question database! Read Sysop Email!") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_THAT(log(), HasSubstr("NV_TRQDB.DAT is no question data file!"));
    int ch = sysop_at_menu();
    host->type(ch, "C");
    EXPECT_EQ(host->output(ch), "[16:NV_TRQDB.DAT][10]");
    host.reset();
  }
}

TEST_F(ShellTest, EveryFailedOpenAddsOneLogLineAndAReloadFindsTheDatabaseLater) {
  start();
  open();
  host->reload();
  std::string text = log();
  // One header, however many lines follow it.
  ASSERT_NE(text.find(": File: NV_LOG.LOG\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(": File: NV_LOG.LOG\r\n"), text.rfind(": File: NV_LOG.LOG\r\n"));
  EXPECT_THAT(text, EndsWith(log_line_281("", "NV_TRQDB.DAT") + log_line_281("", "NV_TRQDB.DAT")));

  make_database("NV_TRQDB.DAT");
  host->reload();
  EXPECT_TRUE(module_active());
  EXPECT_EQ(log(), text);
  int ch = sysop_at_menu();
  host->type(ch, "I");
  EXPECT_EQ(host->output(ch), "[23][10]");  // the picker opens: no pack here
}

// Option 4 governs the start, clean-up and shutdown notices; the error
// notice goes out whatever it says.
class Notices : public ShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Notices, FollowOption4) {
  Options options;
  options.notices = GetParam();
  start(options);
  open();
  nvrt::cleanup();
  host->shutdown();
  if (GetParam()) {
    EXPECT_THAT(host->notices(), ElementsAre("NV: Triviant DE30RO v2.10: Initializing!", kInitError,
                                             "NV: Triviant DE30RO v2.10: Clean up!",
                                             "NV: Triviant DE30RO v2.10: Shutting down!"));
  } else {
    EXPECT_THAT(host->notices(), ElementsAre(kInitError));
  }
}

// The clean-up routine posts its notice with usrnum at -2, and touches
// usrnum only for that notice.
TEST_P(Notices, TheCleanUpNoticeGoesOutWithUsrnumMinusTwo) {
  Options options;
  options.notices = GetParam();
  start(options);
  open();
  const int n = host->module_number();
  ASSERT_GT(n, 0);
  ASSERT_NE(module[n]->cleanup, nullptr);
  usrnum = 3;
  module[n]->cleanup();
  EXPECT_EQ(usrnum, GetParam() ? -2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Shell, Notices, ::testing::Bool());

TEST_F(ShellTest, HangingUpReleasesOnlyTheScreensOfThatChannel) {
  start();
  make_database("NV_TRQDB.DAT");
  make_database("QUIZ.QDB");
  open();
  int holder = sysop_at_menu();
  host->type(holder, "I");
  ASSERT_THAT(host->output(holder), HasSubstr("[29]"));

  int other = sysop_at_menu();
  host->hangup(other);
  int third = sysop_at_menu();
  host->type(third, "I");
  EXPECT_EQ(host->output(third), "[39:Sysop][10]");

  host->hangup(holder);
  host->type(third, "I");
  EXPECT_THAT(host->output(third), HasSubstr("[29]"));
}

// Option 2 on entry: written into the user's 16-bit field, or -1 for none.
struct EntryCase {
  const char* option;
  int16_t expected;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << "option 2 = " << c.option; }

class EntryValue : public ShellTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryValue, IsWrittenOnEntry) {
  Options options;
  options.entry_value = GetParam().option;
  start(options);
  int ch = host->connect();
  host->user_record(ch)->modval = 1234;
  host->enter(ch, "T");
  EXPECT_EQ(host->user_record(ch)->modval, GetParam().expected);
  EXPECT_EQ(host->user_record(ch)->substt, 10);
}

INSTANTIATE_TEST_SUITE_P(Shell, EntryValue,
                         ::testing::Values(EntryCase{"-1", 1234}, EntryCase{"0", 0},
                                           EntryCase{"32767", 32767}));

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// A sysop starts the import of a pack through the picker.
class ImportTest : public ShellTest {
 protected:
  void SetUp() override {
    start();
    make_database("NV_TRQDB.DAT");
    make_pack("QUIZ.QDB", 2);
    open();
    ch = sysop_at_menu();
    host->type(ch, "I");   // the scan, then the list
    host->keys(ch, "\r");  // the pack information
    host->keys(ch, "Y");   // the import starts; back at the menu
    ASSERT_THAT(host->output(ch), HasSubstr("[37]"));
    ASSERT_EQ(host->user_record(ch)->substt, 10);
  }
  int ch = -1;
};

TEST_F(ImportTest, WhileItRunsTheEditorsStayClosedAndIShowsTheProgress) {
  host->type(ch, "CQ");
  EXPECT_EQ(host->output(ch), "[40][10][40][10]");
  host->type(ch, "I");
  std::string sent = host->output(ch);
  EXPECT_THAT(sent, ::testing::StartsWith("[38:"));
  EXPECT_THAT(sent, EndsWith("][10]"));
  EXPECT_THAT(sent, Not(HasSubstr("[39")));
}

TEST_F(ImportTest, AReloadStopsItAndResumesItFromTheRecoveryFile) {
  host->advance(5);  // the first question is in; the recovery file written
  ASSERT_TRUE(host->exists("NV_TRQDB.IMP"));
  host->reload();
  EXPECT_THAT(host->notices(),
              ::testing::Contains("NV: Triviant DE30RO QDB Import: Question Database Import continuing"));
  host->type(ch, "C");
  EXPECT_EQ(host->output(ch), "[40][10]");
}

// A sysop inside a full-screen form of the question editor is put back
// into the module before the editor goes away.
TEST_F(ShellTest, AReloadBringsAUserInAFormBackIntoTheModule) {
  start_shipped();
  make_database("NV_TRQDB.DAT");
  open();
  int ch = host->connect();
  host->enter(ch, "TQ");
  host->keys(ch, "\x01");  // Ctrl-A: the add form
  ASSERT_NE(host->user_record(ch)->state, host->module_number());
  host->output(ch);
  host->reload();
  EXPECT_EQ(host->user_record(ch)->state, host->module_number());
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  EXPECT_THAT(host->output(ch), HasSubstr("the editor has been closed"));
}

// The form engine is the runtime's whether or not its descriptor file is
// there: without BBSFSD.MDF the sysop is brought back all the same, and
// the editor is free for one sysop at a time.
TEST_F(ShellTest, AReloadBringsAUserInAFormBackWithoutTheFormDescriptor) {
  start_shipped();
  make_database("NV_TRQDB.DAT");
  host->remove("BBSFSD.MDF");
  open();
  int ch = host->connect();
  host->enter(ch, "TQ");
  host->keys(ch, "\x01");
  ASSERT_NE(host->user_record(ch)->state, host->module_number());
  host->reload();
  EXPECT_EQ(host->user_record(ch)->state, host->module_number());
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  host->keys(ch, "\x1by");  // no form takes these any more
  int other = host->connect();
  host->enter(other, "TQ");
  EXPECT_EQ(host->user_record(other)->substt, 31000);
  host->output(ch);
  host->type(ch, "Q");
  EXPECT_EQ(host->user_record(ch)->substt, 10);
  EXPECT_THAT(host->output(ch), HasSubstr("Not now"));
}

// The shutdown takes the editor away as well, and nothing is reopened: the
// holder's notice, on the last row, must not promise otherwise.
TEST_F(ShellTest, AShutdownTellsTheEditorsHolderOnTheLastRow) {
  start_shipped();
  make_database("NV_TRQDB.DAT");
  open();
  int ch = host->connect(80, 25);
  host->enter(ch, "TC");
  host->output(ch);
  host->shutdown();
  std::string sent = host->output(ch);
  EXPECT_THAT(sent, EndsWith("\x1b[25;1H"));
  EXPECT_THAT(host->screen(ch).row(25),
              HasSubstr("is being closed or reopened: the editor has been closed."));
}

}  // namespace
}  // namespace shelltest
