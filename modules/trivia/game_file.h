// The game's own SQLite file in the host directory (NV_TRGAM.DB): the
// scores, the memory of asked questions and the callers' suggestions.
//
// Every write runs in a transaction and the file is kept with
// synchronous=FULL in WAL mode, so a committed write survives a killed host
// and a write in progress is lost whole. The tables are made when missing.
//
// The log is written back into the file (a checkpoint) by SQLite in the
// commit that passes 1000 pages of it, on the committing thread, which
// waits for the disk meanwhile; given a way to run work in the background
// (checkpoint_in_background), the file does it there instead.
#ifndef NV_MODULES_TRIVIA_GAME_FILE_H_
#define NV_MODULES_TRIVIA_GAME_FILE_H_

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

namespace trivia {

class GameFile {
 public:
  // Opens (or makes) the file at a host path. Null with *error set when it
  // cannot be opened or is not the game's file.
  static std::unique_ptr<GameFile> open(const std::string& path, std::string* error);
  ~GameFile();
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;

  // A prepared statement, kept for the life of the file; reset and with
  // its bindings cleared. Null when the text does not prepare.
  sqlite3_stmt* statement(const char* sql);
  // Runs a statement that returns no rows; false on failure.
  bool run(sqlite3_stmt* stmt);

  // A write transaction. The commit of one begun with flush=false returns
  // without waiting for the disk: a power cut soon after may lose that
  // commit, whole (the file stays sound, and every commit before it stays),
  // and the next flushed commit takes it to the disk with its own. For what
  // can be made again, as the kept pool.
  bool begin(bool flush = true);
  bool commit();
  void rollback();
  // The last failure of the file, for logs.
  std::string last_error() const;

  // A way to run work on another thread and then done(arg) back on this
  // one, as the host's nv_rtbackground (host/background.h).
  using Background = void (*)(void (*work)(void*), void (*done)(void*), void* arg);
  // The log pages after which a checkpoint is started, and the ones
  // started at once after it while it left pages.
  static constexpr int kCheckpointPages = 1000;
  static constexpr int kCheckpointChases = 4;
  // From now on the commit that leaves kCheckpointPages or more in the log
  // not yet written back starts a checkpoint through run, one at a time,
  // instead of making one itself: the checkpoint writes the log back and
  // flushes the file on a connection of its own, while commits go on here.
  // What they add to the log meanwhile is taken by the checkpoints that the
  // next commits start at once, kCheckpointChases at most; then it waits
  // for kCheckpointPages more. The first commit after a checkpoint that
  // took the whole log writes the log from its beginning again (a log that
  // only grows makes every commit's flush slower). While commits come
  // faster than that, the log grows up to kLogPagesMost pages; then the
  // next commit while no checkpoint runs writes back what is left of it
  // itself (mostly less than kCheckpointPages), and the log starts again.
  // A file closed during a checkpoint is let go of by its done.
  static constexpr int kLogPagesMost = 4 * kCheckpointPages;
  void checkpoint_in_background(Background run);
  // The checkpoints started in the background so far, and made by a commit.
  int64_t checkpoints_started() const;
  int64_t checkpoints_here() const;

 private:
  struct Checkpoint;
  explicit GameFile(sqlite3* db) : db_(db) {}
  // Back to flushed commits once a transaction begun without ends.
  void end_unflushed();
  static int after_commit(void* self, sqlite3* db, const char* name, int pages);
  static void checkpoint_work(void* job);
  static void checkpoint_done(void* job);
  sqlite3* db_;
  bool unflushed_ = false;
  std::map<const char*, sqlite3_stmt*> statements_;
  Checkpoint* checkpoint_ = nullptr;  // in the background only
};

// Binds a text or a number to parameter i (from 1).
void bind(sqlite3_stmt* stmt, int i, const std::string& text);
void bind(sqlite3_stmt* stmt, int i, int64_t value);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_GAME_FILE_H_
