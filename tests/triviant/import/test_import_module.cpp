// The import in the module, as a sysop uses it from the menu on the
// scripted host with the shipped message file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "include/nv_trvnt.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char* const kContinuing = "NV: Triviant DE30RO QDB Import: Question Database Import continuing";

class ModuleImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.start()) << host.error();
    // The database and the pack are in place before the delayed open.
    ASSERT_EQ(create_question_file("NV_TRQDB.DAT", "", "", "", "", "", ""), 1);
    make_pack("QUIZ.QDB", 3);
    host.advance(1);
    get_question = host.symbol<nv_trvnt_question (*)(int32_t)>("NV_trvnt_get_question");
    ASSERT_NE(get_question, nullptr);
  }

  void make_pack(const char* name, int n) {
    ASSERT_EQ(create_question_file(name, "Famous inventions", "Science", "Who made what",
                                   "Questions about inventors and their inventions.", "", ""),
              1);
    NV_CrQDB pack(name);
    for (int i = 1; i <= n; ++i) {
      const std::string text = "Who invented thing number " + std::to_string(i) + "?";
      pack.add_question(0, text.c_str(), ("Inventor " + std::to_string(i)).c_str(), 10 * i);
    }
  }

  // A sysop at the module's menu.
  int sysop_at_menu() {
    const int ch = host.connect();
    host.enter(ch, "H");
    host.output(ch);
    return ch;
  }

  // From the menu: "I", Enter on the first pack, "Y".
  void start_import(int ch) {
    host.type(ch, "I");
    host.keys(ch, "\r");
    host.keys(ch, "Y");
  }

  bool has_notice(const std::string& notice) {
    for (const std::string& n : host.notices())
      if (n == notice) return true;
    return false;
  }

  std::string screen_text(int ch) { return host.screen(ch).text(); }

  ScriptedHost host;
  nv_trvnt_question (*get_question)(int32_t) = nullptr;
};

TEST_F(ModuleImport, SysopImportsAPackFromTheMenu) {
  const int ch = sysop_at_menu();
  host.type(ch, "I");
  EXPECT_EQ(host.mode(ch), 1);
  EXPECT_THAT(host.screen(ch).row(8), HasSubstr("QUIZ.QDB"));
  EXPECT_THAT(host.screen(ch).row(8), HasSubstr("Famous inventions"));

  host.keys(ch, "\r");
  EXPECT_THAT(screen_text(ch), HasSubstr("Questions about inventors and their inventions."));
  EXPECT_THAT(screen_text(ch), HasSubstr("0:00:15.00"));

  host.keys(ch, "Y");
  EXPECT_EQ(host.mode(ch), 0);
  EXPECT_EQ(host.user_record(ch)->substt, 10);
  EXPECT_THAT(screen_text(ch), HasSubstr("The import runs in the background."));
  EXPECT_TRUE(has_notice("NV: Triviant DE30RO: QDB Import: Question Database Import started."));

  host.output(ch);
  host.type(ch, "I");
  const std::string progress = host.output(ch);
  EXPECT_THAT(progress, HasSubstr("Importing a question pack"));
  EXPECT_THAT(progress, HasSubstr("Famous inventions"));
  EXPECT_THAT(progress, HasSubstr("N/A"));

  host.advance(20);
  for (int i = 1; i <= 3; ++i) {
    const nv_trvnt_question q = get_question(i);
    EXPECT_EQ(q.qnum, i);
    EXPECT_EQ(std::string(q.text), "Who invented thing number " + std::to_string(i) + "?");
    EXPECT_EQ(std::string(q.answer), "Inventor " + std::to_string(i));
    EXPECT_EQ(q.points, 10 * i);
    EXPECT_STREQ(q.category, "SCIENCE");
  }
  EXPECT_EQ(get_question(4).qnum, 0);
  EXPECT_FALSE(host.exists("QUIZ.QDB"));
  EXPECT_TRUE(host.exists("QUIZ.Q$$"));
  EXPECT_FALSE(host.exists("NV_TRQDB.IMP"));

  // Nothing is left to offer.
  host.output(ch);
  host.type(ch, "I");
  EXPECT_THAT(host.output(ch), HasSubstr("There is no question pack"));
}

TEST_F(ModuleImport, ThePackInformationShowsTheLongestFieldsWhole) {
  host.remove("QUIZ.QDB");
  const std::string title(58, 'T'), summary(78, 'S'), details(158, 'D');
  // The last character of each field tells whether it was drawn over.
  ASSERT_EQ(create_question_file("LONG.QDB", (title + "t").c_str(), "Science", (summary + "s").c_str(),
                                 (details + "d").c_str(), "", ""),
            1);
  const int ch = sysop_at_menu();
  host.type(ch, "I");
  host.keys(ch, "\r");
  Screen& screen = host.screen(ch);
  int title_row = 0, summary_row = 0, details_row = 0;
  for (int row = 1; row <= 24; ++row) {
    const std::string text = screen.row(row);
    if (text.find(title + "t") != std::string::npos) title_row = row;
    if (text.find(summary + "s") != std::string::npos) summary_row = row;
    if (text.find(details.substr(0, 70)) != std::string::npos && details_row == 0) details_row = row;
  }
  EXPECT_NE(title_row, 0) << screen.text();
  EXPECT_NE(summary_row, 0) << screen.text();
  ASSERT_NE(details_row, 0) << screen.text();
  // The description takes two whole rows and the rows below stay as drawn.
  EXPECT_EQ(screen.row(details_row) + screen.row(details_row + 1), " " + details + "d");
  EXPECT_THAT(screen.row(14), HasSubstr("Estimated import time"));
  // Every line is drawn from column 1 with a blank; a field that ran past
  // column 80 would show at the start of the row below.
  for (int row = 1; row <= 24; ++row) {
    const std::string text = screen.row(row);
    if (row == details_row + 1 || text.empty()) continue;
    EXPECT_EQ(text[0], ' ') << "row " << row << ": " << text;
  }
}

TEST_F(ModuleImport, TheProgressShowsTheLongestTitleOnItsLine) {
  host.remove("QUIZ.QDB");
  const std::string title = std::string(58, 'T') + "t", summary = std::string(78, 'S') + "s";
  ASSERT_EQ(create_question_file("LONG.QDB", title.c_str(), "Science", summary.c_str(), "", "", ""), 1);
  const int ch = sysop_at_menu();
  start_import(ch);
  host.type(ch, "I");
  Screen& screen = host.screen(ch);
  int title_row = 0;
  for (int row = 1; row <= 24; ++row)
    if (screen.row(row).find(title) != std::string::npos) title_row = row;
  ASSERT_NE(title_row, 0) << screen.text();
  // Each line of the display keeps to its row: nothing ran over.
  EXPECT_THAT(screen.row(title_row + 1), HasSubstr("Category"));
  EXPECT_THAT(screen.row(title_row + 2), HasSubstr("Questions"));
  EXPECT_THAT(screen.row(title_row + 3), HasSubstr("Summary"));
  EXPECT_THAT(screen.row(title_row + 4), HasSubstr("Imported"));
}

TEST_F(ModuleImport, WhileAnImportRunsTheMenuShowsProgressAndKeepsTheEditorsClosed) {
  const int ch = sysop_at_menu();
  start_import(ch);
  host.output(ch);
  host.type(ch, "C");
  EXPECT_THAT(host.output(ch), HasSubstr("a question pack is being imported"));
  host.type(ch, "Q");
  EXPECT_THAT(host.output(ch), HasSubstr("a question pack is being imported"));
  host.type(ch, "I");
  const std::string out = host.output(ch);
  EXPECT_THAT(out, HasSubstr("Importing a question pack"));
  EXPECT_THAT(out, Not(HasSubstr("Not now")));
  EXPECT_EQ(host.user_record(ch)->substt, 10);
}

TEST_F(ModuleImport, AReloadResumesTheImportFromItsRecoveryFile) {
  const int ch = sysop_at_menu();
  start_import(ch);
  host.advance(5);
  ASSERT_EQ(get_question(1).qnum, 1);
  ASSERT_TRUE(host.reload());
  EXPECT_TRUE(has_notice(kContinuing));
  host.advance(15);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(std::string(get_question(i).text), "Who invented thing number " + std::to_string(i) + "?");
  EXPECT_EQ(get_question(4).qnum, 0);  // nothing imported twice
  EXPECT_TRUE(host.exists("QUIZ.Q$$"));
}

TEST_F(ModuleImport, HangingUpReleasesThePicker) {
  const int first = sysop_at_menu();
  host.type(first, "I");
  ASSERT_EQ(host.user_record(first)->substt, 30000);
  const int second = sysop_at_menu();
  host.type(second, "I");
  EXPECT_THAT(host.output(second), HasSubstr("Not now"));
  host.hangup(first);
  host.type(second, "I");
  EXPECT_EQ(host.user_record(second)->substt, 30000);
  EXPECT_THAT(host.screen(second).row(8), HasSubstr("QUIZ.QDB"));
  // What the picker's leave wrote for the departed holder reaches nobody.
  EXPECT_THAT(host.all_output(second), Not(HasSubstr("\x1b[0;40;1;32m")));
}

TEST_F(ModuleImport, AHolderWhoHangsUpWhileTheDatabaseIsClosedReleasesThePicker) {
  const int first = sysop_at_menu();
  host.type(first, "I");
  ASSERT_EQ(host.user_record(first)->substt, 30000);
  // A reload that no longer finds the database leaves the module closed.
  host.remove("NV_TRQDB.DAT");
  ASSERT_TRUE(host.reload());
  host.hangup(first);
  ASSERT_EQ(create_question_file("NV_TRQDB.DAT", "", "", "", "", "", ""), 1);
  ASSERT_TRUE(host.reload());
  const int second = sysop_at_menu();
  host.type(second, "I");
  EXPECT_EQ(host.user_record(second)->substt, 30000);
}

}  // namespace

namespace {

// A pack dropped into the directory by hand, with escape sequences in its
// header, texts and answers: nothing of them reaches the sysop's screens
// (list, information, progress, question editor and its form) or a caller
// module (the exported questions).
TEST_F(ModuleImport, EscapeSequencesOfAPackReachNoTerminal) {
  const std::string evil = "\x1b]0;PWNED\x07\x1b[6n\x1b[2J";
  host.remove("QUIZ.QDB");
  ASSERT_EQ(create_question_file("EVIL.QDB", ("Title" + evil).c_str(), "Evil", ("Sum" + evil).c_str(),
                                 ("Details" + evil).c_str(), "", ""),
            1);
  {
    NV_CrQDB pack("EVIL.QDB");
    pack.add_question(0, ("Question one" + evil + "?").c_str(), ("Answer" + evil).c_str(), 3);
    pack.add_question(0, ("Question two" + evil + "?").c_str(), "PLAIN", 4);
  }
  const int ch = sysop_at_menu();
  start_import(ch);
  host.type(ch, "I");  // the progress
  host.advance(20);
  ASSERT_TRUE(host.exists("EVIL.Q$$"));
  host.type(ch, "Q");
  host.keys(ch, "\r");  // the edit form of question 1
  host.keys(ch, "\x1by");
  const std::string seen = host.all_output(ch);
  EXPECT_THAT(seen, HasSubstr("Title"));
  EXPECT_THAT(seen, HasSubstr("Question one"));
  EXPECT_THAT(seen, Not(HasSubstr("\x1b]0;")));
  EXPECT_THAT(seen, Not(HasSubstr("\x1b[6n")));
  EXPECT_THAT(seen, Not(HasSubstr("\x07")));
  for (int q = 1; q <= 2; ++q) {
    const nv_trvnt_question reply = get_question(q);
    ASSERT_EQ(reply.qnum, q);
    for (const char* field : {reply.text, reply.answer, reply.category}) {
      for (const char* p = field; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        EXPECT_FALSE(c < 32 || c == 127) << q << ": " << field;
      }
    }
  }
}

}  // namespace
