// The found-record cache of a data file: the record the last find found
// (or, inside a read transaction, the last read by position read), kept
// with its data and its key value, so that the read that usually follows a
// key-only query (dfaQuery, then dfaGetAbsLock at dfaAbs()) and a step from
// a record copy of that record cost no statement.
//
// The cache holds what the file held when the record was read. The owner
// keeps it only while nothing can have changed that: outside a read
// transaction the first read after the find takes it and drops it; inside
// one it stays until the transaction ends; every write drops it.
#ifndef NV_RUNTIME_DFA_FOUND_H_
#define NV_RUNTIME_DFA_FOUND_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dfa_row.h"

namespace nvrt {

class DfaFound {
 public:
  // True when the record at pos (never 0), found or read on key, is at hand.
  bool holds(uint32_t pos, int key) const { return pos_ != 0 && pos == pos_ && key == key_; }

  // Keeps the record at pos found on key: its key value and its data,
  // which is swapped in (the caller's buffer takes the one kept before).
  void keep(uint32_t pos, int key, const std::string& value, DfaData* data) {
    pos_ = pos;
    key_ = key;
    value_ = value;
    std::swap(data_, *data);
  }
  // The same from n bytes of a record read into bytes.
  void keep_copy(uint32_t pos, int key, const std::string& value, const std::vector<unsigned char>& bytes,
                 size_t n) {
    pos_ = pos;
    key_ = key;
    value_ = value;
    data_.bytes.assign(bytes.begin(), bytes.end());
    data_.n = n;
  }
  void drop() { pos_ = 0; }

  const DfaData& data() const { return data_; }
  const std::string& value() const { return value_; }

 private:
  uint32_t pos_ = 0;  // 0: nothing at hand
  int key_ = -1;
  std::string value_;
  DfaData data_;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_FOUND_H_
