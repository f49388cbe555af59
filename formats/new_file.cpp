// Files built beside their final name and renamed into place.
#include "formats/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/disk_sync.h"

namespace nvqdb {

namespace {

constexpr const char* kSuffix = ".part";

// The directory and the name of a path.
void split(const std::string& path, std::string* dir, std::string* name) {
  const std::filesystem::path p(path);
  *dir = p.has_parent_path() ? p.parent_path().string() : ".";
  *name = p.filename().string();
}

// True when the pid of a temporary name belongs to no running process.
bool abandoned(const std::string& pid_text) {
  char* end = nullptr;
  const long pid = std::strtol(pid_text.c_str(), &end, 10);
  if (pid_text.empty() || *end != '\0' || pid <= 0) return false;
  if (pid == static_cast<long>(getpid())) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what killed runs left for this name: ".NAME.PID.part" and the
// files beside it ("-wal", "-shm", "-journal").
void remove_leftovers(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const std::string prefix = "." + name + ".";
  while (dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.rfind(prefix, 0) != 0) continue;
    const size_t at = entry.find(kSuffix, prefix.size());
    if (at == std::string::npos) continue;
    const std::string tail = entry.substr(at + std::strlen(kSuffix));
    if (!tail.empty() && tail != "-wal" && tail != "-shm" && tail != "-journal") continue;
    if (!abandoned(entry.substr(prefix.size(), at - prefix.size()))) continue;
    ::unlink((dir + "/" + entry).c_str());
  }
  closedir(d);
}

}  // namespace

void remove_data_file(const std::string& path) {
  for (const char* tail : {"", "-wal", "-shm", "-journal"}) ::unlink((path + tail).c_str());
}

NewFile::NewFile(const std::string& final_path, bool replace) : final_(final_path), replace_(replace) {
  std::string dir, name;
  split(final_path, &dir, &name);
  remove_leftovers(dir, name);
  temp_ = (std::filesystem::path(dir) / ("." + name + "." + std::to_string(getpid()) + kSuffix)).string();
  remove_data_file(temp_);
}

NewFile::~NewFile() {
  if (!committed_) remove_data_file(temp_);
}

bool NewFile::commit(std::string* why) {
  if (!nvrt::sync_file(temp_)) {
    *why = std::string("cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  // A data file closed whole has folded its log back into itself; a log
  // still beside it would hold writes that the renamed file lacks.
  std::error_code ec;
  for (const char* tail : {"-wal", "-journal"})
    if (std::filesystem::file_size(temp_ + tail, ec) > 0 && !ec) {
      *why = "was not closed whole (its log is still beside it)";
      return false;
    }
  for (const char* tail : {"-wal", "-shm", "-journal"}) ::unlink((temp_ + tail).c_str());
  const int rc = replace_ ? ::rename(temp_.c_str(), final_.c_str())
                          : ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE);
  if (rc != 0) {
    *why = errno == EEXIST ? std::string("exists; it is never overwritten")
                           : std::string("cannot be put in place (") + std::strerror(errno) + ")";
    return false;
  }
  committed_ = true;
  if (!nvrt::sync_directory_of(final_)) {
    *why = std::string("its directory cannot be flushed (") + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace nvqdb
