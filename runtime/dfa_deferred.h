// The deferred entries of a write bracket with bulk writes
// (runtime/dfa_control.h): the entries that the records inserted in the
// bracket owe to their keys.
//
// Positions only grow inside a bracket, so what waits for a key is one
// range of positions, from the first record whose entry waits to the last;
// nothing else is kept, since the entries are made from the records
// themselves when they go in. The owner puts them into their key with one
// statement that computes each record's key value with the SQL function
// dfa_bulk_key(k, data), which this object gives the connection (the value
// as the key's table holds it, runtime/dfa_column.h), and
// inserts the entries in (value, position) order: at commit, or before
// anything in the bracket reads or rewrites that key, so that no call sees
// the difference. A rollback drops them with the rest of the bracket.
//
// A key with duplicates defers every entry of the bracket. A key without
// duplicates defers an entry only while the values come in ascending
// order above every value the key holds or waits for (the greatest one is
// kept here): such a value cannot be taken, so the insert needs no look at
// the key, and the entries that wait go in already in order. The first
// value that is not above them ends the waiting of that key for the rest
// of the bracket: its entries go in, and the key's entries are written at
// once from then on, each checked as it comes.
#ifndef NV_RUNTIME_DFA_DEFERRED_H_
#define NV_RUNTIME_DFA_DEFERRED_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/dfa.h"
#include "runtime/dfa_schema.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace nvrt {

class DfaDeferred {
 public:
  // For a file with these keys, in these layouts of their tables, and
  // maximum record length; nothing waits. The object must outlive the
  // connections it is started on.
  void reset(const std::vector<dfa_keydef>* keys, const std::vector<DfaKeyLayout>* layouts, unsigned maxlen);

  // A bracket begins on db: true when it defers, that is when the file has
  // keys and dfa_bulk_key is known to the connection (made at the first
  // start; false, with the reason in *why, when it cannot be made).
  bool start(sqlite3* db, std::string* why);
  bool active() const { return active_; }
  // The bracket ended: nothing waits any more, nothing is deferred.
  void stop();

  // The record inserted at pos owes key k its entry.
  void note(size_t k, uint32_t pos);
  // The range of positions whose entries key k waits for; false when none.
  bool waiting(size_t k, uint32_t* first, uint32_t* last) const;
  // Key k has its entries.
  void done(size_t k) { ranges_[k] = {0, 0}; }
  // The record at pos, the last noted, is gone again (its insert was
  // refused): key k no longer waits for its entry, and the next record,
  // which gets its position, is not taken for it.
  void unnote(size_t k, uint32_t pos);

  // Key k (one without duplicates) still defers in this bracket: its
  // values have come in ascending order so far.
  bool ascending(size_t k) const { return active_ && ascending_[k]; }
  // Whether the greatest value of key k is known (set_greatest).
  bool known(size_t k) const { return known_[k]; }
  // The greatest value key k holds or waits for: value (empty when none).
  void set_greatest(size_t k, const std::string& value);
  // Whether value sorts after the greatest value of key k.
  bool above(size_t k, const std::string& value) const { return greatest_[k] < value; }
  // A value of key k came that is not above: the key writes at once from
  // now on in this bracket.
  void went_back(size_t k) { ascending_[k] = false; }
  // The keys' values may have changed otherwise (an update, a delete):
  // the greatest values are read again before the next entry waits.
  void forget_greatest() { known_.assign(known_.size(), 0); }

 private:
  static void bulk_key(sqlite3_context* ctx, int argc, sqlite3_value** argv);

  const std::vector<dfa_keydef>* keys_ = nullptr;
  const std::vector<DfaKeyLayout>* layouts_ = nullptr;
  unsigned maxlen_ = 0;
  bool active_ = false;                                // a bracket with bulk writes
  bool made_ = false;                                  // dfa_bulk_key is known to the connection
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;  // per key: (0, 0) when none
  std::vector<char> ascending_, known_;                // per key
  std::vector<std::string> greatest_;                  // per key, when known
  std::vector<unsigned char> rec_;                     // a record unpacked by dfa_bulk_key
  std::string value_;                                  // ... and the key value it gives
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_DEFERRED_H_
