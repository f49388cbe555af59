// The game's SQLite file: opening, the tables, statements, transactions.
#include "modules/trivia/game_file.h"

#include <string>

namespace trivia {

namespace {

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS player("
    "  name TEXT PRIMARY KEY COLLATE NOCASE, points INTEGER NOT NULL DEFAULT 0,"
    "  right INTEGER NOT NULL DEFAULT 0, best_streak INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS monthly("
    "  name TEXT COLLATE NOCASE, month TEXT, points INTEGER NOT NULL DEFAULT 0,"
    "  right INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(name, month));"
    "CREATE INDEX IF NOT EXISTS monthly_rank ON monthly(month, points DESC);"
    "CREATE TABLE IF NOT EXISTS player_category("
    "  name TEXT COLLATE NOCASE, category TEXT, right INTEGER NOT NULL DEFAULT 0,"
    "  PRIMARY KEY(name, category));"
    // The memory of asked questions (asked_memory.h); the table of an
    // older form of it, keyed by a hash of each question, is dropped.
    "DROP TABLE IF EXISTS asked;"
    "CREATE TABLE IF NOT EXISTS memory_scope("
    "  id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, asked INTEGER NOT NULL DEFAULT 0, recent BLOB);"
    "CREATE TABLE IF NOT EXISTS memory_chunk("
    "  scope INTEGER, chunk INTEGER, bits BLOB NOT NULL, PRIMARY KEY(scope, chunk)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS general_category(category TEXT PRIMARY KEY);"
    // The room's pool between runs (pool_store.h).
    "CREATE TABLE IF NOT EXISTS pool_state(one INTEGER PRIMARY KEY CHECK(one = 1), total INTEGER, known "
    "INTEGER);"
    "CREATE TABLE IF NOT EXISTS pool_category(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS pool_chunk(chunk INTEGER PRIMARY KEY, ids BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS suggestion("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT, author TEXT, category TEXT, question TEXT,"
    "  answer TEXT, state TEXT NOT NULL DEFAULT 'waiting', pack TEXT);";

}  // namespace

std::unique_ptr<GameFile> GameFile::open(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    *error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  char* message = nullptr;
  int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &message);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    *error = path + ": " + (message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<GameFile>(new GameFile(db));
}

// A checkpoint's state, on the host's thread but for what the work reads
// (path, set once) and writes (backfilled, read by the host's thread only
// after the job's done).
struct GameFile::Checkpoint {
  Background run = nullptr;
  std::string path;
  bool running = false;
  bool orphaned = false;  // the file was closed while running
  int64_t started = 0, here = 0;
  // The pages of the log the last checkpoint wrote back: the log's pages
  // after them wait for the next one. A log started again from its
  // beginning holds fewer pages than that.
  int backfilled = 0;
  // Checkpoints started since the last one that kCheckpointPages started
  // (it counts as the first); 0 when none is being chased.
  int chases = 0;
};

GameFile::~GameFile() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
  if (checkpoint_ == nullptr) return;
  if (checkpoint_->running) checkpoint_->orphaned = true;
  else delete checkpoint_;
}

void GameFile::checkpoint_in_background(Background run) {
  if (checkpoint_ == nullptr) {
    checkpoint_ = new Checkpoint;
    const char* path = sqlite3_db_filename(db_, "main");
    checkpoint_->path = path != nullptr ? path : "";
  }
  checkpoint_->run = run;
  // The hook takes the place of SQLite's own checkpoints after a commit (a
  // file without a name, in memory, keeps SQLite's).
  if (!checkpoint_->path.empty()) sqlite3_wal_hook(db_, &GameFile::after_commit, this);
}

int64_t GameFile::checkpoints_started() const { return checkpoint_ == nullptr ? 0 : checkpoint_->started; }
int64_t GameFile::checkpoints_here() const { return checkpoint_ == nullptr ? 0 : checkpoint_->here; }

int GameFile::after_commit(void* self, sqlite3* db, const char*, int pages) {
  Checkpoint* c = static_cast<GameFile*>(self)->checkpoint_;
  if (c->running) return SQLITE_OK;
  // Pages already written back are not counted again.
  if (pages < c->backfilled) c->backfilled = c->chases = 0;  // the log started again
  if (pages >= kLogPagesMost) {
    // Commits came faster than the checkpoints could take the log: what is
    // left of it is written back here, so that the next commit starts it
    // again.
    int log = 0, backfilled = 0;
    if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &backfilled) == SQLITE_OK)
      c->backfilled = backfilled;
    c->chases = 0;
    ++c->here;
    return SQLITE_OK;
  }
  if (pages - c->backfilled >= kCheckpointPages) c->chases = 0;
  else if (pages == c->backfilled || c->chases == 0 || c->chases > kCheckpointChases) return SQLITE_OK;
  ++c->chases;
  c->running = true;
  ++c->started;
  c->run(&GameFile::checkpoint_work, &GameFile::checkpoint_done, c);
  return SQLITE_OK;
}

// On the worker: a connection of its own for the one checkpoint. It is not
// the file's last (the game's stays open), so closing it leaves the log.
void GameFile::checkpoint_work(void* job) {
  Checkpoint* c = static_cast<Checkpoint*>(job);
  sqlite3* db = nullptr;
  int log = 0, backfilled = 0;
  if (sqlite3_open_v2(c->path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &backfilled) == SQLITE_OK)
    c->backfilled = backfilled;
  sqlite3_close(db);
}

void GameFile::checkpoint_done(void* job) {
  Checkpoint* c = static_cast<Checkpoint*>(job);
  c->running = false;
  if (c->orphaned) delete c;
}

sqlite3_stmt* GameFile::statement(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    return nullptr;
  statements_[sql] = stmt;
  return stmt;
}

bool GameFile::run(sqlite3_stmt* stmt) {
  if (stmt == nullptr) return false;
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// A commit in WAL mode with synchronous=NORMAL writes the log without
// flushing it; SQLite takes the level only outside a transaction.
bool GameFile::begin(bool flush) {
  if (!flush) {
    if (!run(statement("PRAGMA synchronous=NORMAL"))) return false;
    unflushed_ = true;
  }
  if (run(statement("BEGIN IMMEDIATE"))) return true;
  end_unflushed();
  return false;
}

bool GameFile::commit() {
  const bool ok = run(statement("COMMIT"));
  end_unflushed();
  return ok;
}

void GameFile::rollback() {
  if (!sqlite3_get_autocommit(db_)) run(statement("ROLLBACK"));
  end_unflushed();
}

void GameFile::end_unflushed() {
  if (unflushed_ && sqlite3_get_autocommit(db_)) unflushed_ = !run(statement("PRAGMA synchronous=FULL"));
}

std::string GameFile::last_error() const { return sqlite3_errmsg(db_); }

void bind(sqlite3_stmt* stmt, int i, const std::string& text) {
  sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void bind(sqlite3_stmt* stmt, int i, int64_t value) { sqlite3_bind_int64(stmt, i, value); }

}  // namespace trivia
