// The sysop's accept: every suggestion goes into exactly one pack, whatever
// numbers are typed and wherever the host is stopped. A stop is a kill by
// the crash library (tests/crash/crashpoint.cpp) right after the n-th flush
// to disk, for every flush that accepting makes; the room then opens again
// on what was left and the sysop accepts once more what still waits.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/crash/powercut.h"
#include "tests/modules/trivia/room_fixture.h"
#include "tests/tools/test_import_util.h"

namespace roomtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const char* kQuestions[] = {"Which planet has the most known moons?", "Which planet spins on its side?"};

class AcceptTest : public RoomTest {
 protected:
  // A caller suggests the two questions (numbers 1 and 2).
  void suggest_both() {
    const int caller = enter();
    for (const char* q : kQuestions) {
      host->type(caller, "suggest");
      host->type(caller, "empty");
      host->type(caller, q);
      host->type(caller, "Saturn");
    }
    ASSERT_THAT(out(caller), HasSubstr("Suggestion 2 waits for the sysop."));
  }
  // The questions of every pack in the host directory, with how often
  // each is there; "<damaged NAME>" for a pack that cannot be listed.
  std::map<std::string, int> packed() {
    std::map<std::string, int> out;
    for (const auto& e : fs::directory_iterator(host->dir())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("SG", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".QDB") continue;
      nvtest::Run r = nvtest::nvqdb(scratch.path(), {"list", e.path().string(), "--json"});
      if (r.code != 0) {
        ++out["<damaged " + name + ">"];
        continue;
      }
      const nlohmann::json listed = nlohmann::json::parse(r.out);
      for (const auto& q : listed["questions"]) ++out[q["text"].get<std::string>()];
    }
    return out;
  }
  std::map<std::string, int> each_once() { return {{kQuestions[0], 1}, {kQuestions[1], 1}}; }

  nvtest::TempDir scratch;
};

TEST_F(AcceptTest, ANumberGivenTwiceGoesIntoThePackOnce) {
  suggest_both();
  const int sysop = enter(true);
  host->type(sysop, "accept 1 1 2 1");
  EXPECT_THAT(out(sysop), HasSubstr("Suggestion 1, 2 accepted into SG000001.QDB"));
  EXPECT_EQ(packed(), each_once());
  host->type(sysop, "accept 2");
  EXPECT_THAT(out(sysop), HasSubstr("There is no waiting suggestion 2."));
  EXPECT_EQ(packed(), each_once());
}

TEST_F(AcceptTest, APackNeverOverwritesAFileOfTheSameName) {
  host->write_file("SG000001.QDB", "the sysop's own file");
  suggest_both();
  const int sysop = enter(true);
  host->type(sysop, "accept 1");
  EXPECT_THAT(out(sysop), HasSubstr("Suggestion 1 accepted into SG000002.QDB"));
  EXPECT_EQ(host->read_file("SG000001.QDB"), "the sysop's own file");
}

// The child of the kill and power-cut trials: runs only when the parent
// names its file, into which it writes its host directory and the flushes
// made before accepting. For the power cuts it marks the start of the
// accept (after a sync of all before) and the moment the sysop is told.
TEST_F(AcceptTest, ChildOfTheTrials) {
  const char* trial = std::getenv("NV_ACCEPT_TRIAL");
  if (trial == nullptr) GTEST_SKIP() << "run by the kill and power-cut trials";
  suggest_both();
  const int sysop = enter(true);
  long flushes = 0;
  if (const char* count = std::getenv("NV_CRASH_COUNT")) std::ifstream(count) >> flushes;
  std::ofstream(trial) << host->dir() << "\n" << flushes << "\n";
  const bool marks = std::getenv("NV_ACCEPT_MARKS") != nullptr;
  if (marks) {
    sync();
    host->write_file("ACCEPTING", "");
  }
  host->type(sysop, "accept 1 2");
  if (marks && out(sysop).find("accepted into") != std::string::npos) host->write_file("ACCEPTED", "");
}

TEST_F(AcceptTest, AKilledAcceptanceIsFinishedOnce) {
  const std::string trial = scratch.path() + "/trial", count = scratch.path() + "/count";
  auto child = [&](long at, std::string* dir, long* before) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (const std::string& e :
           std::vector<std::string>{"LD_PRELOAD=" NV_BUILD_DIR "/lib/libnv_crashpoint.so",
                                    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
                                    "NV_CRASH_AFTER_SYNC=" + std::to_string(at), "NV_CRASH_COUNT=" + count,
                                    "NV_ACCEPT_TRIAL=" + trial})
        putenv(strdup(e.c_str()));
      freopen("/dev/null", "w", stdout);
      execl("/proc/self/exe", "test_accept", "--gtest_filter=AcceptTest.ChildOfTheTrials", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(trial);
    std::getline(in, *dir);
    in >> *before;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  };
  std::string dir;
  long before = 0;
  ASSERT_EQ(child(0, &dir, &before), 0);
  long total = 0;
  std::ifstream(count) >> total;
  ASSERT_GT(total, before);
  stop();
  for (long k = before + 1; k <= total; ++k) {
    ASSERT_EQ(child(k, &dir, &before), -SIGKILL) << k;
    // The room opens again on what the killed host left.
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("NV_TRGAM.DB", 0) == 0 || name.find("SG") != std::string::npos)
        fs::copy_file(e.path(), fs::path(host->dir()) / name, fs::copy_options::overwrite_existing);
    }
    fs::remove_all(dir);
    start();
    const int sysop = enter(true);
    host->type(sysop, "accept 1 2");
    EXPECT_EQ(packed(), each_once()) << "killed after flush " << k << ": " << out(sysop);
    host->type(sysop, "review");
    EXPECT_THAT(out(sysop), HasSubstr("No suggestions are waiting.")) << k;
    stop();
    for (const auto& e : fs::directory_iterator(host->dir())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".part"), std::string::npos) << name << " left after flush " << k;
      if (name.rfind("NV_TRGAM.DB", 0) == 0 || name.find("SG") != std::string::npos) fs::remove(e.path());
    }
  }
}

// The same under power cuts: the child's accept recorded once
// (tests/crash/powercut_record.cpp), then cut at eight places from its
// start to a little after the sysop was told, each with the two harshest
// disks (tests/crash/powercut.h). A cut after the sysop was told must leave
// both questions packed; an earlier one lets the sysop accept again.
TEST_F(AcceptTest, APowerCutLeavesEachSuggestionInOnePack) {
  const std::string root = scratch.path() + "/recorded", trace = scratch.path() + "/trace";
  const std::string trial = scratch.path() + "/trial";
  fs::create_directories(root);
  std::vector<powercut::Record> records;
  ASSERT_EQ(powercut::record_test_child(NV_BUILD_DIR "/lib/libnv_powercut.so", root, trace,
                                        {"TMPDIR=" + root, "NV_ACCEPT_TRIAL=" + trial, "NV_ACCEPT_MARKS=1"},
                                        "AcceptTest.ChildOfTheTrials", &records),
            "");
  std::string dir;
  std::getline(std::ifstream(trial), dir);
  const std::string prefix = fs::path(dir).filename().string() + "/";
  // From the start of the accept to the first removal after the sysop was
  // told (the test host clearing its directory).
  size_t accepting = 0, told = 0, last = records.size();
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind == powercut::Kind::kCreate && records[i].path == prefix + "ACCEPTING")
      accepting = i + 1;
    if (records[i].kind == powercut::Kind::kCreate && records[i].path == prefix + "ACCEPTED") told = i + 1;
    if (told && records[i].kind == powercut::Kind::kUnlink) {
      last = i;
      break;
    }
  }
  ASSERT_GT(accepting, 0u);
  ASSERT_GT(told, accepting);
  stop();
  for (size_t n = 0; n < 8; ++n) {
    const size_t cut = accepting + n * (last - accepting) / 7;
    for (powercut::Disk disk : {powercut::Disk::kFlushedOnly, powercut::Disk::kNamesNotData}) {
      const std::string where = "cut before record " + std::to_string(cut) + " of " + std::to_string(last) +
                                ", disk " + std::to_string(static_cast<int>(disk));
      for (const auto& [path, bytes] : powercut::crash_state(records, cut, nullptr, disk)) {
        const std::string name = path.substr(prefix.size());
        if (path.rfind(prefix, 0) == 0 &&
            (name.rfind("NV_TRGAM.DB", 0) == 0 || name.find("SG") != std::string::npos))
          host->write_file(name, bytes);
      }
      start();
      const int sysop = enter(true);
      if (cut <= told) host->type(sysop, "accept 1 2");
      EXPECT_EQ(packed(), each_once()) << where << ": " << out(sysop);
      host->type(sysop, "review");
      EXPECT_THAT(out(sysop), HasSubstr("No suggestions are waiting.")) << where;
      stop();
      for (const auto& e : fs::directory_iterator(host->dir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("NV_TRGAM.DB", 0) == 0 || name.find("SG") != std::string::npos) fs::remove(e.path());
      }
    }
  }
}

}  // namespace
}  // namespace roomtest
