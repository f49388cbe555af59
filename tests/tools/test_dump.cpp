// nvqdb export and list on a file of awkward texts: the exact bytes of
// every form, an output that refuses the writing, and a file that cannot
// be read to its end.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/dfa_control.h"
#include "tests/tools/test_import_util.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

// A question as stored, texts in code page 437.
struct Stored {
  // Goes out as stored, with no check against a list: the expected output holds the 0 and the -2
  // unchanged.
  int32_t catno;
  const char* text;
  const char* answer;
  int32_t points;
};

// Texts as no import makes them but a pack from elsewhere may hold: what
// CSV quotes, what JSON escapes, code page 437 letters and symbols.
const Stored kQuestions[] = {
    {1, "Plain question?", "plain", 5},
    {2, "Comma, \"quotes\" and \\backslash\\ / slash", "a,b", 1},
    {0, "  blanks at both ends  ", " x", 254},
    {3, "Caf\x82, \xe9, \xe1 and \xff (no-break) \xc4\xc4 \xfd", "\x94l", 7},
    {4, "line\nbreak\r\nand\ttab, \x01 \x1f \x7f end", "bell\x07 back\x08 feed\x0c", 9},
    {-2, "", "empty text", 3},
};

// Each test gets a new fixture, and so its own question file holding the six questions, which a
// test may then enlarge or damage. The tool runs as a separate program on that file.
class Dump : public ::testing::Test {
 protected:
  void SetUp() override {
    nvrt::dfa_set_durable(false);
    // The title's literal is split because a hex escape takes every hex digit that follows:
    // unsplit, the "e" of "en" would join \xe1 and make a value too large for a char.
    ASSERT_EQ(create_question_file(path.c_str(),
                                   "Gr\x94\xe1"
                                   "en",
                                   "Awkward", "Sum \"it\"", "", "x", "y"),
              1);
    // Lives until the end of SetUp, so the file is closed before a test body runs the tool on it.
    NV_CrQDB db(path.c_str());
    for (const Stored& q : kQuestions) {
      ASSERT_TRUE(NV_CrQDB::storable(q.text)) << q.text;
      // 0 means the question was not added. The numbers count from 1 in the order of adding, which
      // the expected outputs rely on.
      ASSERT_NE(db.add_question(q.catno, q.text, q.answer, q.points), 0u);
    }
  }
  nvtest::Run run(std::vector<std::string> args) { return nvtest::nvqdb(dir, std::move(args)); }

  // Must stay above path: members are initialised in order of declaration, and path is built from
  // dir.
  nvtest::TempDir dir;
  std::string path = dir.file("AWK.QDB");
};

TEST_F(Dump, EveryFormHoldsTheTextsExactly) {
  using nvrt::cp437_to_utf8;
  // The tool's JSON is what nlohmann's dump(2) makes of the same object.
  nlohmann::ordered_json doc = {{"title", "Größen"}, {"category", "Awkward"}, {"summary", "Sum \"it\""},
                                {"details", ""},     {"extra1", "x"},         {"extra2", "y"}};
  // Added after the six fields because ordered_json keeps the order of insertion, and the
  // comparison is byte for byte.
  doc["questions"] = nlohmann::ordered_json::array();
  uint32_t qnum = 0;
  for (const Stored& q : kQuestions) {
    doc["questions"].push_back({{"qnum", ++qnum},
                                {"catqnum", 1},
                                {"catno", q.catno},
                                {"category", "Awkward"},  // a pack's questions go into its category
                                {"points", q.points},
                                {"edited", 0},
                                {"answer", cp437_to_utf8(q.answer)},
                                {"text", cp437_to_utf8(q.text)}});
  }
  const std::string json = doc.dump(2) + "\n";
  // A field is quoted for a comma, a quote, a line break or blanks at its ends, and inner quotes
  // are doubled. Other control characters alone, as in the bell answer, need no quotes. Records
  // end in CR LF, while line breaks inside a text stay as they were stored.
  const std::string csv =
      "category,catno,question,answer,points\r\n"
      "Awkward,1,Plain question?,plain,5\r\n"
      "Awkward,2,\"Comma, \"\"quotes\"\" and \\backslash\\ / slash\",\"a,b\",1\r\n"
      "Awkward,0,\"  blanks at both ends  \",\" x\",254\r\n"
      "Awkward,3,\"Café, Θ, ß and \u00a0 (no-break) ── ²\",öl,7\r\n"
      "Awkward,4,\"line\nbreak\r\nand\ttab, \x01 \x1f \x7f end\",bell\x07 back\x08 feed\x0c,9\r\n"
      "Awkward,-2,,empty text,3\r\n";
  // Tabs separate the columns and nothing is quoted or escaped, so question 5, with its own tab
  // and line breaks, spreads over several lines.
  const std::string list =
      "qnum\tcatno\tcatqnum\tpoints\tedited\tanswer\ttext\n"
      "1\t1\t1\t5\t0\tplain\tPlain question?\n"
      "2\t2\t1\t1\t0\ta,b\tComma, \"quotes\" and \\backslash\\ / slash\n"
      "3\t0\t1\t254\t0\t x\t  blanks at both ends  \n"
      "4\t3\t1\t7\t0\töl\tCafé, Θ, ß and \u00a0 (no-break) ── ²\n"
      "5\t4\t1\t9\t0\tbell\x07 back\x08 feed\x0c\tline\nbreak\r\nand\ttab, \x01 \x1f \x7f end\n"
      "6\t-2\t1\t3\t0\tempty text\t\n";
  struct Case {
    std::vector<std::string> args;
    const std::string& expected;
  } cases[] = {
      {{"export", "AWK.QDB", "--format", "json"}, json},
      {{"list", "AWK.QDB", "--json"}, json},
      {{"export", "AWK.QDB", "--format", "csv"}, csv},
      {{"list", "AWK.QDB"}, list},
  };
  for (const Case& c : cases) {
    nvtest::Run r = run(c.args);
    EXPECT_EQ(r.code, 0) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.expected) << c.args[0] << " " << c.args.back();
    // The same bytes into a file.
    if (c.args[0] == "export") {
      std::vector<std::string> to_file = c.args;
      // The CSV run finds the longer JSON file still under this name, so equality also shows that
      // the old contents are replaced whole.
      to_file.insert(to_file.end(), {"-o", "out"});
      ASSERT_EQ(run(to_file).code, 0);
      EXPECT_EQ(nvtest::read_bytes(dir.file("out")), c.expected);
    }
  }
}

TEST_F(Dump, AnOutputThatRefusesTheWritingIsAFault) {
  // Enough questions to fill the output buffer more than once.
  {
    NV_CrQDB db(path.c_str());
    ASSERT_TRUE(db.begin());
    // 12000 texts of 150 bytes make 1.8 million bytes before any other column.
    for (int i = 0; i < 12000; ++i) db.add_question(1, std::string(150, 'q').c_str(), "answer", 1);
    ASSERT_TRUE(db.commit());
  }
  for (const char* args : {"list", "list --json", "export --format csv", "export --format json"}) {
    // A shell is needed for the redirections. Writes to /dev/full fail with "no space left", and
    // err lands in the test's directory because the cd comes first.
    const std::string command =
        "cd " + dir.path() + " && " NV_BUILD_DIR "/bin/nvqdb " + args + " AWK.QDB >/dev/full 2>err";
    const int status = std::system(command.c_str());
    // system() gives a wait status, whose exit code means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 5) << args;
    EXPECT_EQ(nvtest::read_bytes(dir.file("err")), "nvqdb: the standard output cannot be written\n") << args;
  }
}

TEST_F(Dump, AFileDamagedPastItsDescriptionIsAFaultAndLeavesNoOutputFile) {
  // Enough questions for many pages; then garbage over the second half of
  // the file, where the questions lie.
  {
    NV_CrQDB db(path.c_str());
    ASSERT_TRUE(db.begin());
    for (int i = 0; i < 4000; ++i)
      db.add_question(i % 7, "A question long enough to fill the pages of the file quickly, one by one",
                      "answer", 1);
    ASSERT_TRUE(db.commit());
  }
  std::string bytes = nvtest::read_bytes(path);
  // The bytes from the half to the three-quarter mark are overwritten; the start stays whole, so
  // the damage is met only while questions are read. The cast keeps the low eight bits: at 100,
  // 700 becomes 188.
  for (size_t at = bytes.size() / 2; at < bytes.size() * 3 / 4; ++at) bytes[at] = static_cast<char>(at * 7);
  nvtest::write_bytes(path, bytes);
  const std::vector<std::string> verbs[] = {{"export", "AWK.QDB", "--format", "csv", "-o", "out"},
                                            {"export", "AWK.QDB", "--format", "json", "-o", "out"},
                                            {"list", "AWK.QDB"},
                                            {"list", "AWK.QDB", "--json"}};
  for (const auto& args : verbs) {
    nvtest::Run r = run(args);
    // A damaged input has its own exit code, 3, apart from the 5 of an output that cannot be
    // written.
    EXPECT_EQ(r.code, 3) << args[0] << " " << r.err;
    EXPECT_NE(r.err.find("nvqdb: AWK.QDB: damaged ("), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
}

}  // namespace
