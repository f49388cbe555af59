// The conversion of data files of versions 1 and 2 (runtime/dfa_convert.h).
#include "runtime/dfa_convert.h"

#include <sqlite3.h>

#include "runtime/dfa_column.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_pack.h"
#include "runtime/dfa_schema.h"

namespace nvrt {

namespace {

class Converter {
 public:
  // What copy binds as the value: the record's data packed, the value of
  // key made from the record's data, or the stored value itself; for a
  // records table by number (?1 the number, ?3 the packed data) the data
  // of version 1 (unpacked) or 2 (packed already).
  enum Source { kPacked, kFromRecord, kStored, kUnpacked, kPackedAlready };

  Converter(sqlite3* db, const std::vector<dfa_keydef>& keys)
      : db_(db), keys_(keys), numbered_(dfa_numbered(kDfaVersion, keys)) {}

  bool run(int version, bool rebuild, std::string* why) {
    bool ok =
        exec("BEGIN IMMEDIATE") && (version == kDfaOldVersion ? convert() : relayout()) &&
        exec("UPDATE dfa_meta SET value = '" + std::to_string(kDfaVersion) + "' WHERE name = 'version'");
    if (ok) ok = exec("COMMIT");
    if (!ok) {
      *why = error_;
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    // The old columns, indexes and tables left free pages behind.
    if (rebuild) sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
    return true;
  }

 private:
  // From version 1: the records packed, each key's table made from them.
  bool convert() {
    sqlite3_int64 seq = 0;
    if (!query_int("SELECT seq FROM sqlite_sequence WHERE name = 'dfa_records'", &seq)) return false;
    if (!exec("ALTER TABLE dfa_records RENAME TO dfa_old_records") ||
        !exec(dfa_records_sql(kDfaVersion, keys_)))
      return false;
    if (numbered_ ? !number_records(seq, kUnpacked)
                  : !copy("SELECT pos, data FROM dfa_old_records ORDER BY pos",
                          "INSERT INTO dfa_records(pos, data) VALUES (?2, ?1)", -1, kPacked))
      return false;
    for (size_t k = 0; k < keys_.size(); ++k) {
      const int kk = static_cast<int>(k);
      if (!exec("DROP INDEX " + dfa_key_object(kk))) return false;
      if (numbered_ && k == 0) continue;  // the records table is key 0's
      // Read in the order of the old index, so that the new table is
      // written in key order, its pages filled.
      const std::string column = dfa_old_key_column(kk);
      if (!exec(dfa_key_table_sql(kk, keys_[k], dfa_key_layout(kDfaVersion, keys_[k]))) ||
          !copy("SELECT pos, data FROM dfa_old_records ORDER BY " + column + ", pos",
                dfa_key_insert_sql(kk, dfa_key_layout(kDfaVersion, keys_[k])), kk, kFromRecord))
        return false;
    }
    if (!exec("DROP TABLE dfa_old_records")) return false;
    if (numbered_) return true;
    // Positions are never handed out again: the highest one ever given
    // stays, even when its record is gone.
    if (!exec("INSERT INTO sqlite_sequence(name, seq) SELECT 'dfa_records', 0 WHERE NOT EXISTS "
              "(SELECT 1 FROM sqlite_sequence WHERE name = 'dfa_records')") ||
        !exec("UPDATE sqlite_sequence SET seq = max(seq, " + std::to_string(seq) +
              ") WHERE name = 'dfa_records'"))
      return false;
    return true;
  }

  // From version 2: a file kept by number gets its records table by number
  // (and loses key 0's table); the tables of the other keys whose layout
  // is another one now are written again, in their order.
  bool relayout() {
    if (numbered_) {
      sqlite3_int64 seq = 0;
      if (!query_int("SELECT seq FROM sqlite_sequence WHERE name = 'dfa_records'", &seq) ||
          !exec("ALTER TABLE dfa_records RENAME TO dfa_old_records") ||
          !exec(dfa_records_sql(kDfaVersion, keys_)) || !number_records(seq, kPackedAlready) ||
          !exec("DROP TABLE dfa_old_records") || !exec("DROP TABLE " + dfa_key_object(0)))
        return false;
    }
    for (size_t k = numbered_ ? 1 : 0; k < keys_.size(); ++k) {
      const DfaKeyLayout layout = dfa_key_layout(kDfaVersion, keys_[k]);
      if (layout == DfaKeyLayout::kBytes) continue;
      const int kk = static_cast<int>(k);
      const std::string table = dfa_key_object(kk);
      if (!exec("ALTER TABLE " + table + " RENAME TO dfa_old_key") ||
          !exec(dfa_key_table_sql(kk, keys_[k], layout)) ||
          !copy("SELECT pos, value FROM dfa_old_key ORDER BY value, pos", dfa_key_insert_sql(kk, layout), kk,
                kStored) ||
          !exec("DROP TABLE dfa_old_key"))
        return false;
    }
    return true;
  }

  // The records of dfa_old_records into a records table by number: each
  // under the number its bytes hold (two records of one number fail the
  // conversion), the ones not at their number + 1 listed in dfa_moved, and
  // the highest position ever handed out (seq, or a record's) kept.
  bool number_records(sqlite3_int64 seq, Source source) {
    return exec(kDfaMovedSql) &&
           copy("SELECT pos, data FROM dfa_old_records ORDER BY pos",
                "INSERT INTO dfa_records(value, shift, data) VALUES (?1, ?2 - ?1, ?3)", 0, source) &&
           exec(
               "INSERT INTO dfa_moved(pos, value) SELECT value + shift, value FROM dfa_records WHERE shift "
               "<> 1") &&
           exec("INSERT INTO dfa_meta(name, value) SELECT 'positions', CAST(max(" + std::to_string(seq) +
                ", coalesce((SELECT max(value + shift) FROM dfa_records), 0)) AS TEXT)");
  }

  // Steps through the rows of from (position, data or stored value) and
  // binds to the statement into the value (see Source) as ?1 and the
  // position as ?2.
  bool copy(const std::string& from, const std::string& into, int key, Source source) {
    sqlite3_stmt* in = nullptr;
    sqlite3_stmt* out = nullptr;
    bool ok = prepare(from, &in) && prepare(into, &out);
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(in)) == SQLITE_ROW) {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(in, 1));
      const size_t n = data ? static_cast<size_t>(sqlite3_column_bytes(in, 1)) : 0;
      std::string value;
      if (source == kPacked) {
        value = dfa_pack(data, n);
        sqlite3_bind_blob(out, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      } else if (source == kUnpacked || source == kPackedAlready) {
        // The record without its number, which the records table's key
        // holds.
        const dfa_keydef& k = keys_[0];
        size_t len = n;
        if (source == kUnpacked) {
          rec_.assign(data, data + n);
        } else {
          rec_.resize(65536);
          len = dfa_unpack(data, n, rec_.data(), rec_.size());
        }
        value = dfa_key_from_record(k, rec_.data(), len);
        dfa_blank_number(k, rec_.data(), len);
        const std::string packed = dfa_pack(rec_.data(), len);
        sqlite3_int64 number = 0;
        for (unsigned char c : value) number = number << 8 | c;
        sqlite3_bind_int64(out, 1, number);
        sqlite3_bind_blob(out, 3, packed.data(), static_cast<int>(packed.size()), SQLITE_TRANSIENT);
      } else {
        const dfa_keydef& k = keys_[static_cast<size_t>(key)];
        if (source == kFromRecord) value = dfa_key_from_record(k, data, n);
        else value.assign(reinterpret_cast<const char*>(data), n);
        if (source == kStored && n != k.segs[0].length) {
          error_ = "a value of key " + std::to_string(key) + " that is no number of its segment";
          ok = false;
          break;
        }
        dfa_bind_key(out, 1, dfa_key_layout(kDfaVersion, k), k, value);
      }
      sqlite3_bind_int64(out, 2, sqlite3_column_int64(in, 0));
      if (sqlite3_step(out) != SQLITE_DONE) {
        ok = false;
        error_ = sqlite3_errmsg(db_);
      }
      sqlite3_reset(out);
    }
    if (ok && rc != SQLITE_DONE) {
      ok = false;
      error_ = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(in);
    sqlite3_finalize(out);
    return ok;
  }

  bool query_int(const char* sql, sqlite3_int64* out) {
    sqlite3_stmt* st = nullptr;
    if (!prepare(sql, &st)) return false;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) *out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    error_ = sqlite3_errstr(rc);
    return false;
  }

  bool prepare(const std::string& sql, sqlite3_stmt** st) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, st, nullptr) == SQLITE_OK) return true;
    error_ = sqlite3_errmsg(db_);
    return false;
  }

  bool exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error_ = sqlite3_errmsg(db_);
    return false;
  }

  sqlite3* db_;
  const std::vector<dfa_keydef>& keys_;
  const bool numbered_;
  std::vector<unsigned char> rec_;
  std::string error_;
};

}  // namespace

bool dfa_convert_old(sqlite3* db, int version, const std::vector<dfa_keydef>& keys, bool rebuild,
                     std::string* why) {
  return Converter(db, keys).run(version, rebuild, why);
}

}  // namespace nvrt
