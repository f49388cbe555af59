// The bulk tools' scan of a data file along a key: one statement, one read
// transaction.
#include "runtime/dfa_scan.h"

#include <sqlite3.h>

#include "runtime/dfa_file.h"
#include "runtime/dfa_schema.h"

namespace nvrt {

bool dfa_scan(DFAFILE file, int keynum, const DfaScanFn& f) { return file && file->scan(keynum, f); }

}  // namespace nvrt

bool dfafile::scan(int keynum, const nvrt::DfaScanFn& f) {
  if (!db_) return false;
  if (keynum < 0 || static_cast<size_t>(keynum) >= keys_.size()) {
    nvrt::dfa_log(path_ + ": scan: no key " + std::to_string(keynum));
    return false;
  }
  if (deferred_.active() && !merge_deferred(keynum)) return false;  // a bulk bracket's entries first
  // The key's table leads (CROSS JOIN keeps it outside) and gives the order;
  // each of its rows finds its record by position.
  const std::string sql = "SELECT k.pos, r.data FROM " + nvrt::dfa_key_object(keynum) +
                          " AS k CROSS JOIN dfa_records AS r ON r.pos = k.pos ORDER BY k.value, k.pos";
  if (!read_begin()) return false;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) {
    fail(rc, "scan");
  } else {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const long long pos = sqlite3_column_int64(st, 0);
      const size_t n = unpack_column(st, 1, rec_.data());
      if (!f(rec_.data(), n, static_cast<uint32_t>(pos))) break;
    }
    ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) fail(rc, "scan");
  }
  read_end();
  return ok;
}
