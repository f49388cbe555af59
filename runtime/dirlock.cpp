// The lock on a host directory (flock on NVHOST.LCK).
#include "runtime/dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nvrt {

int lock_host_dir(const std::string& dir, std::string* error) {
  std::string path = dir + "/" + kLockFileName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    char holder[32] = {0};
    ssize_t n = ::pread(fd, holder, sizeof(holder) - 1, 0);
    if (n > 0) holder[n] = 0;
    for (char& c : holder) {
      if (c == '\n') c = 0;
    }
    ::close(fd);
    if (err == EWOULDBLOCK) {
      *error = "host directory " + dir + " is in use";
      if (holder[0] != 0) *error += std::string(" by process ") + holder;
      *error += " (" + path + " is locked)";
    } else {
      *error = "cannot lock " + path + ": " + std::strerror(err);
    }
    return -1;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock itself holds; only the note for the refusal text is missing.
  }
  return fd;
}

void unlock_host_dir(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace nvrt
