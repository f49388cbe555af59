// The room's scores when the host is killed: a process records won
// questions one after another and is killed with SIGKILL in the middle of
// its writes; the file then holds exactly the questions whose writes had
// finished, perhaps with the one in play, and every table agrees. The same
// for the memory of asked questions: its kept count agrees with its chunks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "modules/trivia/asked_chunk.h"
#include "modules/trivia/asked_memory.h"
#include "modules/trivia/game_file.h"
#include "modules/trivia/leader_board.h"
#include "modules/trivia/score_book.h"

namespace {

namespace fs = std::filesystem;
using trivia::GameFile;
using trivia::ScoreBook;

// The points of the i-th won question (from 0).
int points_of(int64_t i) { return static_cast<int>(i % 7) + 1; }

// In the child: records won questions from number first on, forever, and
// writes one byte to the pipe after each commit.
[[noreturn]] void record_forever(const std::string& path, int64_t first, int out) {
  std::string error;
  std::unique_ptr<GameFile> file = GameFile::open(path, &error);
  if (!file) _exit(2);
  ScoreBook book(file.get());
  for (int64_t i = first;; ++i) {
    std::string player = "Caller" + std::to_string(i % 3);
    std::string category = "CATEGORY" + std::to_string(i % 4);
    if (!book.record_win(player, category, "2026-12", points_of(i), static_cast<int>(i % 5) + 1)) _exit(3);
    char one = 1;
    if (write(out, &one, 1) != 1) _exit(4);
  }
}

int64_t single(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sql;
  int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return v;
}

// Runs writer(path, first, pipe) in a child that reports each commit with a
// byte on the pipe, kills it once at least `at` commits were reported, and
// gives the number reported in all (those written before the kill too).
void kill_after(void (*writer)(const std::string&, int64_t, int), const std::string& path, int64_t first,
                int64_t at, int64_t* reported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    writer(path, first, fds[1]);
    _exit(0);
  }
  close(fds[1]);
  *reported = 0;
  char buf[64];
  while (*reported < at) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    ASSERT_GT(n, 0) << "the writer stopped";
    *reported += n;
  }
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) *reported += n;
  close(fds[0]);
}

TEST(ScoreCrash, AKilledWriterLosesAtMostTheQuestionInPlay) {
  char tmpl[] = "/tmp/nv_trgam_crash_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/NV_TRGAM.DB";
  int64_t kept = 0;  // won questions in the file after the last kill
  for (int round = 0; round < 6; ++round) {
    // Let it commit a number of questions that differs each round, then
    // kill it while it writes the next ones.
    int64_t reported = 0;
    ASSERT_NO_FATAL_FAILURE(kill_after(record_forever, path, kept, 20 + round * 7, &reported));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const int64_t right = single(db, "SELECT coalesce(sum(right), 0) FROM player");
    // Every reported commit is there; the write in play may be there too.
    EXPECT_GE(right, kept + reported) << "round " << round;
    EXPECT_LE(right, kept + reported + 1) << "round " << round;
    // The questions kept are the first ones, whole: every table agrees.
    int64_t points = 0;
    for (int64_t i = 0; i < right; ++i) points += points_of(i);
    EXPECT_EQ(single(db, "SELECT sum(points) FROM player"), points);
    EXPECT_EQ(single(db, "SELECT sum(points) FROM monthly"), points);
    EXPECT_EQ(single(db, "SELECT sum(right) FROM monthly"), right);
    EXPECT_EQ(single(db, "SELECT sum(right) FROM player_category"), right);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    sqlite3_close(db);
    kept = right;
  }
  fs::remove_all(tmpl);
}

// The i-th question a killed room remembers: spread over many chunks, the
// first ones again after every 97 (counted once).
int32_t asked_of(int64_t i) { return static_cast<int32_t>((i % 97 == 96 ? i / 97 : i) * 613 % 200003 + 1); }

// In the child: remembers questions from number first on, forever, in
// GENERAL and a category, writing one byte to the pipe after each commit.
[[noreturn]] void remember_forever(const std::string& path, int64_t first, int out) {
  std::string error;
  std::unique_ptr<GameFile> file = GameFile::open(path, &error);
  if (!file) _exit(2);
  trivia::AskedMemory memory(file.get());
  for (int64_t i = first;; ++i) {
    if (!memory.remember({"GENERAL", "SCIENCE"}, asked_of(i))) _exit(3);
    char one = 1;
    if (write(out, &one, 1) != 1) _exit(4);
  }
}

// The questions a scope's chunks hold, counted from the chunks themselves.
int64_t numbers_in_chunks(sqlite3* db, const char* scope) {
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db,
                               "SELECT bits FROM memory_chunk WHERE scope = "
                               "(SELECT id FROM memory_scope WHERE name = ?1)",
                               -1, &s, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(s, 1, scope, -1, SQLITE_STATIC);
  int64_t n = 0;
  while (sqlite3_step(s) == SQLITE_ROW)
    n += static_cast<int64_t>(trivia::chunk_count(
        std::string(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0))));
  sqlite3_finalize(s);
  return n;
}

TEST(ScoreCrash, AKilledDrawLeavesTheMemoryAndItsCountAgreeing) {
  char tmpl[] = "/tmp/nv_trgam_memcrash_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/NV_TRGAM.DB";
  int64_t kept = 0;  // questions remembered after the last kill
  for (int round = 0; round < 4; ++round) {
    int64_t reported = 0;
    ASSERT_NO_FATAL_FAILURE(kill_after(remember_forever, path, kept, 30 + round * 11, &reported));

    std::string error;
    std::unique_ptr<GameFile> file = GameFile::open(path, &error);
    ASSERT_TRUE(file) << error;
    trivia::AskedMemory memory(file.get());
    // The remembered ones are the first ones: the last reported is there,
    // the one after it may be (its commit may have finished unreported).
    int64_t done = kept + reported;
    const std::vector<int32_t> last = memory.recent("GENERAL");
    ASSERT_FALSE(last.empty());
    if (last.back() == asked_of(done)) ++done;
    std::set<int32_t> distinct;
    for (int64_t i = 0; i < done; ++i) distinct.insert(asked_of(i));
    for (const char* scope : {"GENERAL", "SCIENCE"}) {
      EXPECT_EQ(memory.count(scope), static_cast<int64_t>(distinct.size())) << scope << " round " << round;
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(numbers_in_chunks(db, scope), static_cast<int64_t>(distinct.size())) << scope;
      sqlite3_close(db);
    }
    EXPECT_TRUE(memory.asked("GENERAL", asked_of(done - 1)));
    EXPECT_EQ(last.back(), asked_of(done - 1));
    kept = done;
  }
  fs::remove_all(tmpl);
}

TEST(ScoreBookFile, KeepsTheWritesDurable) {
  char tmpl[] = "/tmp/nv_trgam_file_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string error;
  std::unique_ptr<GameFile> file = GameFile::open(std::string(tmpl) + "/NV_TRGAM.DB", &error);
  ASSERT_TRUE(file) << error;
  sqlite3_stmt* s = file->statement("PRAGMA synchronous");
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 2);  // FULL
  sqlite3_reset(s);
  s = file->statement("PRAGMA journal_mode");
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_reset(s);
  file.reset();

  // A file that is not the game's is refused with a reason.
  const std::string bad = std::string(tmpl) + "/BAD.DB";
  FILE* f = std::fopen(bad.c_str(), "wb");
  std::fputs("this is not a database, just some text that is long enough to be read as a header......", f);
  std::fclose(f);
  EXPECT_FALSE(GameFile::open(bad, &error));
  EXPECT_NE(error.find("BAD.DB"), std::string::npos) << error;
  fs::remove_all(tmpl);
}

TEST(ScoreBookFile, TopTenAndTheMonth) {
  char tmpl[] = "/tmp/nv_trgam_top_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string error;
  std::unique_ptr<GameFile> file = GameFile::open(std::string(tmpl) + "/NV_TRGAM.DB", &error);
  ASSERT_TRUE(file) << error;
  ScoreBook book(file.get());
  for (int i = 0; i < 12; ++i)
    for (int w = 0; w <= i; ++w)
      ASSERT_TRUE(
          book.record_win(std::string("P").append(std::to_string(i)), "SCIENCE", "2026-11", 1, w + 1));
  ASSERT_TRUE(book.record_win("p0", "HISTORY", "2026-12", 100, 1));  // names in any case are one player
  std::vector<trivia::Ranked> all = book.top_ten("");
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all[0].name, "P0");
  EXPECT_EQ(all[0].points, 101);
  EXPECT_EQ(all[1].name, "P11");
  EXPECT_EQ(all[9].name, "P3");
  std::vector<trivia::Ranked> december = book.top_ten("2026-12");
  ASSERT_EQ(december.size(), 1u);
  EXPECT_EQ(december[0].points, 100);
  trivia::PlayerScore p11 = book.score("P11", "2026-11");
  EXPECT_EQ(p11.right, 12);
  EXPECT_EQ(p11.best_streak, 12);
  EXPECT_EQ(p11.month_points, 12);
  auto cats = book.categories("P0");
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[0].second + cats[1].second, 2);
  fs::remove_all(tmpl);
}

// Boards rank by the sum of their players' points; callers of the host
// itself (no "@") are no board, and a tag in any letter case is one board.
TEST(ScoreBookFile, BoardsRankByTheirPlayersPoints) {
  char tmpl[] = "/tmp/nv_trgam_boards_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string error;
  std::unique_ptr<GameFile> file = GameFile::open(std::string(tmpl) + "/NV_TRGAM.DB", &error);
  ASSERT_TRUE(file) << error;
  ScoreBook book(file.get());
  struct Win {
    const char* player;
    const char* month;
    int points;
  };
  const Win wins[] = {
      {"Ann@ALPHA", "2026-11", 30}, {"Bob@ALPHA", "2026-12", 5}, {"Bob@alpha", "2026-12", 5},
      {"Cy@BETA", "2026-12", 20},   {"Sysop", "2026-12", 500},   {"Dee@BETA", "2026-11", 1},
  };
  for (const Win& w : wins) ASSERT_TRUE(book.record_win(w.player, "SCIENCE", w.month, w.points, 1));
  std::vector<trivia::Ranked> all = book.top_boards("");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "ALPHA");
  EXPECT_EQ(all[0].points, 40);
  EXPECT_EQ(all[0].right, 3);
  EXPECT_EQ(all[1].name, "BETA");
  EXPECT_EQ(all[1].points, 21);
  std::vector<trivia::Ranked> december = book.top_boards("2026-12");
  ASSERT_EQ(december.size(), 2u);
  EXPECT_EQ(december[0].name, "BETA");
  EXPECT_EQ(december[0].points, 20);
  EXPECT_EQ(december[1].name, "ALPHA");
  EXPECT_EQ(december[1].points, 10);
  fs::remove_all(tmpl);
}

// The leaderboards' file: last month's winners are December's in January.
TEST(ScoreBookFile, TheLeaderboardsNameLastMonthsWinners) {
  EXPECT_EQ(trivia::month_before("2027-01"), "2026-12");
  EXPECT_EQ(trivia::month_before("2027-10"), "2027-09");
  char tmpl[] = "/tmp/nv_trgam_leaders_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string error;
  std::unique_ptr<GameFile> file = GameFile::open(std::string(tmpl) + "/NV_TRGAM.DB", &error);
  ASSERT_TRUE(file) << error;
  ScoreBook book(file.get());
  ASSERT_TRUE(book.record_win("Old", "SCIENCE", "2026-12", 5, 1));
  ASSERT_TRUE(book.record_win("New@ALPHA", "SCIENCE", "2027-01", 3, 1));
  nlohmann::json j = nlohmann::json::parse(trivia::leaderboard_json(&book, "2027-01"));
  ASSERT_EQ(j["last_month_top"].size(), 1u);
  EXPECT_EQ(j["last_month_top"][0]["name"], "Old");
  ASSERT_EQ(j["this_month"].size(), 1u);
  EXPECT_EQ(j["this_month"][0]["name"], "New@ALPHA");
  EXPECT_EQ(j["all_time"].size(), 2u);
  ASSERT_EQ(j["boards_this_month"].size(), 1u);
  EXPECT_EQ(j["boards_this_month"][0]["tag"], "ALPHA");
  fs::remove_all(tmpl);
}

}  // namespace
