// fsync of a file or of the directory that holds one.
#include "runtime/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace nvrt {

namespace {

bool sync_path(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool sync_file(const std::string& path) { return sync_path(path, 0); }

bool sync_directory_of(const std::string& path) {
  const std::filesystem::path p(path);
  return sync_path(p.has_parent_path() ? p.parent_path().string() : ".", O_DIRECTORY);
}

}  // namespace nvrt
