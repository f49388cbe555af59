// The read-ahead of a walk along a key of a data file: the rows that one
// query read after the first it answered, kept so that the steps that
// follow take them without a statement of their own.
//
// Rows read ahead continue the walk from the record the walk stands on
// when they were read: they are taken one by one, each only while the walk
// is on the same key, goes the same way, and stands on the record the last
// row taken (or the query's first row) left it on. Every new query
// replaces them (clear, then add), and so does the end of the read
// transaction they were read in (forget): outside it the file may change
// under them.
//
// The streak is the key and way of the last step, which tells a walk (a
// second step in a row the same way) from a single step.
#ifndef NV_RUNTIME_DFA_AHEAD_H_
#define NV_RUNTIME_DFA_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dfa_row.h"

namespace nvrt {

class DfaReadAhead {
 public:
  // A page of the list window and one more: the rows one query reads.
  static constexpr int kRows = 16;

  // Drops the rows; their buffers are kept for the next query.
  void clear() { n_ = at_ = 0; }
  // The buffer for the next row a query reads.
  DfaRow* add() {
    if (n_ == rows_.size()) rows_.emplace_back();
    return &rows_[n_++];
  }
  size_t count() const { return n_; }
  // Row i of those a query read after its first.
  DfaRow* row(size_t i) { return &rows_[i]; }
  // Keeps the first n rows only.
  void keep(size_t n) {
    if (n < n_) n_ = n;
  }

  // The rows follow a walk on key, forward or backward.
  void follow(int key, bool forward) {
    key_ = key;
    forward_ = forward;
  }
  // The walk stands on the record at pos with stored key value value.
  void stand(uint32_t pos, const std::string& value) {
    from_pos_ = pos;
    from_value_ = value;
  }
  // The next row for a step on key that way from the record at (pos,
  // value), swapped into *row; false when the rows do not continue there.
  bool take(int key, bool forward, uint32_t pos, const std::string& value, DfaRow* row) {
    if (at_ >= n_ || key_ != key || forward_ != forward || pos != from_pos_ || value != from_value_)
      return false;
    std::swap(*row, rows_[at_++]);
    return row->pos > 0 && row->pos <= UINT32_MAX;
  }
  // The first row, swapped into *row, whatever the walk; the rows are
  // dropped.
  bool take_first(DfaRow* row) {
    const bool any = n_ > 0;
    if (any) std::swap(*row, rows_[0]);
    n_ = at_ = 0;
    return any && row->pos > 0 && row->pos <= UINT32_MAX;
  }

  // The streak of steps.
  bool streak(int key, bool forward) const { return streak_key_ == key && streak_forward_ == forward; }
  void set_streak(int key, bool forward) {
    streak_key_ = key;
    streak_forward_ = forward;
  }
  void end_streak() { streak_key_ = -1; }

  // The read transaction ended: nothing read in it is kept.
  void forget() {
    clear();
    end_streak();
  }

 private:
  std::vector<DfaRow> rows_;  // the first n_ hold rows
  size_t n_ = 0;
  size_t at_ = 0;  // the next row to take
  int key_ = -1;
  bool forward_ = true;
  uint32_t from_pos_ = 0;
  std::string from_value_;
  int streak_key_ = -1;
  bool streak_forward_ = true;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_AHEAD_H_
