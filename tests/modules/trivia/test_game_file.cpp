// The game's file writing its log back in the background: the commit that
// passes the checkpoint's pages starts one job and makes no checkpoint
// itself, the job (on a thread of its own here) writes the log back while
// the file stays open, a checkpoint that could not take the whole log is
// chased a few times and then waits, and a file closed before its job ran
// is let go of by the job (the sanitizers see a use after the file or a
// leak).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "modules/trivia/game_file.h"

namespace {

namespace fs = std::filesystem;
using trivia::GameFile;

// Jobs wait here until the test runs them: work on a thread, done here.
struct Job {
  void (*work)(void*);
  void (*done)(void*);
  void* arg;
};
std::deque<Job> jobs;
void queue_job(void (*work)(void*), void (*done)(void*), void* arg) { jobs.push_back({work, done, arg}); }
void run_jobs() {
  while (!jobs.empty()) {
    const Job job = jobs.front();
    jobs.pop_front();
    std::thread(job.work, job.arg).join();
    job.done(job.arg);
  }
}

class BackgroundCheckpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nv_trgam_checkpoint_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/NV_TRGAM.DB";
    std::string error;
    file_ = GameFile::open(path_, &error);
    ASSERT_TRUE(file_) << error;
    file_->checkpoint_in_background(&queue_job);
    ASSERT_TRUE(file_->run(file_->statement("CREATE TABLE filler(n INTEGER PRIMARY KEY, b BLOB)")));
  }
  void TearDown() override {
    jobs.clear();
    file_.reset();
    fs::remove_all(dir_);
  }
  // Rows from..to-1 of a page each, ten a commit.
  void fill(int from, int to) {
    for (int n = from; n < to; n += 10) {
      ASSERT_TRUE(file_->begin());
      for (int i = n; i < n + 10 && i < to; ++i) {
        sqlite3_stmt* s = file_->statement("INSERT INTO filler(n, b) VALUES(?1, zeroblob(3000))");
        ASSERT_NE(s, nullptr);
        trivia::bind(s, 1, int64_t{i});
        ASSERT_TRUE(file_->run(s)) << i;
      }
      ASSERT_TRUE(file_->commit());
    }
  }
  int64_t rows() {
    sqlite3_stmt* s = file_->statement("SELECT count(*) FROM filler");
    const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return n;
  }
  uintmax_t size(const std::string& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
  }
  std::string dir_, path_;
  std::unique_ptr<GameFile> file_;
};

TEST_F(BackgroundCheckpoint, TheCommitStartsOneJobAndTheJobWritesTheLogBack) {
  // A row is a page of the log: the log passes the checkpoint's pages
  // before the end.
  const int first = GameFile::kCheckpointPages * 3 / 2;
  fill(0, first);
  EXPECT_EQ(file_->checkpoints_started(), 1);
  EXPECT_EQ(jobs.size(), 1u);
  // No commit wrote the log back: the file holds its tables only.
  EXPECT_LT(size(path_), 64u * 1024);
  EXPECT_GT(size(path_ + "-wal"), uintmax_t{GameFile::kCheckpointPages} * 4096);

  run_jobs();
  EXPECT_GT(size(path_), uintmax_t(first) * 3000);
  EXPECT_EQ(rows(), first);
  // The log starts again from its beginning: the next job comes after as
  // many pages again, not at the next commit.
  const uintmax_t log = size(path_ + "-wal");
  fill(first, first + 100);
  EXPECT_EQ(file_->checkpoints_started(), 1);
  EXPECT_EQ(size(path_ + "-wal"), log);
  fill(first + 100, 2 * first);
  EXPECT_EQ(file_->checkpoints_started(), 2);
  run_jobs();
  EXPECT_EQ(rows(), 2 * first);
}

TEST_F(BackgroundCheckpoint, ACheckpointThatLeftPagesIsChasedAFewTimesThenWaitsForAsManyAgain) {
  const int first = GameFile::kCheckpointPages * 3 / 2;
  fill(0, first);
  ASSERT_EQ(file_->checkpoints_started(), 1);
  // A reader holds the log as it stands: no checkpoint writes back what
  // comes after.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM filler;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  int n = first;
  fill(n, n + 10);
  n += 10;
  run_jobs();
  // Each commit after a checkpoint that left pages starts the next.
  for (int chase = 1; chase <= GameFile::kCheckpointChases; ++chase) {
    fill(n, n + 10);
    n += 10;
    EXPECT_EQ(file_->checkpoints_started(), 1 + chase);
    run_jobs();
  }
  // Then none until as many pages as start one are left again.
  const int before = n;
  for (; n < before + GameFile::kCheckpointPages * 3 / 4; n += 10) fill(n, n + 10);
  EXPECT_EQ(file_->checkpoints_started(), 1 + GameFile::kCheckpointChases);
  fill(n, before + GameFile::kCheckpointPages * 3 / 2);
  n = before + GameFile::kCheckpointPages * 3 / 2;
  EXPECT_EQ(file_->checkpoints_started(), 2 + GameFile::kCheckpointChases);
  // With the reader gone the log is taken whole and starts again.
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  run_jobs();
  const uintmax_t log = size(path_ + "-wal");
  fill(n, n + 10);
  EXPECT_EQ(size(path_ + "-wal"), log);
  EXPECT_EQ(rows(), n + 10);
}

TEST_F(BackgroundCheckpoint, ALogThatDoesNotStartAgainIsTakenByTheCommitThatPassesItsMost) {
  const int first = GameFile::kCheckpointPages * 3 / 2;
  fill(0, first);
  // A reader holds the log: the checkpoints write back none after it, and
  // it does not start again.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM filler;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  int n = first;
  for (; file_->checkpoints_here() == 0 && n < 3 * GameFile::kLogPagesMost; n += 10) {
    run_jobs();
    fill(n, n + 10);
  }
  ASSERT_EQ(file_->checkpoints_here(), 1);
  // The first commit past the most did it.
  EXPECT_GE(size(path_ + "-wal"), uintmax_t{GameFile::kLogPagesMost} * 4096);
  EXPECT_LT(size(path_ + "-wal"), uintmax_t{GameFile::kLogPagesMost + 20} * (4096 + 24));
  // With the reader gone the next commit takes the log whole, no job
  // started, and the one after starts it again.
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  run_jobs();
  const int64_t started = file_->checkpoints_started();
  fill(n, n + 10);
  EXPECT_EQ(file_->checkpoints_here(), 2);
  EXPECT_EQ(file_->checkpoints_started(), started);
  const uintmax_t log = size(path_ + "-wal");
  fill(n + 10, n + 20);
  EXPECT_EQ(size(path_ + "-wal"), log);
  EXPECT_EQ(rows(), n + 20);
}

TEST_F(BackgroundCheckpoint, AFileClosedBeforeItsJobRanIsLetGoByTheJob) {
  fill(0, 2 * GameFile::kCheckpointPages);
  ASSERT_EQ(jobs.size(), 1u);
  // Closed, the file wrote its log back itself; its job still runs (on
  // what it was given, not on the file that is gone) and ends.
  file_.reset();
  run_jobs();
  EXPECT_FALSE(fs::exists(path_ + "-wal"));
  std::string error;
  file_ = GameFile::open(path_, &error);
  ASSERT_TRUE(file_) << error;
  EXPECT_EQ(rows(), 2 * GameFile::kCheckpointPages);
}

}  // namespace
