// A preloaded library for the crash trials: it counts the process's
// flushes to disk (fsync, fdatasync) and kills the process with SIGKILL
// right after the one that NV_CRASH_AFTER_SYNC names, which is right after
// a commit of a data file, a recovery file or a renamed file has reached the
// disk. NV_CRASH_COUNT names a file that holds the number of flushes so
// far, rewritten after each, so that a clean run tells how many there are.
// NV_CRASH_AFTER_UNLINK names a file (its name without directory): the
// process is killed right after it removed a file of that name, before
// anything that follows the removal.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long flushes = 0;

void after_flush() {
  ++flushes;
  if (const char* count = std::getenv("NV_CRASH_COUNT")) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", flushes);
    const int fd = ::open(count, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      if (::write(fd, text, static_cast<size_t>(n)) < 0) {
      }
      ::close(fd);
    }
  }
  const char* at = std::getenv("NV_CRASH_AFTER_SYNC");
  if (at && std::strtol(at, nullptr, 10) == flushes) ::kill(::getpid(), SIGKILL);
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  const int rc = next(fd);
  after_flush();
  return rc;
}

extern "C" int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  const int rc = next(fd);
  after_flush();
  return rc;
}

extern "C" int unlink(const char* path) {
  static auto next = real<int (*)(const char*)>("unlink");
  const int rc = next(path);
  const char* name = std::getenv("NV_CRASH_AFTER_UNLINK");
  if (rc == 0 && name != nullptr) {
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, name) == 0) ::kill(::getpid(), SIGKILL);
  }
  return rc;
}
