// The game's own SQLite file in the host directory (NV_TRGAM.DB): the
// scores, the memory of asked questions and the callers' suggestions.
//
// Every write runs in a transaction and the file is kept with
// synchronous=FULL in WAL mode, so a committed write survives a killed host
// and a write in progress is lost whole. The tables are made when missing.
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

 private:
  explicit GameFile(sqlite3* db) : db_(db) {}
  // Back to flushed commits once a transaction begun without ends.
  void end_unflushed();
  sqlite3* db_;
  bool unflushed_ = false;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// Binds a text or a number to parameter i (from 1).
void bind(sqlite3_stmt* stmt, int i, const std::string& text);
void bind(sqlite3_stmt* stmt, int i, int64_t value);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_GAME_FILE_H_
