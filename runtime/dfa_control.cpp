// The process-wide state of the data files (runtime/dfa_control.h): the
// switches, the write observer and the last complaint.
#include "runtime/dfa_control.h"

#include <sqlite3.h>

#include <atomic>

#include "runtime/dfa_file.h"
#include "runtime/rt_state.h"

namespace nvrt {

namespace {

bool g_durable = true;
std::atomic<int> g_cache_kib{0};
std::atomic<bool> g_bulk_writes{false};
DfaWriteObserver g_observer = nullptr;
std::string g_last_error;

// An automatic extension of SQLite: runs inside every sqlite3_open.
int set_cache(sqlite3* db, char**, const sqlite3_api_routines*) {
  const int kib = g_cache_kib.load();
  if (kib > 0) {
    const std::string sql = "PRAGMA cache_size=-" + std::to_string(kib);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  return SQLITE_OK;
}

}  // namespace

void dfa_set_durable(bool durable) { g_durable = durable; }

bool dfa_durable() { return g_durable; }

void dfa_set_cache_kib(int kib) {
  static const bool registered =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(&set_cache)) == SQLITE_OK;
  (void)registered;
  g_cache_kib.store(kib > 0 ? kib : 0);
}

void dfa_set_bulk_writes(bool bulk) { g_bulk_writes.store(bulk); }

bool dfa_bulk_writes() { return g_bulk_writes.load(); }

void dfa_set_write_observer(DfaWriteObserver observer) { g_observer = observer; }

void dfa_wrote() {
  if (g_observer) g_observer();
}

void dfa_log(std::string_view line) {
  g_last_error = std::string(line);
  host_log("data file " + g_last_error);
}

std::string dfa_last_error() { return g_last_error; }

}  // namespace nvrt
