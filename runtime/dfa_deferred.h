// The deferred entries of a write bracket with bulk writes
// (runtime/dfa_control.h): the entries that the records inserted in the
// bracket owe to the keys with duplicates.
//
// Positions only grow inside a bracket, so what waits for a key is one
// range of positions, from the first record inserted in the bracket to the
// last; nothing else is kept, since the entries are made from the records
// themselves when they go in. The owner puts them into their key with one
// statement that computes each record's key value with the SQL function
// dfa_bulk_key(k, data), which this object gives the connection, and
// inserts the entries in (value, position) order: at commit, or before
// anything in the bracket reads or rewrites that key, so that no call sees
// the difference. A rollback drops them with the rest of the bracket.
#ifndef NV_RUNTIME_DFA_DEFERRED_H_
#define NV_RUNTIME_DFA_DEFERRED_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/dfa.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace nvrt {

class DfaDeferred {
 public:
  // For a file with these keys and maximum record length; nothing waits.
  // The object must outlive the connections it is started on.
  void reset(const std::vector<dfa_keydef>* keys, unsigned maxlen);

  // A bracket begins on db: true when it defers, that is when a key has
  // duplicates and dfa_bulk_key is known to the connection (made at the
  // first start; false, with the reason in *why, when it cannot be made).
  bool start(sqlite3* db, std::string* why);
  bool active() const { return active_; }
  // The bracket ended: nothing waits any more, nothing is deferred.
  void stop();

  // The record inserted at pos owes key k (one with duplicates) its entry.
  void note(size_t k, uint32_t pos);
  // The range of positions whose entries key k waits for; false when none.
  bool waiting(size_t k, uint32_t* first, uint32_t* last) const;
  // Key k has its entries.
  void done(size_t k) { ranges_[k] = {0, 0}; }

 private:
  static void bulk_key(sqlite3_context* ctx, int argc, sqlite3_value** argv);

  const std::vector<dfa_keydef>* keys_ = nullptr;
  unsigned maxlen_ = 0;
  bool active_ = false;                                // a bracket with bulk writes
  bool made_ = false;                                  // dfa_bulk_key is known to the connection
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;  // per key: (0, 0) when none
  std::vector<unsigned char> rec_;                     // a record unpacked by dfa_bulk_key
  std::string value_;                                  // ... and the key value it gives
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_DEFERRED_H_
