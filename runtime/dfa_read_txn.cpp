// The lazily held read transaction (runtime/dfa_read_txn.h).
#include "runtime/dfa_read_txn.h"

#include <sqlite3.h>

#include <cstring>

namespace nvrt {

void DfaReadTxn::attach(sqlite3* db) {
  detach();
  db_ = db;
}

void DfaReadTxn::detach() {
  sqlite3_finalize(begin_);
  sqlite3_finalize(commit_);
  begin_ = commit_ = nullptr;
  db_ = nullptr;
  depth_ = 0;
  reading_ = lazy_ = holding_ = false;
  holder_ = nullptr;
}

int DfaReadTxn::run(sqlite3_stmt** slot, const char* sql) {
  if (!db_) return SQLITE_MISUSE;
  if (!*slot) {
    const int rc = sqlite3_prepare_v3(db_, sql, static_cast<int>(std::strlen(sql)), SQLITE_PREPARE_PERSISTENT,
                                      slot, nullptr);
    if (rc != SQLITE_OK) {
      *slot = nullptr;
      return rc;
    }
  }
  const int rc = sqlite3_step(*slot);
  sqlite3_reset(*slot);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void DfaReadTxn::open(bool write_bracket) {
  if (depth_++ > 0 || write_bracket) return;  // joins the bracket that stands
  lazy_ = true;
}

bool DfaReadTxn::close() { return depth_ > 0 && --depth_ == 0; }

int DfaReadTxn::before(sqlite3_stmt* const* slot) {
  int rc = SQLITE_OK;
  if (lazy_ && !holding_) rc = begin();
  if (holder_ && *slot == holder_) {
    holder_ = nullptr;
    rc = run(&begin_, "BEGIN");
    if (rc != SQLITE_OK) reading_ = false;
  }
  return rc;
}

int DfaReadTxn::begin() {
  lazy_ = false;
  const int rc = run(&begin_, "BEGIN");
  if (rc == SQLITE_OK) reading_ = true;
  return rc;
}

void DfaReadTxn::hold(sqlite3_stmt* st) {
  holder_ = st;
  lazy_ = false;
  reading_ = true;
}

bool DfaReadTxn::pause(int* rc) {
  *rc = SQLITE_OK;
  lazy_ = false;
  if (!reading_) return false;
  reading_ = false;
  // A transaction held by a statement ends with it.
  if (holder_) {
    sqlite3_reset(holder_);
    holder_ = nullptr;
    return true;
  }
  *rc = run(&commit_, "COMMIT");
  return true;
}

void DfaReadTxn::resume(bool write_bracket) {
  if (!db_ || depth_ == 0 || write_bracket || reading_) return;
  lazy_ = true;
}

}  // namespace nvrt
