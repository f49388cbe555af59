// Power cuts: the states the replay gives (a table of small traces), and a
// few nvqdb verbs recorded once and cut at places spread over the flushes,
// renames and removals they make, each state checked
// (tests/crash/powercut_check.h). The same trials, many more of them with
// random disks, run in make crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/crash/powercut_check.h"
#include "tests/harness/test_util.h"

namespace {

namespace fs = std::filesystem;
using powercut::Kind;
using powercut::Record;

Record dir(uint64_t ino) { return {Kind::kDirectory, ino, 0, "", "", ""}; }
Record create(uint64_t ino, const std::string& path) { return {Kind::kCreate, ino, 0, path, "", ""}; }
Record write(uint64_t ino, const std::string& data) { return {Kind::kWrite, ino, 0, "", "", data}; }
Record sync(uint64_t ino) { return {Kind::kSync, ino, 0, "", "", ""}; }
Record rename(const std::string& from, const std::string& to) { return {Kind::kRename, 0, 0, from, to, ""}; }

// What "b" holds in the states of many power cuts after the whole trace:
// "" for no file, else its bytes.
std::set<std::string> outcomes(const std::vector<Record>& records) {
  std::mt19937 rng(7);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto files = powercut::crash_state(records, records.size(), &rng);
    seen.insert(files.count("b") ? "file:" + files["b"] : "");
  }
  return seen;
}

TEST(PowerCutReplay, OnlyWhatWasFlushedIsCertain) {
  const std::string data(1024, 'x'), half = std::string(512, 'x');
  struct Case {
    const char* what;
    std::vector<Record> records;
    std::set<std::string> states;
  } cases[] = {
      {"data and name flushed",
       {dir(1), create(2, "a"), write(2, data), sync(2), rename("a", "b"), sync(1)},
       {"file:" + data}},
      {"the name not flushed: the rename may be lost",
       {dir(1), create(2, "a"), write(2, data), sync(2), rename("a", "b")},
       {"", "file:" + data}},
      {"the data not flushed: dropped or torn in the renamed file",
       {dir(1), create(2, "a"), write(2, data), rename("a", "b"), sync(1)},
       {"file:", "file:" + half, "file:" + std::string(512, '\0') + half, "file:" + data}},
      {"a removed file's inode number given to a new file: it starts empty",
       {dir(1),
        {Kind::kFile, 2, 0, "b", "", "old and long"},
        {Kind::kUnlink, 0, 0, "b", "", ""},
        create(2, "b"),
        write(2, "new"),
        sync(2),
        sync(1)},
       {"file:new"}},
      {"a later flushed change of a name brings the earlier ones",
       {dir(1), create(2, "a"), write(2, data), sync(2), rename("a", "b"), create(3, "c"), sync(1)},
       {"file:" + data}},
  };
  for (const Case& c : cases) EXPECT_EQ(outcomes(c.records), c.states) << c.what;
}

class PowerCut : public ::testing::Test {
 protected:
  // Records the work once, then cuts at eight places spread evenly over
  // the flushes, renames and removals (and the end), each with the two
  // harshest disks: one that kept nothing unflushed, one that kept every
  // change of a name but no unflushed data.
  void cuts(const powercut::Work& work, const std::function<void(const std::string&)>& setup) {
    const std::string recorded = root.path() + "/recorded", trace = root.path() + "/trace";
    fs::create_directories(recorded);
    setup(recorded);
    powercut::Recorded r;
    std::string why;
    ASSERT_TRUE(powercut::record(work, recorded, trace, &r, &why)) << why;
    ASSERT_FALSE(r.after.empty());
    std::vector<size_t> places;  // a cut before the record after each of them
    for (size_t i = powercut::start_of(r.records); i < r.records.size(); ++i) {
      const Kind k = r.records[i].kind;
      if (k == Kind::kSync || k == Kind::kRename || k == Kind::kUnlink || k == Kind::kEnd)
        places.push_back(i + 1);
    }
    ASSERT_GT(places.size(), 8u);
    for (size_t n = 0; n < 8; ++n) {
      const size_t cut = places[n * (places.size() - 1) / 7];
      for (powercut::Disk disk : {powercut::Disk::kFlushedOnly, powercut::Disk::kNamesNotData}) {
        const std::string where = "cut before record " + std::to_string(cut) + ", disk " +
                                  std::to_string(static_cast<int>(disk)) + ": ";
        const powercut::Outcome o =
            powercut::cut_and_check(work, r, cut, nullptr, root.path() + "/cut", disk);
        EXPECT_FALSE(o.findings.damaged) << where << o.findings.why;
        EXPECT_EQ(o.findings.lost, 0) << where << o.findings.why;
        EXPECT_EQ(o.findings.duplicated, 0) << where << o.findings.why;
        EXPECT_FALSE(o.dropped) << where;
      }
    }
  }

  const std::string nvqdb = NV_BUILD_DIR "/bin/nvqdb";
  const std::string recorder = NV_BUILD_DIR "/lib/libnv_powercut.so";
  const std::string csv = NV_SOURCE_DIR "/tests/tools/data/quiz.csv";
  nvtest::TempDir root;
};

TEST_F(PowerCut, APackIsAbsentOrWhole) {
  cuts({nvqdb, recorder,
        [&](const std::string& d) {
          return std::vector<std::string>{nvqdb, "pack", csv, "-o", d + "/P.QDB", "--category", "Mixed"};
        },
        "P.QDB", ""},
       [](const std::string&) {});
}

TEST_F(PowerCut, ImportMainLeavesEveryQuestionUnderItsCategory) {
  cuts({nvqdb, recorder,
        [&](const std::string& d) {
          return std::vector<std::string>{nvqdb, "--dir", d, "import-main", d + "/new.csv"};
        },
        "NV_TRQDB.DAT", "NV_TRCAT.DB"},
       [](const std::string& d) {
         nvtest::write_bytes(d + "/new.csv",
                             "category,question,answer\nScience,Which gas do plants take in?,CO2\n"
                             "History,Who crossed the Rubicon?,Caesar\nScience,What is H2O?,Water\n");
       });
}

TEST_F(PowerCut, ABackupIsTheOldCopyOrTheNew) {
  cuts({nvqdb, recorder,
        [&](const std::string& d) {
          return std::vector<std::string>{nvqdb, "backup", d + "/Q.QDB", d + "/B.QDB"};
        },
        "B.QDB", ""},
       [&](const std::string& d) {
         crash::run({nvqdb, "create", d + "/Q.QDB"}, nullptr);
         crash::run({nvqdb, "import", d + "/Q.QDB", csv}, nullptr);
       });
}

}  // namespace
