// One open data file on SQLite (runtime/dfa_file.h): the connection, its
// failures, its statements and the read brackets.
#include "runtime/dfa_file.h"

#include <sqlite3.h>

#include "runtime/dfa_column.h"

namespace {

// Extended SQLite codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff gives 11, SQLITE_CORRUPT.
bool primary_corrupt(int rc) {
  int p = rc & 0xff;
  return p == SQLITE_CORRUPT || p == SQLITE_NOTADB;
}

}  // namespace

dfafile::~dfafile() {
  // A failing ROLLBACK may already have closed the connection through fail; kill copes with that,
  // since it tests db_ again.
  if (db_ && bracket_) exec("ROLLBACK");
  kill(nullptr);
}

void dfafile::kill(const char* what) {
  if (what && db_) nvrt::dfa_log(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
  // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while a prepared
  // statement is left. The error text above is read first, as it belongs to the open handle.
  stmts_.finalize();
  txn_.detach();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  cur_pos_ = walk_pos_ = 0;
  found_.drop();
  ahead_.forget();
  cur_key_ = -1;
  bracket_ = false;
  deferred_.stop();
}

// The result is false in every case, so callers can return it directly. Damage also closes the
// connection here, so a caller that goes on must test db_ again.
bool dfafile::fail(int rc, const char* what) {
  nvrt::dfa_log(path_ + ": " + what + ": " + sqlite3_errstr(rc));
  if (primary_corrupt(rc)) kill("damaged file");
  return false;
}

bool dfafile::run(const char* sql, sqlite3_stmt** slot) {
  sqlite3_stmt* st = stmt(sql, slot);
  if (!st) return false;
  int rc = sqlite3_step(st);
  // Reset comes before fail, which may finalize this very statement.
  sqlite3_reset(st);
  // A statement that yields a row counts as failed too; only SQLITE_DONE passes.
  if (rc != SQLITE_DONE) return fail(rc, sql);
  return true;
}

bool dfafile::exec(const char* sql) {
  if (!db_) return false;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, sql);
  return true;
}

sqlite3_stmt* dfafile::stmt(std::string_view sql, sqlite3_stmt** slot) {
  if (!db_) return nullptr;
  int rc = txn_.before(slot);
  if (rc != SQLITE_OK) {
    fail(rc, "BEGIN");
    // A BEGIN that failed without damage does not stop the statement: it is still prepared and
    // handed out.
    if (!db_) return nullptr;
  }
  sqlite3_stmt* st = nvrt::DfaStatements::ready(db_, slot, sql, &rc);
  if (!st) fail(rc, "prepare");
  return st;
}

uint32_t dfafile::data_version() {
  sqlite3_stmt* st = stmt("PRAGMA data_version", stmts_.named(nvrt::DfaStatements::kVersion));
  if (!st) return 0;
  int rc = sqlite3_step(st);
  // The column is read before the reset, which ends the row.
  uint32_t v = rc == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(st, 0)) : 0;
  sqlite3_reset(st);
  if (rc != SQLITE_ROW) fail(rc, "data version");
  return v;
}

bool dfafile::read_begin() {
  if (!db_) return false;
  txn_.open(bracket_);
  return true;
}

bool dfafile::begin_read() {
  const int rc = txn_.begin();
  if (rc != SQLITE_OK) fail(rc, "BEGIN");
  return txn_.reading();
}

void dfafile::read_end() {
  if (db_ && txn_.close()) pause_read();
}

void dfafile::pause_read() {
  int rc = SQLITE_OK;
  if (!txn_.pause(&rc)) return;
  // What was read in the transaction may be stale after it.
  found_.drop();
  ahead_.forget();
  // Only reads ran: the commit gives up the snapshot and cannot fail on
  // data; whatever goes wrong, the connection leaves the transaction.
  if (rc != SQLITE_OK) {
    fail(rc, "COMMIT");
    // Autocommit is off only while a transaction is open, so ROLLBACK runs just when the failed
    // COMMIT left one.
    if (db_ && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  }
}

void dfafile::resume_read() {
  if (db_) txn_.resume(bracket_);
}

void dfafile::bind_key(sqlite3_stmt* st, int index, int k, const std::string& value) {
  const size_t i = static_cast<size_t>(k);
  nvrt::dfa_bind_key(st, index, layouts_[i], keys_[i], value);
}

void dfafile::column_key(sqlite3_stmt* st, int column, int k, std::string* out) {
  const size_t i = static_cast<size_t>(k);
  nvrt::dfa_column_key(st, column, layouts_[i], keys_[i], out);
}

std::string dfafile::key_pos(int k, const char* alias) const {
  return nvrt::dfa_key_pos(layouts_[static_cast<size_t>(k)], alias);
}
