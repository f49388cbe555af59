// The game's SQLite file: opening, the tables, statements, transactions.
#include "modules/trivia/game_file.h"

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

GameFile::~GameFile() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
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
