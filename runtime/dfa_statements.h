// The statement cache of a data file's connection: every statement the
// file runs is prepared once, at its first use, as persistent, and kept
// in its slot for the life of the connection; a statement taken from its
// slot is reset and its bindings cleared.
//
// Slots: a fixed set of named statements of the file (records by
// position, writes, steps by position, brackets), and per key a row of
// finds and a row of statements on the key's table, whose SQL the caller
// gives at the first use.
#ifndef NV_RUNTIME_DFA_STATEMENTS_H_
#define NV_RUNTIME_DFA_STATEMENTS_H_

#include <cstddef>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nvrt {

class DfaStatements {
 public:
  enum Named {
    kRead,  // a record by position
    kInsert,
    kUpdate,
    kDelete,
    kSequence,  // gives back the position of a refused insert
    kStepFirst,
    kStepLast,
    kStepNext,
    kStepPrev,
    kVersion,  // PRAGMA data_version
    kWriteBegin,
    kWriteCommit,
    kWriteRollback,
    // Files kept by number (runtime/dfa_schema.h).
    kReadNumber,  // a record by number
    kRenumber,    // a record takes another number
    kMovedAdd,    // a record not at its number + 1 is listed
    kMovedDrop,   // ... and no more
    kPositions,   // the highest position handed out
    kSetPositions,
    kNamed
  };

  // Empty slots for nkeys keys of finds_per_key finds and key_per_key
  // statements on each key's table; what was prepared before is finalized.
  void reset(size_t nkeys, int finds_per_key, int key_per_key);
  // Finalizes every statement; no slot is left.
  void finalize();

  sqlite3_stmt** named(Named n) { return &named_[n]; }
  sqlite3_stmt** find(int k, int f) { return &finds_[static_cast<size_t>(k) * finds_per_key_ + f]; }
  sqlite3_stmt** key(int k, int which) { return &keys_[static_cast<size_t>(k) * key_per_key_ + which]; }

  // The statement of slot on db, prepared from sql when the slot is empty,
  // reset with its bindings cleared. Null when it cannot be prepared, with
  // SQLite's result code in *rc.
  static sqlite3_stmt* ready(sqlite3* db, sqlite3_stmt** slot, std::string_view sql, int* rc);

 private:
  sqlite3_stmt* named_[kNamed] = {};
  std::vector<sqlite3_stmt*> finds_;
  std::vector<sqlite3_stmt*> keys_;
  size_t finds_per_key_ = 0;
  size_t key_per_key_ = 0;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_STATEMENTS_H_
