// Writes and write brackets of a data file (runtime/dfa_file.h): records
// and their key entries, refusals that leave no trace, and the brackets
// with their deferred entries.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "runtime/dfa_column.h"
#include "runtime/dfa_file.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_pack.h"
#include "runtime/dfa_schema.h"

using nvrt::DfaStatements;

// Carries out inserts, updates, deletes and notes, keeping each record and its key entries in
// step. insert, update and erase hand their work to write, which gives it a transaction of its own
// or lets it join the open bracket; store and remove then change the record and its entries. In a
// bracket, entries may wait in deferred_, and merge_deferred puts them into the key tables before
// an update, a delete or the commit. Where numbered_ is set, key 0 has no table: its number is the
// record's own row key.
sqlite3_stmt* dfafile::key_stmt(int k, KeyStmt which) {
  sqlite3_stmt** slot = stmts_.key(k, which);
  // A filled slot needs no SQL text, so the strings below are built only at the first use.
  if (*slot) return stmt({}, slot);
  // In a file kept by number, key 0's table is the records table (only
  // its owner and greatest value are asked for there).
  const std::string t = numbered_ && k == 0 ? "dfa_records" : nvrt::dfa_key_object(k);
  const nvrt::DfaKeyLayout layout = layouts_[static_cast<size_t>(k)];
  const std::string pos = key_pos(k, "");
  const std::string bulk = "dfa_bulk_key(" + std::to_string(k) + (numbered_ ? ", data, value)" : ", data)");
  // The records a bracket inserted, by their positions (and, kept by
  // number, within the numbers they took).
  const std::string rpos = numbered_ ? "value + shift" : "pos";
  // The bounds on value let SQLite search by the table's key instead of reading the whole table;
  // the bounds on position then pick the bracket's own records.
  const std::string range =
      numbered_ ? " FROM dfa_records WHERE value BETWEEN ?3 AND ?4 AND value + shift BETWEEN ?1 AND ?2"
                : " FROM dfa_records WHERE pos BETWEEN ?1 AND ?2";
  switch (which) {
    case kKeyInsert: return stmt(nvrt::dfa_key_insert_sql(k, layout), slot);
    case kKeyDelete: return stmt("DELETE FROM " + t + " WHERE value = ?1 AND " + pos + " = ?2", slot);
    case kKeyOwner: return stmt("SELECT " + pos + " FROM " + t + " WHERE value = ?1 LIMIT 1", slot);
    case kKeyAdd: return stmt(nvrt::dfa_key_insert_sql(k, layout) + " ON CONFLICT DO NOTHING", slot);
    // Entries of keys with duplicates wait in any order of value, so they are sorted to go into
    // the table in its own order.
    case kKeyMerge:
      return stmt("INSERT INTO " + t + "(value, pos) SELECT " + bulk + " AS v, " + rpos + " AS p" + range +
                      " ORDER BY v, p",
                  slot);
    case kKeyAppend:
      if (layout == nvrt::DfaKeyLayout::kNumber)
        return stmt("INSERT INTO " + t + "(value, shift) SELECT " + bulk + ", " + rpos + " - " + bulk + range,
                    slot);
      return stmt("INSERT INTO " + t + "(value, pos) SELECT " + bulk + ", " + rpos + range, slot);
    case kKeyGreatest: return stmt("SELECT value FROM " + t + " ORDER BY value DESC LIMIT 1", slot);
    case kKeyStmts: break;
  }
  return nullptr;
}

// A write outside a bracket is a transaction of its own; inside one it
// joins the bracket, whose commit or abort decides.
template <class Write>
bool dfafile::write(Write body) {
  // The body runs between pause_read and resume_read, so an open read bracket gives up its
  // transaction for the write and gets a new one afterwards.
  found_.drop();
  if (!db_) return false;
  pause_read();
  const bool own = !bracket_;
  // IMMEDIATE takes the write lock at once, so the old values and owners the body reads cannot be
  // changed by another connection before it writes.
  bool ok = !own || run("BEGIN IMMEDIATE", stmts_.named(DfaStatements::kWriteBegin));
  if (ok) ok = body();
  if (own && db_) {
    if (ok) ok = run("COMMIT", stmts_.named(DfaStatements::kWriteCommit));
    // After some errors SQLite has already rolled back by itself; autocommit is on again then, and
    // a ROLLBACK would only fail.
    if (!ok && db_ && !sqlite3_get_autocommit(db_))
      run("ROLLBACK", stmts_.named(DfaStatements::kWriteRollback));
  }
  resume_read();
  if (ok) nvrt::dfa_wrote();
  return ok;
}

// For statements that give no rows: a row counts as a failure too. A null st, one that could not
// be prepared, is also a failure, so callers may pass it on unchecked.
bool dfafile::step_done(sqlite3_stmt* st, const char* what) {
  if (!st) return false;
  int rc = sqlite3_step(st);
  // The reset comes before the result is judged, so that a failed statement does not stay active
  // and stand in the way of the transaction's end.
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return fail(rc, what);
  return true;
}

// Computes the key values the stored record calls for from its bytes, not from the key tables. The
// record is unpacked into rec_, whose former contents are lost.
bool dfafile::read_old(uint32_t pos, std::vector<std::string>* values, const char* what) {
  size_t n = 0;
  int rc = fetch(pos, &n);
  if (rc != SQLITE_ROW) {
    // The fetch can leave the file without a connection; fail is then not called again.
    if (rc != SQLITE_DONE) return db_ ? fail(rc, what) : false;
    nvrt::dfa_log(path_ + ": " + what + ": the current record is gone");
    return false;
  }
  values->resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k)
    nvrt::dfa_key_from_record(keys_[k], rec_.data(), n, &(*values)[k]);
  return true;
}

bool dfafile::key_entry(int k, KeyStmt which, const std::string& value, uint32_t pos, const char* what) {
  sqlite3_stmt* st = key_stmt(k, which);
  if (!st) return false;
  bind_key(st, 1, k, value);
  sqlite3_bind_int64(st, 2, pos);
  return step_done(st, what);
}

// True means the update must stop: either another record holds one of the values, or the check
// itself failed. Both cases have been reported by then.
bool dfafile::taken(const std::vector<std::string>& values, uint32_t pos, const char* what) {
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (keys_[k].dups) continue;
    sqlite3_stmt* st = key_stmt(static_cast<int>(k), kKeyOwner);
    if (!st) return true;
    bind_key(st, 1, static_cast<int>(k), values[k]);
    int rc = sqlite3_step(st);
    const sqlite3_int64 owner = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      fail(rc, what);
      return true;
    }
    // Finding the record's own position is no clash: an update of the record at 12 that keeps its
    // key value finds owner 12 and goes on.
    if (rc == SQLITE_ROW && owner != pos) {
      nvrt::dfa_log(path_ + ": " + what + ": duplicate key value");
      return true;
    }
  }
  return false;
}

// Works in the order check, compute, write: key values and packed bytes are ready before the first
// statement changes anything. The cursor moves only after all writes succeeded, so a refusal
// leaves the current record as it was.
bool dfafile::store(const void* buffer, unsigned length, bool is_update) {
  const char* what = is_update ? "update refused" : "insert refused";
  if (!buffer || length == 0 || length > maxlen_) {
    nvrt::dfa_log(path_ + ": " + what + ": record length " + std::to_string(length));
    return false;
  }
  if (is_update && cur_pos_ == 0) {
    nvrt::dfa_log(path_ + ": " + what + ": no current record");
    return false;
  }
  const auto* rec = static_cast<const unsigned char*>(buffer);
  values_.resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) nvrt::dfa_key_from_record(keys_[k], rec, length, &values_[k]);
  // Kept by number, the record is stored without its number.
  if (numbered_) {
    blank_.assign(rec, rec + length);
    nvrt::dfa_blank_number(keys_[0], blank_.data(), length);
  }
  const std::string packed = nvrt::dfa_pack(numbered_ ? blank_.data() : rec, length);
  uint32_t pos = cur_pos_;
  // An update checks the values that keys without duplicates must not
  // share before anything is written, so a refusal inside a bracket leaves
  // no trace; an insert lets those keys refuse and undoes it (add_entries).
  if (is_update && !merge_deferred(-1)) return false;
  if (is_update) deferred_.forget_greatest();  // the update may raise a key's greatest value
  // old_ is filled here for later steps as well: rewrite_numbered takes the former number from it,
  // and the loop below the entries to delete.
  if (is_update && (!read_old(pos, &old_, what) || taken(values_, pos, what))) return false;
  if (numbered_) {
    if (!(is_update ? rewrite_numbered(packed, pos, what) : insert_numbered(packed, &pos, what)))
      return false;
  } else if (!store_record(packed, is_update, &pos, what)) {
    return false;
  }
  // Only updates need this loop, since an insert has written its entries in add_entries. Kept by
  // number, key 0 was dealt with by rewrite_numbered.
  for (size_t k = numbered_ ? 1 : 0; is_update && k < keys_.size(); ++k) {
    const int kk = static_cast<int>(k);
    // An unchanged value keeps its entry, because an update never changes the record's position.
    if (old_[k] == values_[k]) continue;
    if (!key_entry(kk, kKeyDelete, old_[k], pos, what)) return false;
    if (!key_entry(kk, kKeyInsert, values_[k], pos, what)) return false;
  }
  cur_pos_ = pos;
  if (cur_key_ < 0) cur_key_ = 0;
  walk_pos_ = cur_pos_;
  walk_val_ = values_[static_cast<size_t>(cur_key_)];
  return true;
}

// On an insert *at is set only once the record and all its entries are in; on an update it goes in
// and comes out the same.
bool dfafile::store_record(const std::string& packed, bool is_update, uint32_t* at, const char* what) {
  uint32_t pos = *at;
  sqlite3_stmt* st =
      is_update
          ? stmt("UPDATE dfa_records SET data = ?1 WHERE pos = ?2", stmts_.named(DfaStatements::kUpdate))
          : stmt("INSERT INTO dfa_records(data) VALUES (?1)", stmts_.named(DfaStatements::kInsert));
  if (!st) return false;
  // SQLITE_STATIC makes no copy; packed outlives the step, which is run and reset before this
  // method returns.
  sqlite3_bind_blob(st, 1, packed.data(), static_cast<int>(packed.size()), SQLITE_STATIC);
  if (is_update) sqlite3_bind_int64(st, 2, pos);
  if (!step_done(st, what)) return false;
  if (!is_update) {
    sqlite3_int64 p = sqlite3_last_insert_rowid(db_);
    if (p <= 0 || p > UINT32_MAX) {
      // Positions are 32-bit; a file that has handed out all of them is full.
      drop_record(static_cast<uint32_t>(p), values_[0], what);
      nvrt::dfa_log(path_ + ": " + what + ": no positions left");
      return false;
    }
    pos = static_cast<uint32_t>(p);
    if (!add_entries(values_, pos, what)) return false;
  }
  *at = pos;
  return true;
}

long long dfafile::number_of(const std::string& value) const {
  long long n = 0;
  key_number(0, value, &n);
  return n;
}

// Gives the highest position handed out. positions_ is -1 while not known; false without a report
// from fail means the meta row is missing, which insert_numbered logs.
bool dfafile::positions(long long* last) {
  if (positions_ >= 0) {
    *last = positions_;
    return true;
  }
  sqlite3_stmt* st =
      stmt("SELECT value FROM dfa_meta WHERE name = 'positions'", stmts_.named(DfaStatements::kPositions));
  if (!st) return false;
  const int rc = sqlite3_step(st);
  *last = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_reset(st);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? false : fail(rc, "positions");
  // Kept only inside a bracket, whose write lock stops other connections from handing out
  // positions. Outside one the row must be read afresh for each insert.
  if (bracket_) positions_ = *last;
  return true;
}

bool dfafile::set_positions(long long last) {
  sqlite3_stmt* st = stmt("UPDATE dfa_meta SET value = ?1 WHERE name = 'positions'",
                          stmts_.named(DfaStatements::kSetPositions));
  if (!st) return false;
  const std::string text = std::to_string(last);
  sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  return step_done(st, "positions");
}

bool dfafile::moved(bool add, uint32_t pos, long long number, const char* what) {
  sqlite3_stmt* st =
      add ? stmt("INSERT INTO dfa_moved(pos, value) VALUES (?1, ?2)", stmts_.named(DfaStatements::kMovedAdd))
          : stmt("DELETE FROM dfa_moved WHERE pos = ?1", stmts_.named(DfaStatements::kMovedDrop));
  if (!st) return false;
  sqlite3_bind_int64(st, 1, pos);
  if (add) sqlite3_bind_int64(st, 2, number);
  return step_done(st, what);
}

// With 41 as the last position, the new record gets 42. Number 41 is stored with shift 1 and needs
// no dfa_moved row; number 100 is stored with shift -58 and is listed there as (42, 100).
bool dfafile::insert_numbered(const std::string& packed, uint32_t* at, const char* what) {
  const long long number = number_of(values_[0]);
  long long last = 0;
  if (!positions(&last)) {
    if (db_) nvrt::dfa_log(path_ + ": " + what + ": the highest position is unreadable");
    return false;
  }
  const long long pos = last + 1;
  if (pos > UINT32_MAX) {
    nvrt::dfa_log(path_ + ": " + what + ": no positions left");
    return false;
  }
  // The number is the records table's key: a number taken changes
  // nothing, and nothing else is written then.
  sqlite3_stmt* st =
      stmt("INSERT INTO dfa_records(value, shift, data) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING",
           stmts_.named(DfaStatements::kInsert));
  if (!st) return false;
  sqlite3_bind_int64(st, 1, number);
  sqlite3_bind_int64(st, 2, pos - number);
  sqlite3_bind_blob(st, 3, packed.data(), static_cast<int>(packed.size()), SQLITE_STATIC);
  if (!step_done(st, what)) return false;
  // ON CONFLICT DO NOTHING reports success for a number already taken, so the count of changed
  // rows is what tells the two cases apart.
  if (sqlite3_changes(db_) == 0) {
    nvrt::dfa_log(path_ + ": " + what + ": duplicate key value");
    return false;
  }
  if (bracket_) {
    // begin sets 0 and -1, an empty range. The first number, say 7, makes it 7 to 7, and a
    // following 5 widens it to 5 to 7.
    if (bulk_lo_ > bulk_hi_) bulk_lo_ = bulk_hi_ = number;
    bulk_lo_ = std::min(bulk_lo_, number);
    bulk_hi_ = std::max(bulk_hi_, number);
  }
  // Listed before add_entries, because a refusal there calls drop_record, which deletes this row
  // under the same test.
  if (pos - number != 1 && !moved(true, static_cast<uint32_t>(pos), number, what)) return false;
  if (!add_entries(values_, static_cast<uint32_t>(pos), what)) return false;
  // The position is handed out: written now, or at the bracket's commit.
  if (bracket_) positions_ = pos;
  else if (!set_positions(pos)) return false;
  *at = static_cast<uint32_t>(pos);
  return true;
}

// Relies on store having called read_old and taken: old_ holds the former number, and the new one
// belongs to no other record.
bool dfafile::rewrite_numbered(const std::string& packed, uint32_t pos, const char* what) {
  const long long from = number_of(old_[0]), to = number_of(values_[0]);
  if (from == to) {
    sqlite3_stmt* st =
        stmt("UPDATE dfa_records SET data = ?1 WHERE value = ?2", stmts_.named(DfaStatements::kUpdate));
    if (!st) return false;
    sqlite3_bind_blob(st, 1, packed.data(), static_cast<int>(packed.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, from);
    return step_done(st, what);
  }
  // Renumbered: the record keeps its position and goes to its new number.
  sqlite3_stmt* st = stmt("UPDATE dfa_records SET value = ?1, shift = ?2, data = ?3 WHERE value = ?4",
                          stmts_.named(DfaStatements::kRenumber));
  if (!st) return false;
  sqlite3_bind_int64(st, 1, to);
  // The position at 42 moving from number 41 to 50 gets shift -8; nothing is dropped from
  // dfa_moved, and (42, 50) is added. Going back to 41 drops that row and adds none.
  sqlite3_bind_int64(st, 2, static_cast<long long>(pos) - to);
  sqlite3_bind_blob(st, 3, packed.data(), static_cast<int>(packed.size()), SQLITE_STATIC);
  sqlite3_bind_int64(st, 4, from);
  if (!step_done(st, what)) return false;
  // The old row must go before a new one is added, since dfa_moved has the position as its primary
  // key and the position is the same in both.
  if (static_cast<long long>(pos) - from != 1 && !moved(false, pos, from, what)) return false;
  return static_cast<long long>(pos) - to == 1 || moved(true, pos, to, what);
}

bool dfafile::add_entries(const std::vector<std::string>& values, uint32_t pos, const char* what) {
  // Keys without duplicates first: the insert of a value already taken
  // changes nothing, and what the record wrote before it is taken back.
  for (size_t k = numbered_ ? 1 : 0; k < keys_.size(); ++k) {
    if (keys_[k].dups) continue;
    const int kk = static_cast<int>(k);
    bool added = false;
    if (!add_unique(kk, values[k], pos, what, &added)) return false;
    if (added) continue;
    nvrt::dfa_log(path_ + ": " + what + ": duplicate key value");
    bool undone = true;
    // Only keys before the refusing one, and only those without duplicates, have been given an
    // entry so far.
    for (int j = numbered_ ? 1 : 0; j < kk; ++j) {
      if (keys_[static_cast<size_t>(j)].dups) continue;
      deferred_.unnote(static_cast<size_t>(j), pos);  // an entry kept aside is dropped instead
      // key_entry stands before && undone, so each remaining step still runs after one has failed.
      undone = key_entry(j, kKeyDelete, values[static_cast<size_t>(j)], pos, what) && undone;
    }
    undone = drop_record(pos, values[0], what) && undone;
    // The position goes back too: the next record gets the one this would
    // have had (kept by number, it was not handed out yet).
    if (!numbered_) {
      sqlite3_stmt* seq = stmt("UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'dfa_records'",
                               stmts_.named(DfaStatements::kSequence));
      // If position 57 is refused, the sequence goes back to 56, and AUTOINCREMENT gives 57 to the
      // next record.
      if (seq) sqlite3_bind_int64(seq, 1, static_cast<sqlite3_int64>(pos) - 1);
      undone = step_done(seq, what) && undone;
    }
    // Outside a bracket this needs no message, as write rolls the whole transaction back.
    if (!undone && bracket_) nvrt::dfa_log(path_ + ": " + what + ": could not be undone inside the bracket");
    return false;
  }
  // These keys come last because a value already present does not refuse them, so the undo above
  // never has to deal with them.
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (!keys_[k].dups) continue;
    const int kk = static_cast<int>(k);
    if (deferred_.active()) {
      deferred_.note(k, pos);
    } else if (!key_entry(kk, kKeyInsert, values[k], pos, what)) {
      return false;
    }
  }
  return true;
}

// key0 is used only in a file kept by number, where the row is found by its number and not by pos.
// Entries of the other keys are the caller's to delete.
bool dfafile::drop_record(uint32_t pos, const std::string& key0, const char* what) {
  if (!numbered_) {
    sqlite3_stmt* del = stmt("DELETE FROM dfa_records WHERE pos = ?1", stmts_.named(DfaStatements::kDelete));
    if (del) sqlite3_bind_int64(del, 1, pos);
    return step_done(del, what);
  }
  const long long number = number_of(key0);
  sqlite3_stmt* del = stmt("DELETE FROM dfa_records WHERE value = ?1", stmts_.named(DfaStatements::kDelete));
  if (del) sqlite3_bind_int64(del, 1, number);
  if (!step_done(del, what)) return false;
  return static_cast<long long>(pos) - number == 1 || moved(false, pos, number, what);
}

// Tries to let the entry wait instead of writing it. As long as values rise, 10, 20, 30, each lies
// above the key's greatest and cannot be taken; a 25 after them ends that, and the entry goes
// through the table. *added is false with a true result when the value is taken.
bool dfafile::add_unique(int k, const std::string& value, uint32_t pos, const char* what, bool* added) {
  const size_t i = static_cast<size_t>(k);
  if (deferred_.ascending(i)) {
    if (!deferred_.known(i)) {
      // The greatest value is read once from the table; after that it is carried along in
      // deferred_ with each entry noted.
      sqlite3_stmt* st = key_stmt(k, kKeyGreatest);
      if (!st) return false;
      const int rc = sqlite3_step(st);
      std::string greatest;
      if (rc == SQLITE_ROW) column_key(st, 0, k, &greatest);
      sqlite3_reset(st);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, what);
      deferred_.set_greatest(i, greatest);
    }
    // Above every value of the key: not taken, and in order.
    if (deferred_.above(i, value)) {
      deferred_.note(i, pos);
      deferred_.set_greatest(i, value);
      *added = true;
      return true;
    }
    deferred_.went_back(i);
    // Waiting entries must be in the table before the insert below, or a value equal to one of
    // them would be accepted as new.
    if (!merge_deferred(k)) return false;
  }
  if (!key_entry(k, kKeyAdd, value, pos, what)) return false;
  *added = sqlite3_changes(db_) > 0;
  return true;
}

// k names one key, and -1 stands for all. Only the first and last waiting position are handed
// over; the values are computed again from the stored records. So update and delete must merge
// before they change a record, or its entry would be built from the wrong bytes.
bool dfafile::merge_deferred(int k) {
  for (size_t i = 0; i < keys_.size(); ++i) {
    uint32_t first = 0, last = 0;
    if ((k >= 0 && static_cast<size_t>(k) != i) || !deferred_.waiting(i, &first, &last)) continue;
    // One statement: it fails whole, and the entries wait for the next try.
    sqlite3_stmt* st = key_stmt(static_cast<int>(i), keys_[i].dups ? kKeyMerge : kKeyAppend);
    if (!st) return false;
    sqlite3_bind_int64(st, 1, first);
    sqlite3_bind_int64(st, 2, last);
    if (numbered_) {
      sqlite3_bind_int64(st, 3, bulk_lo_);
      sqlite3_bind_int64(st, 4, bulk_hi_);
    }
    if (!step_done(st, "bulk write")) return false;
    // Marked as done only after the statement succeeded; a second merge of the same range would
    // insert its entries twice.
    deferred_.done(i);
  }
  return true;
}

bool dfafile::insert(const void* buffer, unsigned length) {
  return write([&] { return store(buffer, length, false); });
}

bool dfafile::update(const void* buffer, unsigned length) {
  return write([&] { return store(buffer, length, true); });
}

bool dfafile::erase() {
  return write([&] { return remove(); });
}

bool dfafile::remove() {
  const char* what = "delete refused";
  if (cur_pos_ == 0) {
    nvrt::dfa_log(path_ + ": " + what + ": no current record");
    return false;
  }
  // Once the record is gone, a merge could no longer build its waiting entry, and the delete of
  // that entry below would find nothing.
  if (!merge_deferred(-1)) return false;
  // The deleted record may have held a key's greatest value, so it has to be read from the table
  // again.
  deferred_.forget_greatest();
  // The key values must be read while the record still exists, as they name the entries to delete.
  if (!read_old(cur_pos_, &old_, what)) return false;
  if (!drop_record(cur_pos_, old_[0], what)) return false;
  for (size_t k = numbered_ ? 1 : 0; k < keys_.size(); ++k)
    if (!key_entry(static_cast<int>(k), kKeyDelete, old_[k], cur_pos_, what)) return false;
  // The walk along the current key continues from where the record stood.
  cur_pos_ = 0;
  return true;
}

// Brackets do not nest: a second begin returns false and leaves the first one open. Deferring is
// optional, and the bracket opens without it when start fails.
bool dfafile::begin() {
  found_.drop();
  if (!db_ || bracket_) return false;
  pause_read();
  std::string why;
  if (nvrt::dfa_bulk_writes() && !deferred_.start(db_, &why) && !why.empty())
    nvrt::dfa_log(path_ + ": bulk writes: " + why);  // each entry goes into its key then
  if (!exec("BEGIN IMMEDIATE")) {
    deferred_.stop();
    resume_read();
    return false;
  }
  bracket_ = true;
  // The highest position is not read yet, and the range of numbers is empty because its low end
  // lies above its high end.
  positions_ = -1;
  bulk_lo_ = 0;
  bulk_hi_ = -1;
  return true;
}

bool dfafile::commit() {
  found_.drop();
  if (!db_ || !bracket_) return false;
  // Waiting entries and the highest position belong to the same transaction as the records, so
  // they are written before COMMIT. A negative positions_ means that no insert asked for it. If
  // either write fails, COMMIT is skipped and the whole bracket is rolled back.
  bool ok = merge_deferred(-1) && (!numbered_ || positions_ < 0 || set_positions(positions_));
  bracket_ = false;
  positions_ = -1;
  ok = ok && exec("COMMIT");
  if (!ok && db_ && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  deferred_.stop();
  resume_read();
  return ok;
}

// Waiting entries are discarded with their records. The highest position was kept only in memory:
// with 41 in the meta row, positions 42 to 50 handed out in the bracket are free again, and the
// next insert gets 42.
void dfafile::abort() {
  found_.drop();
  if (!db_ || !bracket_) return;
  bracket_ = false;
  positions_ = -1;
  exec("ROLLBACK");
  deferred_.stop();
  resume_read();
}

namespace {

// Accepts 1 to 32 letters, digits, dots and underscores. The cast matters because isalnum is
// undefined for negative char values.
bool note_name(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
  return true;
}

}  // namespace

// Replaces a note of the same name. It goes through write, so inside a bracket the note is kept or
// lost with the bracket.
bool dfafile::set_note(const std::string& name, const std::string& text) {
  if (!note_name(name)) {
    nvrt::dfa_log(path_ + ": set note: bad name \"" + name + "\"");
    return false;
  }
  return write([&] {
    sqlite3_stmt* st = nullptr;
    // The statement has no slot in the cache, so it is finalized here after its one use.
    if (!stmt("INSERT OR REPLACE INTO dfa_meta VALUES (?1, ?2)", &st)) return false;
    // The prefix keeps notes apart from the file's own rows in dfa_meta: a note called positions
    // is stored as note.positions.
    const std::string key = "note." + name;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || fail(rc, "set note");
  });
}

// False covers a bad name, an absent note and a failed read; *text is then left untouched. Only
// the failed read is reported.
bool dfafile::note(const std::string& name, std::string* text) {
  if (!note_name(name)) return false;
  sqlite3_stmt* st = nullptr;
  if (!stmt("SELECT value FROM dfa_meta WHERE name = ?1", &st)) return false;
  const std::string key = "note." + name;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  const bool found = rc == SQLITE_ROW;
  if (found) {
    const unsigned char* v = sqlite3_column_text(st, 0);
    // The length is asked for after sqlite3_column_text, so it counts the bytes of that text form.
    // The copy must be made before the finalize, which frees v.
    text->assign(v ? reinterpret_cast<const char*>(v) : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_finalize(st);
  if (!found && rc != SQLITE_DONE) fail(rc, "note");
  return found;
}
