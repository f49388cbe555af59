// nvqdb as its users run it: the built binary on real files, good and bad.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "runtime/dfa_pack.h"
#include "tests/harness/test_util.h"
#include "tests/tools/test_import_util.h"

namespace {

using Result = nvtest::Run;

// Gives each test a fresh directory and runs the program inside it, so tests can reuse names such
// as Q.QDB. Tests make good files through the program itself and use sql() for the states that the
// program would not write.
class Nvqdb : public ::testing::Test {
 protected:
  Result run(std::vector<std::string> args) { return nvtest::nvqdb(dir, std::move(args)); }

  // A file with questions 1 (category 1), 2 (category 2), 3 (category 1).
  void make_file(const std::string& name) {
    ASSERT_EQ(run({"create", name, "--title", "Quiz", "--category", "Mixed"}).code, 0);
    // add prints the number it gave the question, so these outputs prove the numbering 1, 2, 3.
    // Within category 1, questions 1 and 3 become numbers 1 and 2. The fault cases of
    // CheckNamesTheFirstFault rely on these numbers and on the two-letter answers.
    ASSERT_EQ(
        run({"add", name, "--category-number", "1", "--points", "5", "--answer", "ab", "--text", "One?"}).out,
        "1\n");
    ASSERT_EQ(
        run({"add", name, "--category-number", "2", "--points", "5", "--answer", "cd", "--text", "Two?"}).out,
        "2\n");
    ASSERT_EQ(
        run({"add", name, "--category-number", "1", "--points", "5", "--answer", "ef", "--text", "Three?"})
            .out,
        "3\n");
  }

  // Records are stored packed: pack(bytes) and unpack(data) let a fault be
  // made in the record's bytes.
  static void pack_sql(sqlite3_context* ctx, int, sqlite3_value** v) {
    // SQLite hands back a null pointer for NULL and for an empty blob, and the length is then
    // taken as 0.
    const void* in = sqlite3_value_blob(v[0]);
    std::string out = nvrt::dfa_pack(in, in ? static_cast<size_t>(sqlite3_value_bytes(v[0])) : 0);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because out ends with
    // this function.
    sqlite3_result_blob(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
  }
  static void unpack_sql(sqlite3_context* ctx, int, sqlite3_value** v) {
    // The buffer bounds the unpacked record at 600 bytes, and its size is passed on to dfa_unpack.
    unsigned char out[600];
    const void* in = sqlite3_value_blob(v[0]);
    size_t n = nvrt::dfa_unpack(in, in ? static_cast<size_t>(sqlite3_value_bytes(v[0])) : 0, out, sizeof out);
    sqlite3_result_blob(ctx, out, static_cast<int>(n), SQLITE_TRANSIENT);
  }

  // Runs statements on a file directly, past the program's own checks. A file that does not exist
  // is created, which is how S.QDB comes about in a later test.
  void sql(const std::string& name, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(name).c_str(), &db), SQLITE_OK);
    // SQL functions belong to the connection they are registered on, so both must be added here
    // before the statements run.
    sqlite3_create_function(db, "pack", 1, SQLITE_UTF8, nullptr, pack_sql, nullptr, nullptr);
    sqlite3_create_function(db, "unpack", 1, SQLITE_UTF8, nullptr, unpack_sql, nullptr, nullptr);
    char* msg = nullptr;
    // EXPECT rather than ASSERT lets a failure go on to free the message and close the database.
    // sqlite3_exec stops at the first statement that fails, and earlier ones in the text may
    // already have taken effect.
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }

  nvtest::TempDir dir;
};

TEST_F(Nvqdb, CreateAddListRoundTripsUtf8ThroughCodePage437) {
  ASSERT_EQ(run({"create", "P.QDB", "--title", "Größen", "--category", "Natur", "--summary", "Kurz",
                 "--details", "Lang", "--extra1", "a", "--extra2", "b"})
                .code,
            0);
  // The umlauts and the half sign exist in code page 437 and come back unchanged. The curly quotes
  // and the dash do not, and are stored as plain ASCII forms instead of being refused.
  Result r = run({"add", "P.QDB", "--category-number", "3", "--points", "7", "--answer", "Bär", "--text",
                  "Welches Tier brummt? “Ja” – ½"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  r = run({"list", "P.QDB", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["title"], "Größen");
  EXPECT_EQ(j["category"], "Natur");
  EXPECT_EQ(j["extra2"], "b");
  ASSERT_EQ(j["questions"].size(), 1u);
  const auto& q = j["questions"][0];
  EXPECT_EQ(q["qnum"], 1);
  EXPECT_EQ(q["catno"], 3);
  // The number within the category counts separately from qnum; this is the first question in
  // category 3.
  EXPECT_EQ(q["catqnum"], 1);
  EXPECT_EQ(q["points"], 7);
  EXPECT_EQ(q["edited"], 0);
  EXPECT_EQ(q["answer"], "Bär");
  EXPECT_EQ(q["text"], "Welches Tier brummt? \"Ja\" - ½");  // typographic forms as code page 437 has them
  r = run({"header", "P.QDB"});
  EXPECT_EQ(
      r.out,
      "title: Größen\ncategory: Natur\nsummary: Kurz\ndetails: Lang\nextra1: a\nextra2: b\nquestions: 1\n");
  r = run({"list", "P.QDB"});
  // The columns are question number, category, number within the category, points, edited mark,
  // answer and text, here 1, 3, 1, 7, 0, Bär and the question.
  EXPECT_NE(r.out.find("1\t3\t1\t7\t0\tBär\tWelches Tier"), std::string::npos) << r.out;
}

TEST_F(Nvqdb, RefusesTextsThatCannotBeStoredAndChangesNothing) {
  make_file("Q.QDB");
  // The whole file is compared byte for byte after the refusals, so even a change that list would
  // not show fails the test.
  std::string before = nvtest::read_bytes(dir.file("Q.QDB"));
  // Code 4 stands for a text that cannot be stored, code 2 for an option value that the command
  // line itself rejects. The length cases are one character over the limit: 80 against 79 for an
  // answer, 400 against 399 for a text.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "x", "--text", "Price in €?"},
       4,
       "U+20AC"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "x", "--text", "tab\there"},
       4,
       "control character 0x09"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", std::string(80, 'a'), "--text",
        "t"},
       4,
       "answer: 80 characters, at most 79"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "x", "--text",
        std::string(400, 't')},
       4,
       "text: 400 characters, at most 399"},
      // What the question editor refuses.
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "", "--text", "Which?"},
       4,
       "answer: a question needs an answer"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "  ", "--text", "Which?"},
       4,
       "answer: a question needs an answer"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "x", "--text", "   "},
       4,
       "text: a question needs a text"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "300", "--answer", "x", "--text", "Which?"},
       2,
       "--points: Value 300 not in range 1 to 254"},
      {{"add", "Q.QDB", "--category-number", "1", "--points", "0", "--answer", "x", "--text", "Which?"},
       2,
       "--points: Value 0 not in range 1 to 254"},
  };
  for (Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(nvtest::read_bytes(dir.file("Q.QDB")), before);
  // The ends of the range and a short text are taken.
  EXPECT_EQ(
      run({"add", "Q.QDB", "--category-number", "1", "--points", "254", "--answer", "x", "--text", "t"}).out,
      "4\n");
  // The lowest points value is taken as well. The numbers 4 and 5 follow directly on the three
  // questions of make_file, so the refused adds used up none.
  EXPECT_EQ(
      run({"add", "Q.QDB", "--category-number", "1", "--points", "1", "--answer", "y", "--text", "u"}).out,
      "5\n");
  Result r = run({"create", "N.QDB", "--title", std::string(60, 't')});
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("title: 60 characters, at most 59"), std::string::npos) << r.err;
  // The no-break space is byte 255 in code page 437, the byte that stored category names use for a
  // blank, so it cannot be accepted as a character of its own.
  r = run({"create", "N.QDB", "--category", "no\u00a0break"});
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("byte 255"), std::string::npos) << r.err;
  // Both refused creates must leave no file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(dir.file("N.QDB")));
}

TEST_F(Nvqdb, CreateNeverOverwrites) {
  // The content is not a database at all, so the refusal has to come from the name being taken and
  // not from what the file holds.
  nvtest::write_bytes(dir.file("X.QDB"), "precious");
  Result r = run({"create", "X.QDB"});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("X.QDB: exists"), std::string::npos) << r.err;
  EXPECT_EQ(nvtest::read_bytes(dir.file("X.QDB")), "precious");
}

TEST_F(Nvqdb, MissingForeignAndDamagedFilesAreNamed) {
  std::string random;
  // A fixed pattern rather than chance: 0, 131, 6, 137 and so on. As 131 is odd, each run of 256
  // bytes holds every byte value once. The first byte is 0, so the file cannot pass for an SQLite
  // database.
  for (int i = 0; i < 4096; ++i) random.push_back(static_cast<char>(i * 131 % 256));
  nvtest::write_bytes(dir.file("R.QDB"), random);
  // A sound SQLite database without the tables of a question file, to be told apart from a good
  // file by its contents.
  sql("S.QDB", "CREATE TABLE t(x);");
  std::filesystem::create_directory(dir.file("D.QDB"));
  const std::string unreadable = dir.file("U.QDB");
  nvtest::write_bytes(unreadable, random);
  // The mode is taken away only after the bytes are written, since the write would otherwise fail
  // for an ordinary user.
  chmod(unreadable.c_str(), 0);
  struct Case {
    std::string file;
    const char* message;
  } cases[] = {
      {"NONE.QDB", "NONE.QDB: no such file"},
      {"R.QDB", "R.QDB: not a question data file, or damaged"},
      {"S.QDB", "S.QDB: not a question data file, or damaged"},
      {"D.QDB", "D.QDB: is a directory, not a file"},
      {"/dev/null", "/dev/null: is a device, not a file"},
      // Root reads what it likes: the case holds for everyone else.
      {geteuid() == 0 ? "NONE.QDB" : "U.QDB",
       geteuid() == 0 ? "NONE.QDB: no such file" : "U.QDB: cannot be read: Permission denied"},
  };
  for (const Case& c : cases) {
    for (const char* verb : {"header", "list", "check", "add", "export"}) {
      std::vector<std::string> args = {verb, c.file};
      // add gets its required options, because without them it would stop with code 2 for the
      // command line before the file mattered.
      if (std::string(verb) == "add")
        args.insert(args.end(), {"--category-number", "1", "--points", "1", "--answer", "a", "--text", "t"});
      if (std::string(verb) == "export") args.insert(args.end(), {"--format", "json"});
      Result r = run(args);
      EXPECT_EQ(r.code, 3) << verb << " " << c.file;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
  // R.QDB has been through every verb of the loop by now, add included, and must still hold the
  // same bytes.
  EXPECT_EQ(nvtest::read_bytes(dir.file("R.QDB")), random);
}

TEST_F(Nvqdb, CreateWarnsAboutAPackThatNamesNoCategory) {
  // An empty category counts as none, and the ending is recognised in upper, lower and mixed case.
  // A title does not make up for the category.
  struct Case {
    std::vector<std::string> args;
    bool warned;
  } cases[] = {
      {{"create", "NEW.QDB"}, true},
      {{"create", "sub.qdb", "--title", "Quiz"}, true},
      {{"create", "EMPTY.Qdb", "--category", ""}, true},
      {{"create", "MIXED.QDB", "--category", "Mixed"}, false},
      {{"create", "NV_TRQDB.DAT"}, false},  // the main database keeps categories by number
  };
  for (Case& c : cases) {
    Result r = run(c.args);
    // The warning does not turn the run into a failure: the code is 0 and the file exists in the
    // warned cases too.
    EXPECT_EQ(r.code, 0) << c.args[1] << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file(c.args[1]))) << c.args[1];
    // The full sentence with the file's name is looked for, and the result is compared both ways,
    // so a warning where none belongs fails as well.
    const bool warned = r.err.find("nvqdb: warning: " + c.args[1] +
                                   ": a pack without a category is refused by the module's import; give "
                                   "--category") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.args[1] << r.err;
  }
}

TEST_F(Nvqdb, CheckPassesAGoodFile) {
  make_file("G.QDB");
  Result r = run({"check", "G.QDB"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Questions 1 and 3 share category 1, so three questions make two categories.
  EXPECT_EQ(r.out, "G.QDB: ok, 3 questions in 2 categories\n");
  // A single question checks the singular wording, and its category number 4 shows that categories
  // need not start at 1.
  ASSERT_EQ(run({"create", "ONE.QDB", "--category", "One"}).code, 0);
  ASSERT_EQ(
      run({"add", "ONE.QDB", "--category-number", "4", "--points", "2", "--answer", "a", "--text", "A?"})
          .code,
      0);
  EXPECT_EQ(run({"check", "ONE.QDB"}).out, "ONE.QDB: ok, 1 question in 1 category\n");
}

// Faults made by hand in copies of a good file (header at position 1,
// questions 1 to 3 at positions 2 to 4; the records table is kept by
// number, the category key's value is catno * 2^32 + catqnum), and what
// check names.
TEST_F(Nvqdb, CheckNamesTheFirstFault) {
  make_file("G.QDB");
  // Key values can be worked out from the comment above. 4294967301 is 1 * 2^32 + 5, matching a
  // record whose number in category 1 was changed from 1 to 5, so that only the gap at 1 is left
  // to report. 38654705665 is 9 * 2^32 + 1, which puts question 2 in category 9 while its record
  // says 2. A shift of 7 on question 3 gives position 3 + 7 = 10. The first two cases delete the
  // key rows along with the record, so that the missing number is found and not a dangling key
  // entry.
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"DELETE FROM dfa_records WHERE value = 2; DELETE FROM dfa_k1 WHERE pos = 3; DELETE FROM dfa_k2 WHERE "
       "pos = 3",
       "question numbers: 2 is missing (the next is 3)"},
      {"DELETE FROM dfa_records WHERE value = 0; DELETE FROM dfa_k1 WHERE pos = 1; DELETE FROM dfa_k2 WHERE "
       "pos = 1",
       "no header record"},
      {"UPDATE dfa_records SET data = pack(substr(unpack(data), 1, 4) || x'05000000' || "
       "substr(unpack(data), 9)) WHERE value = 1; UPDATE dfa_k1 SET value = 4294967301 WHERE pos = 2",
       "category 1: number 1 is missing"},
      {"UPDATE dfa_records SET data = pack(substr(unpack(data), 1, 12) || 'zz' || substr(unpack(data), 15)) "
       "WHERE value = 1",
       "question 1: key 2 does not find its answer"},
      {"UPDATE dfa_k1 SET value = 38654705665 WHERE pos = 3",
       "question 2: key 1 does not agree with the record"},
      {"UPDATE dfa_records SET data = pack(substr(unpack(data), 1, length(unpack(data)) - 1) || 'x') "
       "WHERE value = 3",
       "question 3: text not terminated"},
      {"UPDATE dfa_records SET data = pack(substr(unpack(data), 1, 101) || x'00' || substr(unpack(data), "
       "103)) "
       "WHERE value = 3",
       "question 3: text ends"},
      {"DELETE FROM dfa_records WHERE value = 3", "key 1: an entry points to no record (position 4)"},
      // A record that no read by position finds: its position is not its
      // number + 1 and no row of dfa_moved names it, or one names another.
      {"UPDATE dfa_records SET shift = 7 WHERE value = 3",
       "key 0: an entry points to no record (position 10)"},
      {"INSERT INTO dfa_moved VALUES (4, 2)", "key 0: an entry points to no record (position 4)"},
      {"UPDATE dfa_k2 SET pos = 3 WHERE pos = 2", "question 2: key 2 does not find its answer"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string copy = std::string("C").append(std::to_string(i++)).append(".QDB");
    // A new copy for each case keeps one fault from hiding the next. Only G.QDB itself is copied,
    // so its records must be in that file and not in a -wal beside it.
    std::filesystem::copy_file(dir.file("G.QDB"), dir.file(copy));
    sql(copy, c.sql);
    Result r = run({"check", copy});
    // Code 1 means a question file was opened and a fault found in it; a file that is no question
    // file at all gives 3.
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_NE(r.err.find(copy + ": " + c.message), std::string::npos) << r.err;
  }
}

TEST_F(Nvqdb, EveryVerbHasHelpAndBadCommandLinesExitTwo) {
  for (const char* verb : {"create", "header", "add", "list", "check"}) {
    Result r = run({verb, "--help"});
    EXPECT_EQ(r.code, 0) << verb;
    EXPECT_NE(r.out.find(std::string("nvqdb ") + verb), std::string::npos) << r.out;
  }
  // The first case passes no arguments. The two messages that list the verbs are matched only as
  // far as the start of the list, so verbs sorted after create can be added without changing this
  // test.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "nvqdb: a verb is required (add, backup, categories, check, create, "},
      {{"frobnicate"},
       "nvqdb: unknown verb \"frobnicate\" (the verbs: add, backup, categories, check, create, "},
      {{"--frobnicate"}, "nvqdb: unknown option --frobnicate"},
      {{"list", "F.QDB", "extra"}, "not expected: extra"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  Result version = run({"--version"});
  EXPECT_EQ(version.code, 0);
  // "nvqdb " is 6 characters and a line end makes 7, so more than 7 requires at least one
  // character of version.
  EXPECT_TRUE(version.out.rfind("nvqdb ", 0) == 0 && version.out.size() > 7) << version.out;
  // F.QDB does not exist here, and a missing file would give 3. Code 2 shows that the command line
  // is judged before the file is looked at, both for options left out and for a negative category
  // number.
  EXPECT_EQ(run({"add", "F.QDB", "--points", "1"}).code, 2);
  EXPECT_EQ(
      run({"add", "F.QDB", "--category-number", "-1", "--points", "1", "--answer", "a", "--text", "t"}).code,
      2);
}

}  // namespace
