// Unsynced commits and their flush on a background job.
#include "runtime/dfa_flush.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/background.h"
#include "runtime/dfa_file.h"

namespace nvrt {

namespace {

struct Flush {
  std::string path;
  void (*done)(void*, int);
  void* arg;
  std::string error;  // empty: flushed
};

// Syncs one file; ENOENT (no such file) is reported as such.
int sync_file(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fdatasync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

void flush_work(void* arg) {
  auto* job = static_cast<Flush*>(arg);
  if (job->path.empty()) {
    job->error = "no data file";
    return;
  }
  int rc = sync_file(job->path + "-wal");
  // No log: it was copied back into the file, synced, and removed.
  if (rc == ENOENT) rc = sync_file(job->path);
  if (rc != 0) job->error = std::strerror(rc);
}

void flush_done(void* arg) {
  std::unique_ptr<Flush> job(static_cast<Flush*>(arg));
  if (!job->error.empty()) dfa_log(job->path + ": cannot flush to disk: " + job->error);
  if (job->done != nullptr) job->done(job->arg, job->error.empty() ? 1 : 0);
}

}  // namespace

void dfa_flush(const std::string& path, void (*done)(void*, int), void* arg) {
  nv_rtbackground(flush_work, flush_done, new Flush{path, done, arg, {}});
}

}  // namespace nvrt

bool dfafile::set_flushed(bool flushed) {
  // SQLite keeps the level of a transaction as it began.
  if (!db_ || !sqlite3_get_autocommit(db_)) return false;
  if (!flushed && nvrt::dfa_durable()) return exec("PRAGMA synchronous=NORMAL");
  return exec(nvrt::dfa_durable() ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
}
