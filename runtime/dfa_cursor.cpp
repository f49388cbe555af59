// Finds and walks of a data file (runtime/dfa_file.h): the finds' SQL, a
// query and its rows, landing on a record, steps from a record copy, reads
// by position and steps in order of position.
#include <sqlite3.h>

#include <cstring>

#include "runtime/dfa_column.h"
#include "runtime/dfa_file.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_pack.h"
#include "runtime/dfa_schema.h"

using nvrt::DfaReadAhead;
using nvrt::DfaRow;

sqlite3_stmt* dfafile::find_stmt(int k, Find f) {
  sqlite3_stmt** slot = stmts_.find(k, f);
  if (*slot) return stmt({}, slot);  // prepared at its first use
  const std::string rows = " LIMIT " + std::to_string(DfaReadAhead::kRows);
  if (f >= kNextByPos) {
    const bool forward = f == kNextByPos || f == kNextByPosHold;
    return stmt(forward ? "SELECT pos, NULL, data FROM dfa_records WHERE pos >= ?2 ORDER BY pos" + rows
                        : "SELECT pos, NULL, data FROM dfa_records WHERE pos <= ?2 ORDER BY pos DESC" + rows,
                slot);
  }
  // A read ahead is the step's statement with a larger limit.
  std::string limit = " LIMIT 1";
  if (f >= kGtAhead && f <= kPrevSameAhead) {
    static const Find kBase[] = {kGt, kLt, kNextSame, kPrevSame};
    f = kBase[f - kGtAhead];
    limit = rows;
  } else if (f >= kNextFrom) {
    limit = f >= kNextFromAhead ? rows : " LIMIT 2";
    if (f >= kNextFromAhead) f = f == kNextFromAhead || f == kNextHold ? kNextFrom : kPrevFrom;
  }
  // The key's table leads (CROSS JOIN keeps it outside), its order is the
  // walk's; the record comes with each entry. A value of a key without
  // duplicates is unique, so its order needs no position.
  const bool dups = keys_[k].dups != 0;
  const std::string pos = key_pos(k, "k");
  const std::string asc = (dups ? " ORDER BY k.value, " + pos : " ORDER BY k.value") + limit;
  const std::string desc =
      (dups ? " ORDER BY k.value DESC, " + pos + " DESC" : " ORDER BY k.value DESC") + limit;
  // In a file kept by number, key 0 is the records table itself.
  // Its records come with their numbers (column 3), which their data lack.
  std::string sql = numbered_ && k == 0 ? std::string("SELECT k.value, k.shift, k.data FROM dfa_records AS k")
                    : numbered_         ? "SELECT " + pos + ", k.value, r.data, r.value FROM " +
                                      nvrt::dfa_key_object(k) + " AS k" + nvrt::dfa_record_join(pos)
                                : "SELECT " + pos + ", k.value, r.data FROM " + nvrt::dfa_key_object(k) +
                                      " AS k CROSS JOIN dfa_records AS r ON r.pos = " + pos;
  // On a key with duplicates: the records of the same value after (before)
  // a position, then the nearest of another value; two seeks, one
  // statement. SQLite runs the arms of a UNION ALL in order and stops at
  // the limit, so the second seek runs only when the first finds too
  // little. (An ORDER BY over both would cost two temporary b-trees per
  // step; a row-value comparison would scan the equal values.)
  auto same_then_other = [&](const char* pos_cmp, bool forward) {
    return "SELECT * FROM (" + sql + " WHERE k.value = ?1 AND " + pos + " " + pos_cmp + " ?2 ORDER BY " +
           pos + (forward ? "" : " DESC") + limit + ") UNION ALL SELECT * FROM (" + sql +
           (forward ? " WHERE k.value > ?1" + asc : " WHERE k.value < ?1" + desc) + ")" + limit;
  };
  switch (f) {
    // A value of a key without duplicates is one record: no order to ask
    // for (which a join through dfa_moved would make SQLite sort).
    case kEq: sql += " WHERE k.value = ?1" + (dups ? asc : limit); break;
    case kGt: sql += " WHERE k.value > ?1" + asc; break;
    case kGe: sql += " WHERE k.value >= ?1" + asc; break;
    case kLt: sql += " WHERE k.value < ?1" + desc; break;
    case kLe: sql += " WHERE k.value <= ?1" + desc; break;
    case kFirst: sql += asc; break;
    case kLast: sql += desc; break;
    case kNextSame: sql = same_then_other(">", true); break;
    case kPrevSame: sql = same_then_other("<", false); break;
    // The record given comes first: its own entry (value, position), then
    // the ones after (before) it.
    case kNextFrom: sql = dups ? same_then_other(">=", true) : sql + " WHERE k.value >= ?1" + asc; break;
    case kPrevFrom: sql = dups ? same_then_other("<=", false) : sql + " WHERE k.value <= ?1" + desc; break;
    default: return nullptr;
  }
  return stmt(sql, slot);
}

size_t dfafile::unpack_column(sqlite3_stmt* st, int column, unsigned char* out, int number) {
  const void* packed = sqlite3_column_blob(st, column);
  const size_t n = nvrt::dfa_unpack(
      packed, packed ? static_cast<size_t>(sqlite3_column_bytes(st, column)) : 0, out, maxlen_);
  if (numbered_ && number >= 0) nvrt::dfa_restore_number(keys_[0], sqlite3_column_int64(st, number), out, n);
  return n;
}

// One indexed lookup: the first record (in key order) that f finds for
// value, with its position, stored key value and data. False when none.
bool dfafile::seek(int k, Find f, const std::string* value, uint32_t from, DfaRow* row) {
  // Rows read ahead continue from the row of the query that read them;
  // every query drops those of the one before.
  ahead_.clear();
  sqlite3_stmt* st = find_stmt(k, f);
  if (!st) return false;
  const bool by_pos = f >= kNextByPos;
  if (value && !by_pos) bind_key(st, 1, k, *value);
  if (sqlite3_bind_parameter_count(st) >= 2) sqlite3_bind_int64(st, 2, from);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) fail(rc, "find");
    return false;
  }
  // A row whose record is not where the join looked, and not found by its
  // position either, is no row (as an entry without its record is none).
  while (!take_row(st, k, row)) {
    if (!db_ || (rc = sqlite3_step(st)) != SQLITE_ROW) {
      if (db_) sqlite3_reset(st);
      if (db_ && rc != SQLITE_DONE) fail(rc, "find");
      return false;
    }
  }
  // A read ahead keeps the rows after the first for the steps to come.
  // The rows are kept for the next read ahead, so that their buffers are
  // used again. A statement that is to hold the read transaction stops on
  // its last row, unreset; when it runs out of rows before, it holds none.
  const bool holds = f == kNextHold || f == kPrevHold || f == kNextByPosHold || f == kPrevByPosHold;
  if (f >= kGtAhead) {
    while (!(holds && ahead_.count() + 1 == DfaReadAhead::kRows) && (rc = sqlite3_step(st)) == SQLITE_ROW)
      if (!take_row(st, k, ahead_.add())) {
        ahead_.keep(ahead_.count() - 1);
        if (!db_) return false;  // a read fault ended the file, and the statement with it
      }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) ahead_.clear();
  }
  if (holds && rc == SQLITE_ROW) txn_.hold(st);
  else sqlite3_reset(st);
  if (by_pos) number_run(k, f == kNextByPos || f == kNextByPosHold, row);
  return row->pos > 0 && row->pos <= UINT32_MAX;
}

void dfafile::number_run(int k, bool forward, DfaRow* first) {
  const dfa_keydef& key = keys_[static_cast<size_t>(k)];
  nvrt::dfa_key_from_record(key, first->data.bytes.data(), first->data.n, &first->value);
  long long last = 0, number = 0;
  if (!key_number(k, first->value, &last)) {
    ahead_.clear();
    return;
  }
  for (size_t i = 0; i < ahead_.count(); ++i) {
    DfaRow* r = ahead_.row(i);
    nvrt::dfa_key_from_record(key, r->data.bytes.data(), r->data.n, &r->value);
    if (!key_number(k, r->value, &number) || number != (forward ? last + 1 : last - 1)) {
      ahead_.keep(i);
      return;
    }
    last = number;
  }
}

bool dfafile::take_row(sqlite3_stmt* st, int k, DfaRow* row) {
  if (numbered_ && k == 0) {
    // The records table itself: number, shift, data.
    const sqlite3_int64 number = sqlite3_column_int64(st, 0);
    row->pos = number + sqlite3_column_int64(st, 1);
    nvrt::dfa_key_from_integer(keys_[0], number, &row->value);
    row->data.bytes.resize(maxlen_);
    row->data.n = unpack_column(st, 2, row->data.bytes.data(), -1);
    nvrt::dfa_restore_number(keys_[0], number, row->data.bytes.data(), row->data.n);
    return true;
  }
  row->pos = sqlite3_column_int64(st, 0);
  column_key(st, 1, k, &row->value);
  row->data.bytes.resize(maxlen_);
  if (numbered_ && k != 0 && sqlite3_column_type(st, 3) == SQLITE_NULL) {
    // Kept by number, the record is not at its number + 1: read by position.
    if (row->pos <= 0 || row->pos > UINT32_MAX) return false;
    const int rc = fetch_into(static_cast<uint32_t>(row->pos), row->data.bytes.data(), &row->data.n);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, "read");
    return rc == SQLITE_ROW;
  }
  row->data.n = unpack_column(st, 2, row->data.bytes.data(), 3);
  return true;
}

bool dfafile::find(int keynum, int opcode, const void* keyval, bool read, void* buffer) {
  if (!db_) return false;
  static const Find kByCode[] = {kEq, kNext, kPrev, kGt, kGe, kLt, kLe, kFirst, kLast};
  if (opcode < DFA_GET_EQUAL || opcode > DFA_GET_LAST) return false;
  Find f = kByCode[opcode - DFA_GET_EQUAL];
  int k = keynum;
  if (f == kNext || f == kPrev) {
    if (cur_key_ < 0 || walk_pos_ == 0) return false;
    k = cur_key_;
  }
  if (k < 0 || k >= static_cast<int>(keys_.size())) return false;
  if (deferred_.active() && !merge_deferred(k)) return false;
  std::string value;
  if (f <= kLe) {
    if (!keyval) return false;
    value = nvrt::dfa_key_from_value(keys_[k], static_cast<const unsigned char*>(keyval));
  }
  bool hit;
  const bool step = f == kNext || f == kPrev;
  if (step) {
    // Equal values first (by position), then the nearest other value: two
    // seeks on (value, position), however many records share the value.
    // A step reads ahead in a read transaction when a walk shows: the
    // second step the same way, or any step inside nested brackets (a
    // caller holding one around several steps of its own).
    const bool next = f == kNext;
    hit = txn_.reading() && ahead_.take(k, next, walk_pos_, walk_val_, &row_);
    if (!hit) {
      const bool walking = (txn_.reading() || txn_.lazy()) && (ahead_.streak(k, next) || txn_.depth() > 1);
      const bool dups = keys_[k].dups != 0;
      Find along = dups ? (next ? kNextSame : kPrevSame) : (next ? kGt : kLt);
      if (walking) along = dups ? (next ? kNextSameAhead : kPrevSameAhead) : (next ? kGtAhead : kLtAhead);
      hit = seek(k, along, &walk_val_, walk_pos_, &row_);
      ahead_.follow(k, next);
    }
    if (txn_.reading()) ahead_.set_streak(k, next);
    else ahead_.end_streak();
  } else if (f == kEq && numbered_ && k == 0) {
    // Kept by number: the records table's own key, one lookup.
    ahead_.end_streak();
    if (!seek_number(value, &row_)) return false;
    return land(k, 0, true, read, buffer);
  } else if (f == kEq && seek_predicted(k, value, &row_)) {
    ahead_.end_streak();
    return land(k, 0, true, read, buffer);
  } else {
    ahead_.end_streak();
    hit = seek(k, f, f <= kLe ? &value : nullptr, 0, &row_);
    if (hit && f == kEq) learn_offset(k, value, row_.pos);
  }
  if (!hit || !db_) return false;
  return land(k, step ? (f == kNext ? 1 : -1) : 0, false, read, buffer);
}

// The number a stored value of a key of one unsigned integer stands for
// (big-endian); false for every other key.
bool dfafile::key_number(int k, const std::string& value, long long* number) const {
  const dfa_keydef& key = keys_[static_cast<size_t>(k)];
  if (key.dups || key.nsegs != 1 || key.segs[0].kind != DFA_SEG_UINT || value.size() > 4) return false;
  uint64_t x = 0;
  for (unsigned char c : value) x = x << 8 | c;
  *number = static_cast<long long>(x);
  return true;
}

void dfafile::learn_offset(int k, const std::string& value, long long pos) {
  long long number = 0;
  if (key_number(k, value, &number)) offsets_[static_cast<size_t>(k)] = pos - number;
}

// Kept by number, the records table is key 0's: the number is its rowid.
bool dfafile::seek_number(const std::string& value, DfaRow* row) {
  ahead_.clear();
  long long number = 0;
  key_number(0, value, &number);
  sqlite3_stmt* st = stmt("SELECT shift, data FROM dfa_records WHERE value = ?1",
                          stmts_.named(nvrt::DfaStatements::kReadNumber));
  if (!st) return false;
  sqlite3_bind_int64(st, 1, number);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    row->pos = number + sqlite3_column_int64(st, 0);
    row->data.bytes.resize(maxlen_);
    row->data.n = unpack_column(st, 1, row->data.bytes.data(), -1);
    nvrt::dfa_restore_number(keys_[0], number, row->data.bytes.data(), row->data.n);
  }
  sqlite3_reset(st);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) fail(rc, "find");
    return false;
  }
  row->value = value;
  held_ = value;
  return row->pos > 0 && row->pos <= UINT32_MAX;
}

// Records stored in the order of their numbers stand at the number plus a
// constant: one read by position, checked against the key, spares the
// key's table. Whatever stands there is the answer only when it holds the
// value, which on a key without duplicates no other record holds.
bool dfafile::seek_predicted(int k, const std::string& value, DfaRow* row) {
  long long number = 0;
  // A file kept by number finds key 0 in one lookup anyway.
  if (numbered_ || !key_number(k, value, &number)) return false;
  const long long pos = number + offsets_[static_cast<size_t>(k)];
  if (pos <= 0 || pos > UINT32_MAX) return false;
  ahead_.clear();
  sqlite3_stmt* st = stmt(read_sql_, stmts_.named(nvrt::DfaStatements::kRead));
  if (!st) return false;
  sqlite3_bind_int64(st, 1, pos);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    row->data.bytes.resize(maxlen_);
    row->data.n = unpack_column(st, 0, row->data.bytes.data(), -1);
  }
  sqlite3_reset(st);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) fail(rc, "read");
    return false;
  }
  nvrt::dfa_key_from_record(keys_[static_cast<size_t>(k)], row->data.bytes.data(), row->data.n, &held_);
  if (held_ != value) return false;
  row->pos = pos;
  row->value = value;
  return true;
}

bool dfafile::land(int k, int step, bool held_known, bool read, void* buffer) {
  // A walk goes on from the key as the record holds it. In a damaged file
  // the index's copy may disagree with the record, or its entries may be
  // out of their order; a step onto such a record, or one that does not
  // move on in the order of (value, position), ends the walk, which could
  // otherwise go round for ever.
  if (!held_known) nvrt::dfa_key_from_record(keys_[k], row_.data.bytes.data(), row_.data.n, &held_);
  if (step != 0 && held_ != row_.value) {
    nvrt::dfa_log(path_ + ": key " + std::to_string(k) + " disagrees with its record: damaged");
    return false;
  }
  if (step != 0) {
    const int order = row_.value.compare(walk_val_);
    const long long ahead = order != 0 ? order : row_.pos - static_cast<long long>(walk_pos_);
    if (step > 0 ? ahead <= 0 : ahead >= 0) {
      nvrt::dfa_log(path_ + ": key " + std::to_string(k) + " out of its order: damaged");
      return false;
    }
  }
  cur_pos_ = walk_pos_ = static_cast<uint32_t>(row_.pos);
  cur_key_ = k;
  walk_val_.swap(held_);
  ahead_.stand(walk_pos_, walk_val_);
  found_.keep(cur_pos_, k, walk_val_, &row_.data);
  if (read) return read_at(cur_pos_, k, buffer);
  return true;
}

bool dfafile::find_from(int k, uint32_t pos, const void* copy, unsigned length, bool forward) {
  if (!db_ || pos == 0 || !copy || k < 0 || k >= static_cast<int>(keys_.size())) return false;
  if (deferred_.active() && !merge_deferred(k)) return false;
  const int code = forward ? DFA_GET_NEXT : DFA_GET_PREV;
  // The record found last in this read transaction is at hand, and the
  // step may come from the rows read ahead: the two calls cost no query.
  const bool at_hand = txn_.reading() && found_.holds(pos, k);
  if (!at_hand) {
    // One query from the copy's key value and the position: the record's
    // own entry comes first, and shows that the record still holds that
    // value (the index's copy and the record's own); the step is the row
    // after it. Otherwise the two calls run as they are.
    const std::string value = nvrt::dfa_key_from_record(keys_[k], static_cast<const unsigned char*>(copy),
                                                        length < maxlen_ ? length : maxlen_);
    // As the first statement of a read bracket, the query itself holds
    // the read transaction: a page of steps costs this one statement.
    // On a key of one number the records from the position on, when
    // their numbers follow one another, are the steps: read by position
    // alone, without the key's table.
    long long number = 0;
    const bool by_pos = !numbered_ && key_number(k, value, &number);
    const Find from = forward ? kNextFrom : kPrevFrom;
    const Find ahead =
        by_pos ? (forward ? kNextByPos : kPrevByPos) : (forward ? kNextFromAhead : kPrevFromAhead);
    const Find hold =
        by_pos ? (forward ? kNextByPosHold : kPrevByPosHold) : (forward ? kNextHold : kPrevHold);
    const Find f = txn_.lazy() ? hold : txn_.reading() ? ahead : from;
    txn_.set_holding(txn_.lazy());
    bool hit = seek(k, f, &value, pos, &row_);
    txn_.set_holding(false);
    if (txn_.lazy() && db_) {
      // Too few rows to hold the transaction (the end of the key, or of
      // the records for a read by position): their
      // state is gone with the query, so the bracket begins and reads them
      // again in its own.
      hit = begin_read() ? seek(k, ahead, &value, pos, &row_) : seek(k, from, &value, pos, &row_);
    }
    if (!db_) return false;
    bool standing = hit && row_.pos == pos && row_.value == value;
    if (standing) {
      nvrt::dfa_key_from_record(keys_[k], row_.data.bytes.data(), row_.data.n, &held_);
      standing = held_ == value;
    }
    // Not standing: the rows read after the copy's key value follow
    // another record (or none), so they are no step of this walk.
    if (!standing) ahead_.clear();
    if (standing) {
      // Standing on the record, as read_at leaves it.
      last_len_ = static_cast<unsigned>(row_.data.n);
      land(k, 0, true, false, nullptr);
      if (!txn_.reading()) found_.drop();
      ahead_.follow(k, forward);
      if (txn_.reading()) ahead_.set_streak(k, forward);
      else ahead_.end_streak();
      // Outside a read transaction the row after it is taken at once and
      // nothing is kept.
      const int way = forward ? 1 : -1;
      if (!txn_.reading()) return ahead_.take_first(&row_) && land(k, way, false, false, nullptr);
      if (ahead_.take(k, forward, walk_pos_, walk_val_, &row_)) return land(k, way, false, false, nullptr);
      // The rows read by position end where the numbers stop following
      // one another, not where the key ends: the step asks the key.
      return by_pos && find(k, code, nullptr, false, nullptr);
    }
  }
  const bool bracket = read_begin();
  const bool ok = read_at(pos, k, nullptr) && find(k, code, nullptr, false, nullptr);
  if (bracket) read_end();
  return ok;
}

void dfafile::take_record(size_t n, int keynum, void* buffer) {
  if (buffer && n) std::memcpy(buffer, rec_.data(), n);
  last_len_ = static_cast<unsigned>(n);
  nvrt::dfa_key_from_record(keys_[static_cast<size_t>(keynum)], rec_.data(), n, &walk_val_);
  cur_key_ = keynum;
}

bool dfafile::read_at(uint32_t pos, int keynum, void* buffer) {
  if (!db_ || pos == 0 || keynum < 0 || keynum >= static_cast<int>(keys_.size())) return false;
  const bool found = found_.holds(pos, keynum);
  // Inside a read transaction the record stays at hand: the file cannot
  // change under it, and a walk reads each record again to step from it.
  if (!txn_.reading()) found_.drop();
  if (found) {
    // Just found on this key: its data and key value are at hand.
    const size_t n = found_.data().n;
    if (buffer && n) std::memcpy(buffer, found_.data().bytes.data(), n);
    last_len_ = static_cast<unsigned>(n);
    cur_key_ = keynum;
    cur_pos_ = walk_pos_ = pos;
    walk_val_ = found_.value();
    return true;
  }
  size_t n = 0;
  int rc = fetch(pos, &n);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) fail(rc, "read");
    return false;
  }
  take_record(n, keynum, buffer);
  cur_pos_ = walk_pos_ = pos;
  if (txn_.reading()) found_.keep_copy(pos, keynum, walk_val_, rec_, n);
  return true;
}

// One statement per step: the record's position and data together.
bool dfafile::step(int opcode, void* buffer) {
  if (!db_) return false;
  // A file kept by number holds its records in the order of their
  // numbers: the next by position is the nearer of the next record at its
  // number + 1 and the next one dfa_moved lists.
  static const char* const kNumberedNext =
      "SELECT * FROM ("
      "SELECT value + 1 AS p, data, value FROM dfa_records WHERE value >= ?1 AND shift = 1 "
      "ORDER BY value LIMIT 1) "
      "UNION ALL SELECT * FROM ("
      "SELECT m.pos AS p, r.data, r.value FROM dfa_moved AS m CROSS JOIN dfa_records AS r "
      "ON r.value = m.value AND r.value + r.shift = m.pos WHERE m.pos > ?1 ORDER BY m.pos LIMIT 1) "
      "ORDER BY p LIMIT 1";
  static const char* const kNumberedPrev =
      "SELECT * FROM ("
      "SELECT value + 1 AS p, data, value FROM dfa_records WHERE value <= ?1 - 2 AND shift = 1 "
      "ORDER BY value DESC LIMIT 1) "
      "UNION ALL SELECT * FROM ("
      "SELECT m.pos AS p, r.data, r.value FROM dfa_moved AS m CROSS JOIN dfa_records AS r "
      "ON r.value = m.value AND r.value + r.shift = m.pos WHERE m.pos < ?1 ORDER BY m.pos DESC LIMIT 1) "
      "ORDER BY p DESC LIMIT 1";
  nvrt::DfaStatements::Named i;
  std::string_view sql;
  sqlite3_int64 from = walk_pos_;
  switch (opcode) {
    case DFA_STEP_FIRST:
      i = nvrt::DfaStatements::kStepFirst;
      sql = numbered_ ? kNumberedNext : "SELECT pos, data FROM dfa_records ORDER BY pos LIMIT 1";
      from = 0;
      break;
    case DFA_STEP_LAST:
      i = nvrt::DfaStatements::kStepLast;
      sql = numbered_ ? kNumberedPrev : "SELECT pos, data FROM dfa_records ORDER BY pos DESC LIMIT 1";
      from = sqlite3_int64{UINT32_MAX} + 1;
      break;
    case DFA_STEP_NEXT:
      i = nvrt::DfaStatements::kStepNext;
      sql =
          numbered_ ? kNumberedNext : "SELECT pos, data FROM dfa_records WHERE pos > ?1 ORDER BY pos LIMIT 1";
      break;
    case DFA_STEP_PREV:
      i = nvrt::DfaStatements::kStepPrev;
      sql = numbered_ ? kNumberedPrev
                      : "SELECT pos, data FROM dfa_records WHERE pos < ?1 ORDER BY pos DESC LIMIT 1";
      break;
    default: return false;
  }
  const bool from_walk = i == nvrt::DfaStatements::kStepNext || i == nvrt::DfaStatements::kStepPrev;
  if (from_walk && walk_pos_ == 0) return false;
  found_.drop();
  sqlite3_stmt* st = stmt(sql, stmts_.named(i));
  if (!st) return false;
  if (sqlite3_bind_parameter_count(st) >= 1) sqlite3_bind_int64(st, 1, from);
  int rc = sqlite3_step(st);
  sqlite3_int64 pos = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  if (rc != SQLITE_ROW || pos <= 0 || pos > UINT32_MAX) {
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, "step");
    return false;
  }
  const size_t n = unpack_column(st, 1, rec_.data(), 2);
  sqlite3_reset(st);
  take_record(n, cur_key_ >= 0 ? cur_key_ : 0, buffer);
  cur_pos_ = walk_pos_ = static_cast<uint32_t>(pos);
  return true;
}

int dfafile::fetch(uint32_t pos, size_t* n) { return fetch_into(pos, rec_.data(), n); }

int dfafile::fetch_into(uint32_t pos, unsigned char* out, size_t* n) {
  sqlite3_stmt* st = stmt(read_sql_, stmts_.named(nvrt::DfaStatements::kRead));
  if (!st) return SQLITE_ERROR;
  sqlite3_bind_int64(st, 1, pos);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) *n = unpack_column(st, 0, out, 1);
  sqlite3_reset(st);
  return rc;
}
