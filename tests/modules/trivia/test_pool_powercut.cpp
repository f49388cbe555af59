// The kept pool under power cuts: a process saves a pool read afresh, then
// records a won question (a flushed commit), round after round, through the
// power-cut recorder (tests/crash/powercut_record.cpp). A pool's save waits
// for no flush; every state a power cut could leave (tests/crash/powercut.h)
// holds a sound file, every win marked before the cut, and either no pool or
// exactly one of the pools saved, at least the one saved before the last
// win marked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "modules/trivia/game_file.h"
#include "modules/trivia/pool_store.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/score_book.h"
#include "tests/crash/powercut.h"

namespace {

namespace fs = std::filesystem;
using trivia::QuestionPool;

constexpr int kRounds = 5;

// Round r's database: its questions all of category "R<r>", a few more
// than three pieces and more each round.
int32_t questions_of(int round) { return 3 * QuestionPool::kKeptChunk + 100 * round; }
std::string category_of(int round) {
  std::string name = "R";
  return name.append(std::to_string(round));
}

class RoundService : public trivia::QuestionService {
 public:
  explicit RoundService(int round) : round_(round) {}
  bool available() override { return true; }
  nv_trvnt_question question(int32_t qnum) override {
    nv_trvnt_question q{};
    if (qnum < 1 || qnum > questions_of(round_)) return q;
    q.qnum = qnum;
    std::snprintf(q.category, sizeof q.category, "%s", category_of(round_).c_str());
    return q;
  }

 private:
  int round_;
};

void touch(const std::string& path) { ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

// The child: runs only when the parent names the directory.
TEST(PoolPowerCut, ChildSavesPoolsBetweenWins) {
  const char* dir = std::getenv("NV_POOL_DIR");
  if (dir == nullptr) GTEST_SKIP() << "run by AnyPowerCutLeavesOneOfTheSavedPools";
  std::string error;
  std::unique_ptr<trivia::GameFile> file = trivia::GameFile::open(std::string(dir) + "/NV_TRGAM.DB", &error);
  ASSERT_TRUE(file) << error;
  trivia::ScoreBook book(file.get());
  for (int round = 0; round < kRounds; ++round) {
    RoundService service(round);
    QuestionPool pool(&service);
    ASSERT_TRUE(pool.step(1 << 20));
    // The save between two marks, which the parent looks between.
    touch(std::string(dir) + "/SAVING." + std::to_string(round));
    ASSERT_TRUE(trivia::save_changed(file.get(), &pool, pool.dirty().size()));
    touch(std::string(dir) + "/SAVED." + std::to_string(round));
    ASSERT_TRUE(book.record_win("Caller", "R", "2027-01", 1, 1));
    touch(std::string(dir) + "/WON." + std::to_string(round));
  }
}

int64_t single(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return -1;
  const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return v;
}

bool created(const powercut::Record& r, const std::string& prefix) {
  return r.kind == powercut::Kind::kCreate && r.path.rfind(prefix, 0) == 0;
}

TEST(PoolPowerCut, AnyPowerCutLeavesOneOfTheSavedPools) {
  char tmpl[] = "/tmp/nv_pool_cut_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = std::string(tmpl) + "/recorded", trace = std::string(tmpl) + "/trace";
  fs::create_directories(root);
  std::vector<powercut::Record> records;
  ASSERT_EQ(
      powercut::record_test_child(NV_BUILD_DIR "/lib/libnv_powercut.so", root, trace, {"NV_POOL_DIR=" + root},
                                  "PoolPowerCut.ChildSavesPoolsBetweenWins", &records),
      "");

  // No save flushed anything.
  int saves = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!created(records[i], "SAVING.")) continue;
    ++saves;
    bool wrote = false;
    for (size_t j = i + 1; j < records.size() && !created(records[j], "SAVED."); ++j) {
      EXPECT_NE(records[j].kind, powercut::Kind::kSync) << "a save flushed (record " << j << ")";
      wrote = wrote || records[j].kind == powercut::Kind::kWrite;
    }
    EXPECT_TRUE(wrote) << records[i].path;
  }
  EXPECT_EQ(saves, kRounds);

  const std::string state = std::string(tmpl) + "/cut";
  std::mt19937 rng(20270102);
  int pools_taken = 0;
  for (size_t cut = powercut::start_of(records); cut <= records.size(); ++cut) {
    int told = 0;  // rounds whose win was reported
    for (size_t i = 0; i < cut; ++i) told += created(records[i], "WON.") ? 1 : 0;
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
      std::string error;
      std::unique_ptr<trivia::GameFile> file = trivia::GameFile::open(path, &error);
      ASSERT_TRUE(file) << where << ": " << error;
      RoundService any(0);
      QuestionPool pool(&any);
      if (trivia::load_pool(file.get(), &pool)) {
        // One round's pool whole, never a mix of two.
        ASSERT_EQ(pool.names().size(), 2u) << where;
        const std::string& name = pool.names()[1];
        const int round = name.size() > 1 && name[0] == 'R' ? std::atoi(name.c_str() + 1) : -1;
        EXPECT_GE(round, told - 1) << where;
        EXPECT_LE(round, told) << where;
        EXPECT_EQ(pool.total(), questions_of(round)) << where;
        EXPECT_EQ(pool.size(name), questions_of(round)) << where;
        ++pools_taken;
      } else {
        EXPECT_EQ(told, 0) << where;
      }
      file.reset();
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      const int64_t right = single(db, "SELECT coalesce(sum(right), 0) FROM player");
      EXPECT_GE(right, told) << where;
      EXPECT_LE(right, told + 1) << where;
      sqlite3_stmt* s = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
      EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") << where;
      sqlite3_finalize(s);
      sqlite3_close(db);
    }
  }
  EXPECT_GT(pools_taken, kRounds);
  fs::remove_all(tmpl);
}

}  // namespace
