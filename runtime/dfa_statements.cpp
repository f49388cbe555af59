// The statement cache (runtime/dfa_statements.h).
#include "runtime/dfa_statements.h"

#include <sqlite3.h>

namespace nvrt {

// Keeps prepared statements in slots that start null, are filled by ready and are finalized
// together; finalize comes first here, since assigning over the vectors would lose the statements
// still in them.
void DfaStatements::reset(size_t nkeys, int finds_per_key, int key_per_key) {
  finalize();
  finds_per_key_ = static_cast<size_t>(finds_per_key);
  key_per_key_ = static_cast<size_t>(key_per_key);
  finds_.assign(nkeys * finds_per_key_, nullptr);
  keys_.assign(nkeys * key_per_key_, nullptr);
}

void DfaStatements::finalize() {
  for (sqlite3_stmt* s : finds_) sqlite3_finalize(s);
  finds_.clear();
  for (sqlite3_stmt* s : keys_) sqlite3_finalize(s);
  keys_.clear();
  for (sqlite3_stmt*& s : named_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
}

sqlite3_stmt* DfaStatements::ready(sqlite3* db, sqlite3_stmt** slot, std::string_view sql, int* rc) {
  *rc = SQLITE_OK;
  if (!*slot) {
    *rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, slot,
                             nullptr);
    if (*rc != SQLITE_OK) {
      *slot = nullptr;
      return nullptr;
    }
  }
  // A used slot may still stand on a row, and sqlite3_reset alone keeps the old bindings, hence
  // both calls.
  sqlite3_reset(*slot);
  sqlite3_clear_bindings(*slot);
  return *slot;
}

}  // namespace nvrt
