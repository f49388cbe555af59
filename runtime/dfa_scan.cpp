// The bulk tools' scans of a data file (runtime/dfa_scan.h): one statement,
// one read transaction.
#include "runtime/dfa_scan.h"

#include <sqlite3.h>

#include "runtime/dfa_file.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_schema.h"

namespace nvrt {

namespace {

// SplitMix64's finalizer: spreads every bit of x over the result.
uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

void DfaDigest::add(std::string_view value, uint32_t pos) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a over the value
  for (unsigned char c : value) h = (h ^ c) * 0x100000001b3ULL;
  ++count;
  sum += mix(h ^ mix(pos));
}

bool dfa_scan(DFAFILE file, int keynum, const DfaScanFn& f) {
  return file &&
         file->scan(
             keynum, [&](const unsigned char* data, size_t n, uint32_t pos, bool) { return f(data, n, pos); },
             false);
}

bool dfa_scan_entries(DFAFILE file, int keynum, const DfaEntryFn& f) {
  return file && file->scan(keynum, f, true);
}

bool dfa_scan_records(DFAFILE file, const DfaScanFn& f, std::vector<DfaDigest>* digests) {
  return file && file->scan_records(f, digests);
}

bool dfa_scan_key(DFAFILE file, int keynum, const DfaKeyFn& f, DfaDigest* digest) {
  return file && file->scan_key(keynum, f, digest);
}

}  // namespace nvrt

template <class Row>
bool dfafile::scan_rows(const std::string& sql, Row row) {
  if (!read_begin()) return false;
  // The statement below is no cached one: a bracket's transaction that has
  // not begun yet begins here, so that what the bracket reads after the
  // scan sees the same state.
  if (txn_.lazy() && !begin_read()) {
    read_end();
    return false;
  }
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) {
    fail(rc, "scan");
  } else {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW && row(st)) {
    }
    ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) fail(rc, "scan");
  }
  read_end();
  return ok;
}

std::string dfafile::reachable() {
  return "((r.shift = 1 AND NOT EXISTS (SELECT 1 FROM dfa_moved AS m WHERE m.pos = r.value + 1)) OR EXISTS "
         "(SELECT 1 FROM dfa_moved AS m WHERE m.pos = r.value + r.shift AND m.value = r.value))";
}

bool dfafile::scan_key_checked(int keynum) {
  if (!db_) return false;
  if (keynum < 0 || static_cast<size_t>(keynum) >= keys_.size()) {
    nvrt::dfa_log(path_ + ": scan: no key " + std::to_string(keynum));
    return false;
  }
  return !deferred_.active() || merge_deferred(keynum);  // a bulk bracket's entries first
}

bool dfafile::scan(int keynum, const nvrt::DfaEntryFn& f, bool entries) {
  if (!scan_key_checked(keynum)) return false;
  // The key's table leads (CROSS JOIN keeps it outside) and gives the order;
  // each of its rows finds its record by position. The entries' scan keeps
  // an entry without its record (LEFT JOIN, the key's table outside too).
  const std::string pos = key_pos(keynum, "k");
  std::string sql = "SELECT " + pos + ", r.data, k.value" + (numbered_ ? ", r.value" : "") + " FROM " +
                    nvrt::dfa_key_object(keynum) + " AS k" +
                    (numbered_ ? nvrt::dfa_record_join(pos)
                               : (entries ? " LEFT JOIN" : " CROSS JOIN") +
                                     std::string(" dfa_records AS r ON r.pos = ") + pos) +
                    " ORDER BY k.value, " + pos;
  // Kept by number, key 0 is the records table; an entry's record is
  // missing where a read by its position does not find it.
  if (numbered_ && keynum == 0)
    sql = entries ? "SELECT r.value + r.shift, CASE WHEN " + reachable() +
                        " THEN r.data END, r.value, r.value FROM dfa_records AS r ORDER BY r.value"
                  : "SELECT value + shift, data, value, value FROM dfa_records ORDER BY value";
  const dfa_keydef& key = keys_[static_cast<size_t>(keynum)];
  std::string value, stored;
  int fault = SQLITE_OK;
  const bool read = scan_rows(sql, [&](sqlite3_stmt* st) {
    const long long pos = sqlite3_column_int64(st, 0);
    bool missing = sqlite3_column_type(st, 1) == SQLITE_NULL;
    size_t n = missing ? 0 : unpack_column(st, 1, rec_.data(), 3);
    // Kept by number, a record not at its number + 1 is read by position.
    if (missing && numbered_ && keynum != 0 && pos > 0 && pos <= UINT32_MAX) {
      const int rc = fetch(static_cast<uint32_t>(pos), &n);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fault = rc;  // reported once the scan's statement is done
        return false;
      }
      missing = rc != SQLITE_ROW;
    }
    if (missing && !entries) return true;  // as the walk: an entry without its record is none
    bool agrees = !missing;
    if (entries && agrees) {
      nvrt::dfa_key_from_record(key, rec_.data(), n, &value);
      column_key(st, 2, keynum, &stored);
      agrees = value == stored;
    }
    return f(missing ? nullptr : rec_.data(), n, static_cast<uint32_t>(pos), agrees);
  });
  return fault == SQLITE_OK ? read : fail(fault, "scan");
}

bool dfafile::scan_records(const nvrt::DfaScanFn& f, std::vector<nvrt::DfaDigest>* digests) {
  if (!db_) return false;
  if (!merge_deferred(-1)) return false;
  digests->assign(keys_.size(), nvrt::DfaDigest{});
  std::string value;
  // Kept by number, the records table is in the order of the numbers.
  const char* sql = numbered_ ? "SELECT value + shift, data, value FROM dfa_records"
                              : "SELECT pos, data FROM dfa_records ORDER BY pos";
  return scan_rows(sql, [&](sqlite3_stmt* st) {
    const long long pos = sqlite3_column_int64(st, 0);
    const size_t n = unpack_column(st, 1, rec_.data(), 2);
    for (size_t k = 0; k < keys_.size(); ++k) {
      nvrt::dfa_key_from_record(keys_[k], rec_.data(), n, &value);
      (*digests)[k].add(value, static_cast<uint32_t>(pos));
    }
    return f(rec_.data(), n, static_cast<uint32_t>(pos));
  });
}

bool dfafile::scan_key(int keynum, const nvrt::DfaKeyFn& f, nvrt::DfaDigest* digest) {
  if (!scan_key_checked(keynum)) return false;
  *digest = nvrt::DfaDigest{};
  const std::string pos = key_pos(keynum, "");
  const std::string order =
      keys_[static_cast<size_t>(keynum)].dups ? " ORDER BY value, pos" : " ORDER BY value";
  std::string value;
  // Kept by number, key 0's entries are the records with the position a
  // read by position finds them at (0 where it does not).
  const std::string sql =
      numbered_ && keynum == 0
          ? "SELECT r.value, CASE WHEN " + reachable() +
                " THEN r.value + r.shift ELSE 0 END FROM dfa_records AS r ORDER BY r.value"
          : "SELECT value, " + pos + " FROM " + nvrt::dfa_key_object(keynum) + order;
  return scan_rows(sql, [&](sqlite3_stmt* st) {
    column_key(st, 0, keynum, &value);
    const uint32_t p = static_cast<uint32_t>(sqlite3_column_int64(st, 1));
    digest->add(value, p);
    return f(reinterpret_cast<const unsigned char*>(value.data()), value.size(), p);
  });
}
