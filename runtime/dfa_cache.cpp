// The settings for bulk work: the page cache of data files opened from now
// on, set on every SQLite connection as it opens (an automatic extension of
// SQLite, which runs inside sqlite3_open), and the bulk writes that
// dfafile's brackets ask for.
#include "runtime/dfa_cache.h"

#include "runtime/dfa_file.h"

#include <sqlite3.h>

#include <atomic>
#include <string>

namespace nvrt {

namespace {

std::atomic<int> g_cache_kib{0};
std::atomic<bool> g_bulk_writes{false};

int set_cache(sqlite3* db, char**, const sqlite3_api_routines*) {
  const int kib = g_cache_kib.load();
  if (kib > 0) {
    const std::string sql = "PRAGMA cache_size=-" + std::to_string(kib);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  return SQLITE_OK;
}

}  // namespace

void dfa_set_cache_kib(int kib) {
  static const bool registered =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(&set_cache)) == SQLITE_OK;
  (void)registered;
  g_cache_kib.store(kib > 0 ? kib : 0);
}

void dfa_set_bulk_writes(bool bulk) { g_bulk_writes.store(bulk); }

bool dfa_bulk_writes() { return g_bulk_writes.load(); }

}  // namespace nvrt
