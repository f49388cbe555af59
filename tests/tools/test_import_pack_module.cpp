// A pack built by "nvqdb pack" from a CSV file goes through the module's
// background import on the scripted host, every question intact.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "include/nv_trvnt.h"
#include "tests/harness/scripted_host.h"
#include "tests/tools/test_import_util.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

using ::testing::HasSubstr;

TEST(PackThroughModule, EveryQuestionOfACsvPackArrivesIntact) {
  ScriptedHost host;
  ASSERT_TRUE(host.start()) << host.error();
  ASSERT_EQ(create_question_file("NV_TRQDB.DAT", "", "", "", "", "", ""), 1);
  nvtest::Run r =
      nvtest::nvqdb(host.dir(), {"pack", nvtest::sample("quiz.csv"), "-o", "QUIZ.QDB", "--title", "Pub quiz",
                                 "--category", "Mixed Bag", "--summary", "Nine questions"});
  ASSERT_EQ(r.code, 0) << r.err;
  host.advance(1);  // the delayed open
  auto get_question = host.symbol<nv_trvnt_question (*)(int32_t)>("NV_trvnt_get_question");
  ASSERT_NE(get_question, nullptr);

  const int ch = host.connect();
  host.enter(ch, "H");
  host.type(ch, "I");
  ASSERT_THAT(host.screen(ch).row(8), HasSubstr("QUIZ.QDB"));
  ASSERT_THAT(host.screen(ch).row(8), HasSubstr("Pub quiz"));
  host.keys(ch, "\r");
  host.keys(ch, "Y");
  host.advance(60);  // nine questions and the final step, one each 5 seconds
  ASSERT_FALSE(host.exists("NV_TRQDB.IMP"));
  ASSERT_TRUE(host.exists("QUIZ.Q$$"));

  // The questions as the CSV has them, in their code page 437 forms.
  const struct {
    const char* text;
    const char* answer;
    int points;
  } expected[] = {
      {"What is the chemical symbol for gold?", "Au", 1},
      {"Which planet is known as the \"Red Planet\"?", "Mars", 2},
      {"In which year did the Berlin Wall fall?", "1989", 1},
      {"Who said \"I came, I saw, I conquered\"?", "Julius Caesar", 3},
      {"What is the capital of Australia? (Not Sydney.)", "Canberra", 2},
      {"What is the longest river in Africa?", "The Nile", 1},
      {"Which band recorded \"Bohemian Rhapsody\" - in 1975?", "Queen", 2},
      {"Which cheese is traditionally used on a pizza Margherita...?", "Mozzarella", 1},
      {"What does 'caf\x82' mean in French?", "Coffee", 1},
  };
  for (int i = 0; i < 9; ++i) {
    const nv_trvnt_question q = get_question(i + 1);
    EXPECT_EQ(q.qnum, i + 1);
    EXPECT_STREQ(q.text, expected[i].text);
    EXPECT_STREQ(q.answer, expected[i].answer);
    EXPECT_EQ(q.points, expected[i].points);
    EXPECT_STREQ(q.category,
                 "MIXED\xFF"
                 "BAG");
  }
  EXPECT_EQ(get_question(10).qnum, 0);
}

// import-main fills the database in the question directory of option 6 (a
// drive path, written in another letter case than the directory on disk),
// and the module, started afterwards, finds every question there under its
// category.
TEST(ImportMainThroughModule, TheModuleReadsWhatImportMainFiledInItsQuestionDirectory) {
  std::string messages = nvtest::read_bytes(NV_SOURCE_DIR "/data/NV_TRVNT.MCV");
  const size_t at = messages.find("option 6 text =\n");
  ASSERT_NE(at, std::string::npos);
  messages.replace(at, 16, "option 6 text = d:\\trivia\\ \n");
  HostOptions options;
  options.message_file = messages;
  ScriptedHost host(options);
  host.make_dir("D/Trivia");
  nvtest::Run r = nvtest::nvqdb(
      host.dir(), {"--dir", host.dir(), "--drive", "D=D", "import-main", nvtest::sample("quiz.csv")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(host.exists("NV_TRQDB.DAT"));
  ASSERT_TRUE(host.start()) << host.error();
  host.advance(1);  // the delayed open
  auto get_question = host.symbol<nv_trvnt_question (*)(int32_t)>("NV_trvnt_get_question");
  ASSERT_NE(get_question, nullptr);
  const nv_trvnt_question first = get_question(1);
  EXPECT_EQ(first.qnum, 1);
  EXPECT_STREQ(first.text, "What is the chemical symbol for gold?");
  EXPECT_STREQ(first.category, "SCIENCE");
  const nv_trvnt_question last = get_question(9);
  EXPECT_STREQ(last.answer, "Coffee");
  EXPECT_STREQ(last.category, "LANGUAGE");
}

}  // namespace
