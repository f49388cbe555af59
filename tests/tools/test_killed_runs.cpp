// nvqdb killed at every moment its files reach the disk, and the files it
// leaves: what a run that made or changed a file left is the old state or
// the whole new one, and the next run cleans up and finishes. The runs are
// killed by the crash library (tests/crash/crashpoint.cpp) right after
// their n-th flush to disk, for every n that a clean run makes.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/tools/test_import_util.h"

using nlohmann::json;
using nvtest::nvqdb;
using nvtest::sample;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The crash library, with the sanitizers' runtime allowed to come after it.
std::vector<std::string> killed_after(long flush, const std::string& count_file) {
  return {"LD_PRELOAD=" NV_BUILD_DIR "/lib/libnv_crashpoint.so", "ASAN_OPTIONS=verify_asan_link_order=0",
          "NV_CRASH_AFTER_SYNC=" + std::to_string(flush), "NV_CRASH_COUNT=" + count_file};
}

// The flushes a run made, as the crash library counted them.
long flushes(const std::string& count_file) {
  std::ifstream in(count_file);
  long n = 0;
  in >> n;
  return n;
}

// The names in dir, without the tests' own files.
std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n != ".stdout" && n != ".stderr" && n != ".count") out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A pid that no process has: a child that has ended.
pid_t dead_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

class KilledRuns : public ::testing::Test {
 protected:
  nvtest::Run run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    return nvqdb(dir, std::move(args), env);
  }
  std::string listing(const std::string& file) {
    nvtest::Run r = run({"list", file, "--json"});
    EXPECT_EQ(r.code, 0) << file << r.err;
    return r.out;
  }
  std::string count_file() { return dir.file(".count"); }

  nvtest::TempDir dir;
};

TEST_F(KilledRuns, APackIsAbsentOrWholeAndTheNextRunClearsWhatWasLeft) {
  ASSERT_EQ(run({"pack", sample("quiz.csv"), "-o", "WHOLE.QDB", "--category", "Mixed"}).code, 0);
  const std::string whole = listing("WHOLE.QDB");
  ASSERT_EQ(
      run({"pack", sample("quiz.csv"), "-o", "P.QDB", "--category", "Mixed"}, killed_after(0, count_file()))
          .code,
      0);
  const long total = flushes(count_file());
  ASSERT_GT(total, 0);
  fs::remove(dir.file("P.QDB"));
  for (long k = 1; k <= total; ++k) {
    nvtest::Run r = run({"pack", sample("quiz.csv"), "-o", "P.QDB", "--category", "Mixed"},
                        killed_after(k, count_file()));
    ASSERT_EQ(r.code, -SIGKILL) << k << r.err;
    if (fs::exists(dir.file("P.QDB"))) {
      EXPECT_EQ(listing("P.QDB"), whole) << "killed after flush " << k;
      fs::remove(dir.file("P.QDB"));
    }
    for (const std::string& n : names(dir.path()))
      EXPECT_FALSE(n.size() >= 4 && n.substr(n.size() - 4) == ".QDB" && n != "WHOLE.QDB")
          << n << " looks like a pack after flush " << k;
    // The next run is not refused, builds the whole pack and leaves only it.
    r = run({"pack", sample("quiz.csv"), "-o", "P.QDB", "--category", "Mixed"});
    ASSERT_EQ(r.code, 0) << k << r.err;
    EXPECT_EQ(listing("P.QDB"), whole);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"P.QDB", "WHOLE.QDB"})) << "after flush " << k;
    fs::remove(dir.file("P.QDB"));
  }
}

TEST_F(KilledRuns, ABackupLeavesNoTemporaryOnAFailureOrAfterTheNextRun) {
  ASSERT_EQ(run({"create", "Q.QDB", "--title", "Quiz"}).code, 0);
  ASSERT_EQ(run({"import", "Q.QDB", sample("quiz.csv")}).code, 0);
  const std::string whole = listing("Q.QDB");
  ASSERT_EQ(run({"backup", "Q.QDB", "B.QDB"}, killed_after(0, count_file())).code, 0);
  const long total = flushes(count_file());
  ASSERT_GT(total, 0);
  // The source's own -wal and -shm are SQLite's, not the copy's.
  auto left = [&] {
    std::vector<std::string> out;
    for (const std::string& n : names(dir.path()))
      if (n != "Q.QDB-wal" && n != "Q.QDB-shm") out.push_back(n);
    return out;
  };
  const std::vector<std::string> finished = {"B.QDB", "Q.QDB"};
  for (long k = 1; k <= total; ++k) {
    fs::remove(dir.file("B.QDB"));
    nvtest::Run r = run({"backup", "Q.QDB", "B.QDB"}, killed_after(k, count_file()));
    ASSERT_EQ(r.code, -SIGKILL) << k << r.err;
    if (fs::exists(dir.file("B.QDB"))) {
      EXPECT_EQ(listing("B.QDB"), whole) << "killed after flush " << k;
    }
    r = run({"backup", "Q.QDB", "B.QDB"});
    ASSERT_EQ(r.code, 0) << k << r.err;
    EXPECT_EQ(listing("B.QDB"), whole);
    EXPECT_EQ(left(), finished) << "after flush " << k;
  }
  // What a killed run of an earlier release left: DEST.tmpPID and its
  // journal; a live process's temporary stays.
  const std::string dead = "B.QDB.tmp" + std::to_string(dead_pid());
  const std::string alive = "B.QDB.tmp" + std::to_string(getpid());
  for (const std::string& n : {dead, dead + "-journal", alive}) nvtest::write_bytes(dir.file(n), "x");
  ASSERT_EQ(run({"backup", "Q.QDB", "B.QDB"}).code, 0);
  EXPECT_EQ(left(), (std::vector<std::string>{"B.QDB", alive, "Q.QDB"}));
  fs::remove(dir.file(alive));
  // A source that is a database but no question file: refused, and
  // nothing of the copy is left.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("OTHER.DB").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(run({"backup", "OTHER.DB", "B.QDB"}).code, 3);
  EXPECT_EQ(listing("B.QDB"), whole);
  EXPECT_EQ(left(), (std::vector<std::string>{"B.QDB", "OTHER.DB", "Q.QDB"}));
}

TEST_F(KilledRuns, LeftoversOfARunThatStillGoesAreLeftAlone) {
  const std::string dead = ".P.QDB." + std::to_string(dead_pid()) + ".part";
  const std::string alive = ".P.QDB." + std::to_string(getpid()) + ".part";
  for (const std::string& n : {dead, dead + "-wal", dead + "-shm", alive})
    nvtest::write_bytes(dir.file(n), "x");
  nvtest::write_bytes(dir.file(".P.QDB.notes"), "kept");  // not a temporary of ours
  ASSERT_EQ(run({"create", "P.QDB", "--category", "Mixed"}).code, 0);
  std::vector<std::string> kept = {".P.QDB.notes", alive, "P.QDB"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(dir.path()), kept);
  // Nor does create overwrite, even by a rename.
  nvtest::Run r = run({"create", "P.QDB"});
  EXPECT_EQ(r.code, 3);
  EXPECT_THAT(r.err, HasSubstr("exists"));
}

// Questions as (category name, answer, text), for counting each.
std::map<std::string, int> census(const json& questions, const std::vector<nvtest::Category>& categories) {
  std::map<int, std::string> by_number;
  for (const nvtest::Category& c : categories) by_number[c.catno] = c.name;
  std::map<std::string, int> out;
  for (const json& q : questions) {
    const int catno = q["catno"];
    const std::string name =
        by_number.count(catno) ? by_number[catno] : "<no category " + std::to_string(catno) + ">";
    ++out[name + "|" + q["answer"].get<std::string>() + "|" + q["text"].get<std::string>()];
  }
  return out;
}

TEST_F(KilledRuns, ImportMainLeavesTheOldStateOrTheNewAndARerunFinishesOnce) {
  // The whole import into a fresh directory, as a clean run makes it.
  nvtest::TempDir clean;
  ASSERT_EQ(
      nvqdb(clean, {"--dir", clean.path(), "import-main", sample("quiz.csv")}, killed_after(0, count_file()))
          .code,
      0);
  const long total = flushes(count_file());
  ASSERT_GT(total, 0);
  auto state = [&](const std::string& d) {
    nvtest::Run r = nvqdb(d, {"list", "NV_TRQDB.DAT", "--json"});
    return census(r.code == 0 ? json::parse(r.out)["questions"] : json::array(),
                  nvtest::categories(d + "/NV_TRCAT.DB"));
  };
  const std::map<std::string, int> after = state(clean.path());
  ASSERT_EQ(after.size(), 9u);
  for (long k = 1; k <= total; ++k) {
    nvtest::TempDir host;
    nvtest::Run r =
        nvqdb(host, {"--dir", host.path(), "import-main", sample("quiz.csv")}, killed_after(k, count_file()));
    ASSERT_EQ(r.code, -SIGKILL) << k << r.err;
    // What a killed run leaves: nothing imported, or everything with its
    // categories, or the journal that finishes it.
    const std::map<std::string, int> left = state(host.path());
    const bool journal = fs::exists(host.file("NV_TRCAT.JNL"));
    EXPECT_TRUE(left.empty() || left == after || journal) << "killed after flush " << k;
    // No question is ever without its category.
    for (const auto& [question, n] : left) EXPECT_THAT(question, ::testing::Not(HasSubstr("<no category")));
    // The sysop runs it again: the questions are there once, under their
    // categories, and nothing of the tool's is left.
    if (left != after || journal) {
      r = nvqdb(host, {"--dir", host.path(), "import-main", sample("quiz.csv")});
      ASSERT_EQ(r.code, 0) << k << r.err;
    }
    EXPECT_EQ(state(host.path()), after) << "killed after flush " << k;
    EXPECT_EQ(names(host.path()), (std::vector<std::string>{"NVHOST.LCK", "NV_TRCAT.DB", "NV_TRQDB.DAT"}))
        << "killed after flush " << k;
    nvtest::Run check = nvqdb(host, {"check", "NV_TRQDB.DAT"});
    EXPECT_EQ(check.code, 0) << check.err;
  }
}

// What may happen to the list between a killed import-main and its rerun,
// done to the list file's entries directly: the sysop adds a category in
// the category editor; MUSIC, one that only the import brings, is deleted
// (by the editor while it is empty, else by hand).
enum class Change { kNone, kAdd, kDelete };

void change_categories(const std::string& path, Change change) {
  std::string bytes = nvtest::read_bytes(path);
  const size_t at = bytes.find("\n~\n");
  if (change == Change::kNone || at == std::string::npos) return;
  const std::vector<nvtest::Category> list = nvtest::categories(path);
  if (change == Change::kAdd) {
    // The editor gives a new category the lowest free number, in its place
    // in the list (which is in the order of the numbers).
    int32_t catno = 0;
    size_t place = 0;
    while (place < list.size() && list[place].catno == catno) ++place, ++catno;
    char entry[48] = "SYSOPS";
    std::memcpy(entry + 24, "NORMAL", 6);
    std::memcpy(entry + 40, &catno, 4);
    bytes.insert(at + 3 + 48 * place, entry, sizeof entry);
  } else {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].name == "MUSIC") bytes.erase(at + 3 + 48 * i, 48);
  }
  nvtest::write_bytes(path, bytes);
}

TEST_F(KilledRuns, ImportMainNeverMisfilesWhateverTheListBecomesBeforeTheRerun) {
  // A board with questions and categories of its own.
  auto board = [](const nvtest::TempDir& d) {
    ASSERT_EQ(nvqdb(d, {"--dir", d.path(), "import-main", sample("opentdb_html.json")}).code, 0);
  };
  nvtest::TempDir clean;
  board(clean);
  ASSERT_EQ(
      nvqdb(clean, {"--dir", clean.path(), "import-main", sample("quiz.csv")}, killed_after(0, count_file()))
          .code,
      0);
  const long total = flushes(count_file());
  // The category each question belongs under, by "answer|text".
  std::map<std::string, std::string> home;
  auto state = [&](const std::string& d) {
    nvtest::Run r = nvqdb(d, {"list", "NV_TRQDB.DAT", "--json"});
    return census(r.code == 0 ? json::parse(r.out)["questions"] : json::array(),
                  nvtest::categories(d + "/NV_TRCAT.DB"));
  };
  const std::map<std::string, int> after = state(clean.path());
  for (const auto& [question, n] : after) home[question.substr(question.find('|') + 1)] = question;
  int refused = 0;
  for (long k = 1; k < total; ++k) {
    nvtest::TempDir killed;
    board(killed);
    nvtest::Run r = nvqdb(killed, {"--dir", killed.path(), "import-main", sample("quiz.csv")},
                          killed_after(k, count_file()));
    ASSERT_EQ(r.code, -SIGKILL) << k << r.err;
    // At no moment does a question name a category the list lacks.
    for (const auto& [question, n] : state(killed.path()))
      EXPECT_THAT(question, ::testing::Not(HasSubstr("<no category"))) << "killed after flush " << k;
    // The host starts, the sysop changes the list (while the journal tells
    // of a run in its last steps), and runs the import again, not knowing
    // how far it came.
    const bool journal = fs::exists(killed.file("NV_TRCAT.JNL"));
    for (Change change : {Change::kNone, Change::kAdd, Change::kDelete}) {
      if (change != Change::kNone && !journal) continue;
      const std::string when =
          "killed after flush " + std::to_string(k) + ", change " + std::to_string(static_cast<int>(change));
      nvtest::TempDir host;
      fs::copy(killed.path(), host.path(),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      const bool listed = fs::exists(host.file("NV_TRCAT.DB"));
      change_categories(host.file("NV_TRCAT.DB"), change);
      const std::string list_before = nvtest::read_bytes(host.file("NV_TRCAT.DB"));
      r = nvqdb(host, {"--dir", host.path(), "import-main", sample("quiz.csv")});
      const std::map<std::string, int> got = state(host.path());
      if (r.code == 3) {
        // It cannot tell where the questions belong: it says so, and
        // changes nothing (no category is made again).
        EXPECT_EQ(change, Change::kDelete) << when;
        EXPECT_THAT(r.err, HasSubstr("no longer name the categories")) << when;
        EXPECT_EQ(nvtest::read_bytes(host.file("NV_TRCAT.DB")), list_before) << when;
        EXPECT_TRUE(fs::exists(host.file("NV_TRCAT.JNL"))) << when;
        ++refused;
        continue;
      }
      ASSERT_EQ(r.code, 0) << when << r.err;
      // Every question once, under its own category; the sysop's category
      // stays.
      for (const auto& [question, n] : got) {
        EXPECT_EQ(home[question.substr(question.find('|') + 1)], question) << when;
        EXPECT_EQ(n, 1) << question << " " << when;
      }
      EXPECT_EQ(got.size(), after.size()) << when;
      bool sysops = false;
      for (const nvtest::Category& c : nvtest::categories(host.file("NV_TRCAT.DB")))
        sysops = sysops || c.name == "SYSOPS";
      EXPECT_EQ(sysops, change == Change::kAdd && listed) << when;
      EXPECT_FALSE(fs::exists(host.file("NV_TRCAT.JNL"))) << when;
    }
  }
  // The deletion after the questions' commit is the one state that cannot
  // be put right.
  EXPECT_GT(refused, 0);
}

TEST_F(KilledRuns, ImportMainWhoseWriteFailsLeavesTheCategoryFileByteForByte) {
  ASSERT_EQ(run({"--dir", dir.path(), "import-main", sample("opentdb_html.json")}).code, 0);
  const std::string before = nvtest::read_bytes(dir.file("NV_TRCAT.DB"));
  const std::string listed = listing("NV_TRQDB.DAT");
  // Another program holds the database's write lock for the whole run.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("NV_TRQDB.DAT").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  nvtest::Run r = run({"--dir", dir.path(), "import-main", sample("quiz.csv")});
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_EQ(nvtest::read_bytes(dir.file("NV_TRCAT.DB")), before);  // the new categories were never saved
  EXPECT_EQ(listing("NV_TRQDB.DAT"), listed);
  EXPECT_FALSE(fs::exists(dir.file("NV_TRCAT.NEW")));
  EXPECT_FALSE(fs::exists(dir.file("NV_TRCAT.JNL")));
}

TEST_F(KilledRuns, NumbersOutOfRangeAreMalformedSourcesForEveryVerb) {
  ASSERT_EQ(run({"create", "Q.QDB", "--title", "Quiz"}).code, 0);
  const std::string before = listing("Q.QDB");
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"own_number_range.json", "own_number_range.json: entry 2 (line 5): the number 1E400 is out of range"},
      {"opentdb_number_range.json",
       "opentdb_number_range.json: entry 2 (line 15): the number -1e999 is out of range"},
      {"own_header_range.json",
       "own_header_range.json: line 3: the number 12345678901234567890123456789E900 is out of range"},
  };
  for (const Case& c : cases) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"import", "Q.QDB", sample(c.file)},
          std::vector<std::string>{"pack", sample(c.file), "-o", "N.QDB", "--category", "X"},
          std::vector<std::string>{"--dir", dir.path(), "import-main", sample(c.file)}}) {
      nvtest::Run r = run(args);
      EXPECT_EQ(r.code, 3) << c.file << " " << args[0] << r.err;
      EXPECT_THAT(r.err, HasSubstr(c.message)) << args[0];
      EXPECT_THAT(r.err, HasSubstr("nothing was imported")) << args[0];
    }
    EXPECT_EQ(listing("Q.QDB"), before);
    EXPECT_FALSE(fs::exists(dir.file("N.QDB")));
    EXPECT_FALSE(fs::exists(dir.file("NV_TRQDB.DAT")));
    EXPECT_FALSE(fs::exists(dir.file("NV_TRCAT.DB")));
  }
}

}  // namespace
