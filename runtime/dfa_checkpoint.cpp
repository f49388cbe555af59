// Background checkpoints of the data files' logs: a commit hook on the
// host's connection, and a job that checkpoints on a connection of its own.
#include "runtime/dfa_checkpoint.h"

#include <sqlite3.h>

#include <map>
#include <memory>

#include "host/background.h"
#include "runtime/dfa_control.h"
#include "runtime/dfa_file.h"

namespace nvrt {

namespace {

bool g_background = false;

// One file, however many connections the host holds to it; host's thread
// only. Kept for the life of the process (a file's few bytes).
struct Watch {
  std::string path;
  int started_at = 0;    // the log's pages when the last checkpoint began
  bool running = false;  // a checkpoint job is under way
};

std::map<std::string, Watch> g_watches;

// What a job hands back from the worker.
struct Checkpoint {
  Watch* watch;
  std::string path;  // the worker's own copy
  bool durable;
  int rc = SQLITE_OK;
  std::string error;
};

void checkpoint_work(void* arg) {
  auto* job = static_cast<Checkpoint*>(arg);
  sqlite3* db = nullptr;
  job->rc = sqlite3_open_v2(job->path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (job->rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 0);
    job->rc = sqlite3_exec(db, job->durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", nullptr,
                           nullptr, nullptr);
  }
  if (job->rc == SQLITE_OK)
    job->rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // Busy: another checkpoint of the file (a tool's) runs; it does the work.
  if (job->rc != SQLITE_OK && job->rc != SQLITE_BUSY)
    job->error = db ? sqlite3_errmsg(db) : sqlite3_errstr(job->rc);
  sqlite3_close(db);
}

void checkpoint_done(void* arg) {
  std::unique_ptr<Checkpoint> job(static_cast<Checkpoint*>(arg));
  job->watch->running = false;
  if (!job->error.empty()) dfa_log(job->path + ": cannot checkpoint the log: " + job->error);
}

int on_commit(void* arg, sqlite3* db, const char* name, int pages) {
  (void)db;
  (void)name;
  Watch* watch = static_cast<Watch*>(arg);
  const bool grown = pages < watch->started_at || pages - watch->started_at >= kCheckpointPages;
  if (pages < kCheckpointPages || watch->running || !grown) return SQLITE_OK;
  watch->running = true;
  watch->started_at = pages;
  nv_rtbackground(checkpoint_work, checkpoint_done,
                  new Checkpoint{watch, watch->path, dfa_durable(), SQLITE_OK, {}});
  return SQLITE_OK;
}

}  // namespace

void dfa_set_background_checkpoints(bool on) { g_background = on; }

void dfa_checkpoint_watch(sqlite3* db, const std::string& path) {
  if (!g_background) return;
  Watch& watch = g_watches[path];
  watch.path = path;
  // The hook takes the place of SQLite's own checkpoints.
  sqlite3_wal_hook(db, on_commit, &watch);
}

}  // namespace nvrt
