// nvqdb judge: the room's verdicts on "stored TAB typed" lines, with a
// question data file's answers as the pool.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/name_lists.h"
#include "modules/trivia/question_judge.h"
#include "runtime/cp437.h"
#include "tests/tools/test_import_util.h"

namespace {

// The shipped alias file is named by its full path, because judge() changes into the test's
// directory before the program starts. The last test loads the same file in process, so both sides
// work from the same aliases.
const std::string kAliases = NV_SOURCE_DIR "/data/NV_TRGAM.ALS";

// nvqdb with input as its standard input.
nvtest::Run judge(const nvtest::TempDir& dir, const std::string& input, std::vector<std::string> args) {
  // Input goes through a file rather than a pipe, so nobody has to feed the child while the parent
  // waits for it.
  const std::string in = dir.path() + "/.stdin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the fork. The child therefore reads the complete input.
  std::ofstream(in, std::ios::binary) << input;
  const std::string out = dir.path() + "/.stdout", err = dir.path() + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    int i = ::open(in.c_str(), O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    // The verb is put in here, so callers pass only what follows it. The pointers refer to strings
    // in args and stay valid until execv, which needs the null at the end of the list.
    std::vector<char*> argv{const_cast<char*>("nvqdb"), const_cast<char*>("judge")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(NV_BUILD_DIR "/bin/nvqdb", argv.data());
    // Reached only if execv failed. The child leaves with _exit so that it does not run the exit
    // handlers or flush the buffers it copied from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A run ended by a signal gives plain -1 here, whereas nvtest::nvqdb gives minus the signal
  // number.
  return nvtest::Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, nvtest::read_bytes(out),
                     nvtest::read_bytes(err)};
}

// A question data file holding answers (UTF-8), each in category 1.
void make_file(const nvtest::TempDir& dir, const std::vector<std::string>& answers) {
  // The import below needs a file to import into. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(nvtest::nvqdb(dir, {"create", "POOL.QDB", "--title", "Pool"}).code, 0);
  std::ofstream csv(dir.path() + "/pool.csv", std::ios::binary);
  csv << "category,question,answer\n";
  // The quotes keep a comma within an answer in its field, and the index makes each question text
  // different.
  for (size_t i = 0; i < answers.size(); ++i) csv << "1,Question " << i << ",\"" << answers[i] << "\"\n";
  // Closing writes out the buffered rows before another process reads the file.
  csv.close();
  nvtest::Run r = nvtest::nvqdb(dir, {"import", "POOL.QDB", "pool.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
}

TEST(Judge, TheFilesAnswersAreThePool) {
  nvtest::TempDir dir;
  make_file(dir, {"Manet", "Claude Monet"});
  // Manet is one letter away from the stored Monet. Without a file it passes as a slip; once the
  // file supplies Manet as an answer of its own, the same line is refused.
  const std::string input = "Monet|Claude Monet\tManet\nAustralia\tAustria\nHenry VIII\tHenry 8\nTRUE\tyes\n";
  nvtest::Run without = judge(dir, input, {"--aliases", kAliases});
  EXPECT_EQ(without.code, 0) << without.err;
  EXPECT_EQ(without.out,
            "taken\ta slip in Monet\n"
            "refused\tanother answer: Austria\n"
            "taken\tan accepted form: Henry VIII\n"
            "taken\tan accepted form: TRUE\n");
  nvtest::Run with = judge(dir, input, {"POOL.QDB", "--aliases", kAliases});
  EXPECT_EQ(with.code, 0) << with.err;
  EXPECT_EQ(with.out.substr(0, with.out.find('\n')), "refused\tanother answer: Manet");
}

TEST(Judge, ALineWithoutATabIsNamedAndTheOthersAreJudged) {
  nvtest::TempDir dir;
  // The second line lacks its TAB and the last two end in CR LF. Two verdicts come out for three
  // lines, so output lines do not match input lines by number once one is bad, and no CR shows up
  // in a verdict.
  nvtest::Run r =
      judge(dir, "Paris\tparis\nParis paris\r\nReykjav\xc3\xadk\tREYKJAVIK\r\n", {"--aliases", kAliases});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.err, "nvqdb: line 2: no TAB between the stored and the typed answer\n");
  EXPECT_EQ(r.out, "taken\tan accepted form: Paris\ntaken\tan accepted form: Reykjav\xc3\xadk\n");
  // With no input at all, a missing alias file still ends the run with code 3.
  EXPECT_EQ(judge(dir, "", {"--aliases", "missing.ALS"}).code, 3);
}

// The table of real cases gives through nvqdb judge what it gives through
// the room's code.
TEST(Judge, TheTableOfRealCasesAsTheRoomJudgesIt) {
  nvtest::TempDir dir;
  std::ifstream in(NV_SOURCE_DIR "/tests/modules/trivia/data/answer_cases.tsv", std::ios::binary);
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<std::string> answers;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    // Fields 1 and 2 are the stored and the typed answer, so a row needs at least three fields.
    rows.emplace_back(f[1], f[2]);
    answers.push_back(nvrt::cp437_to_utf8(f[1]));
  }
  make_file(dir, answers);
  trivia::AnswerAliases aliases;
  ASSERT_TRUE(aliases.add_file(kAliases, nullptr));
  // This pool mirrors the one the program is to build: the shipped names plus the same answers
  // that make_file put into POOL.QDB.
  trivia::AnswerPool pool;
  trivia::add_shipped_names(&pool, &aliases);
  for (const auto& [stored, typed] : rows) pool.add_answer(stored, &aliases);
  std::string input, expected;
  for (const auto& [stored, typed] : rows) {
    input += nvrt::cp437_to_utf8(stored) + "\t" + nvrt::cp437_to_utf8(typed) + "\n";
    // The room's code takes code page 437 while the program reads and writes UTF-8, so texts are
    // converted on the way in and explanations on the way out. The question text is empty because
    // an input line carries none.
    trivia::Verdict v = trivia::QuestionJudge("", stored, &aliases, &pool).verdict(typed);
    expected += (v.taken ? "taken\t" : "refused\t") + nvrt::cp437_to_utf8(v.explain()) + "\n";
  }
  nvtest::Run r = judge(dir, input, {"POOL.QDB", "--aliases", kAliases});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

}  // namespace
