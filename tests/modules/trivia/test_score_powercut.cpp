// The room's score writes under power cuts: a process records won
// questions one after another, through the power-cut recorder
// (tests/crash/powercut_record.cpp), and marks each one it was told is
// stored; every state a power cut could leave (tests/crash/powercut.h)
// then holds every win marked before the cut, perhaps the one in play, and
// its tables agree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "modules/trivia/game_file.h"
#include "modules/trivia/score_book.h"
#include "tests/crash/powercut.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWins = 12;

int points_of(int64_t i) { return static_cast<int>(i % 7) + 1; }

int64_t single(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return -1;
  const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return v;
}

// The child: runs only when the parent names the directory.
TEST(ScorePowerCut, ChildRecordsWins) {
  const char* dir = std::getenv("NV_SCORE_DIR");
  if (dir == nullptr) GTEST_SKIP() << "run by AnyPowerCutKeepsEveryWinReported";
  std::string error;
  std::unique_ptr<trivia::GameFile> file = trivia::GameFile::open(std::string(dir) + "/NV_TRGAM.DB", &error);
  ASSERT_TRUE(file) << error;
  trivia::ScoreBook book(file.get());
  for (int64_t i = 0; i < kWins; ++i) {
    ASSERT_TRUE(book.record_win("Caller" + std::to_string(i % 3), "CATEGORY" + std::to_string(i % 4),
                                "2027-01", points_of(i), static_cast<int>(i % 5) + 1));
    // The caller is told: a mark in the trace.
    ::close(::open((std::string(dir) + "/WON." + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
  }
}

TEST(ScorePowerCut, AnyPowerCutKeepsEveryWinReported) {
  char tmpl[] = "/tmp/nv_score_cut_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = std::string(tmpl) + "/recorded", trace = std::string(tmpl) + "/trace";
  fs::create_directories(root);
  std::vector<powercut::Record> records;
  ASSERT_EQ(powercut::record_test_child(NV_BUILD_DIR "/lib/libnv_powercut.so", root, trace,
                                        {"NV_SCORE_DIR=" + root}, "ScorePowerCut.ChildRecordsWins", &records),
            "");
  const std::string state = std::string(tmpl) + "/cut";
  std::mt19937 rng(20270102);
  int cuts = 0;
  for (size_t cut = powercut::start_of(records); cut <= records.size(); ++cut) {
    int64_t told = 0;
    for (size_t i = 0; i < cut; ++i)
      if (records[i].kind == powercut::Kind::kCreate && records[i].path.rfind("WON.", 0) == 0) ++told;
    for (powercut::Disk disk :
         {powercut::Disk::kFlushedOnly, powercut::Disk::kNamesNotData, powercut::Disk::kRandom}) {
      const std::string where =
          "cut before record " + std::to_string(cut) + ", disk " + std::to_string(static_cast<int>(disk));
      ASSERT_TRUE(powercut::materialise(state, records, powercut::crash_state(records, cut, &rng, disk)));
      const std::string path = state + "/NV_TRGAM.DB";
      if (!fs::exists(path)) {
        EXPECT_EQ(told, 0) << where;
        continue;
      }
      // The room opens the file again (and makes its tables when missing).
      std::string error;
      EXPECT_TRUE(trivia::GameFile::open(path, &error)) << where << ": " << error;
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      const int64_t right = single(db, "SELECT coalesce(sum(right), 0) FROM player");
      EXPECT_GE(right, told) << where;
      EXPECT_LE(right, told + 1) << where;
      int64_t points = 0;
      for (int64_t i = 0; i < right; ++i) points += points_of(i);
      EXPECT_EQ(single(db, "SELECT coalesce(sum(points), 0) FROM player"), points) << where;
      EXPECT_EQ(single(db, "SELECT coalesce(sum(points), 0) FROM monthly"), points) << where;
      EXPECT_EQ(single(db, "SELECT coalesce(sum(right), 0) FROM player_category"), right) << where;
      sqlite3_stmt* s = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
      EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") << where;
      sqlite3_finalize(s);
      sqlite3_close(db);
      ++cuts;
    }
  }
  EXPECT_GT(cuts, 3 * kWins);
  fs::remove_all(tmpl);
}

}  // namespace
