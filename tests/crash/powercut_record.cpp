// A preloaded library for the power-cut trials: it records what a process
// does to the files under one directory, in the order the disk is told of
// it, so that tests/crash/powercut.h can replay the states a power cut
// could leave.
//
// NV_POWERCUT_ROOT names the directory, NV_POWERCUT_TRACE the trace file
// (outside it; appended to). At the start the trace gets every directory and every file
// under the root with its bytes. From then on, at every moment the disk
// learns something (a flush of a file or a directory, a file made, renamed
// or removed, the end of the process) the library first compares every
// file it knows with what it last saw, and records what changed as writes
// of whole 512-byte sectors (and a cut, when a file got shorter); then it
// records the event itself. The writes are thus never later than the next
// flush, rename or removal that could depend on them. Writes that no such
// moment follows are recorded at the process's end.
//
// A directory made under the root is learnt when it is first flushed;
// sync() flushes everything known. Files named "*-shm" (SQLite's shared
// memory, rebuilt after a restart) are not recorded.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "tests/crash/powercut_trace.h"

namespace {

using powercut::Kind;

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int real_open(const char* path, int flags, mode_t mode) {
  static auto next = real<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

struct Known {
  std::string path;  // relative to the root; empty once removed
  std::string bytes;
};

struct Recorder {
  bool active = false;
  int trace = -1;
  std::string root;                 // canonical, without a trailing slash
  std::map<uint64_t, Known> files;  // by inode
  std::map<std::string, uint64_t> by_path;
  std::map<uint64_t, std::string> directories;  // inode -> path under the root
  std::mutex lock;

  void emit(Kind kind, uint64_t ino, uint64_t off, const std::string& path, const std::string& path2,
            const char* data, uint64_t size) {
    powercut::RecordHead head{
        static_cast<uint8_t>(kind),          {},  ino, off, static_cast<uint32_t>(path.size()),
        static_cast<uint32_t>(path2.size()), size};
    std::string out(reinterpret_cast<const char*>(&head), sizeof head);
    out += path;
    out += path2;
    out.append(data, size);
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(trace, out.data() + done, out.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // The path relative to the root, or "" when it lies outside.
  std::string relative(const std::string& absolute) const {
    if (absolute.size() <= root.size() + 1 || absolute.compare(0, root.size(), root) != 0 ||
        absolute[root.size()] != '/')
      return "";
    return absolute.substr(root.size() + 1);
  }

  std::string absolute(int dirfd, const char* path) const {
    if (path == nullptr) return "";
    std::string base;
    if (path[0] == '/') {
      base = path;
    } else {
      char where[PATH_MAX];
      if (dirfd == AT_FDCWD) {
        if (!getcwd(where, sizeof where)) return "";
      } else {
        const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
        const ssize_t n = readlink(link.c_str(), where, sizeof where - 1);
        if (n <= 0) return "";
        where[n] = 0;
      }
      base = std::string(where) + "/" + path;
    }
    // Resolves "." and ".." by hand: the file may not exist yet.
    std::string out;
    size_t at = 0;
    while (at < base.size()) {
      size_t end = base.find('/', at);
      if (end == std::string::npos) end = base.size();
      const std::string part = base.substr(at, end - at);
      at = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        const size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
        continue;
      }
      out += "/" + part;
    }
    return out;
  }

  static bool ignored(const std::string& rel) {
    return rel.size() >= 4 && rel.compare(rel.size() - 4, 4, "-shm") == 0;
  }

  static std::string read_all(const std::string& path) {
    std::string bytes;
    const int fd = real_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return bytes;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
  }

  // Records what changed in every known file since it was last seen.
  void compare_all() {
    for (auto& [ino, known] : files) {
      if (known.path.empty()) continue;
      struct stat st;
      const std::string path = root + "/" + known.path;
      if (::stat(path.c_str(), &st) != 0 || st.st_ino != ino) continue;
      const std::string now = read_all(path);
      const std::string& was = known.bytes;
      if (now == was) continue;
      if (now.size() < was.size()) emit(Kind::kTruncate, ino, now.size(), "", "", nullptr, 0);
      const size_t sector = powercut::kSector;
      size_t start = std::string::npos;
      for (size_t s = 0; s * sector < now.size(); ++s) {
        const size_t off = s * sector, len = std::min(sector, now.size() - off);
        const bool same = off + len <= was.size() && now.compare(off, len, was, off, len) == 0;
        if (!same && start == std::string::npos) start = off;
        if (same && start != std::string::npos) {
          emit(Kind::kWrite, ino, start, "", "", now.data() + start, off - start);
          start = std::string::npos;
        }
      }
      if (start != std::string::npos)
        emit(Kind::kWrite, ino, start, "", "", now.data() + start, now.size() - start);
      known.bytes = now;
    }
  }

  // A file under the root that the library did not know yet: made now.
  void learn(const std::string& rel, uint64_t ino, bool made) {
    if (rel.empty() || ignored(rel)) return;
    auto it = files.find(ino);
    if (it != files.end() && it->second.path == rel) return;
    if (it != files.end() && !it->second.path.empty()) return;  // another name of a known file
    const std::string bytes = made ? std::string() : read_all(root + "/" + rel);
    emit(made ? Kind::kCreate : Kind::kFile, ino, 0, rel, "", bytes.data(), bytes.size());
    files[ino] = Known{rel, bytes};
    by_path[rel] = ino;
  }

  void scan(const std::string& dir, const std::string& rel) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return;
    emit(Kind::kDirectory, st.st_ino, 0, rel, "", nullptr, 0);
    directories[st.st_ino] = rel;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "/" + name, sub = rel.empty() ? name : rel + "/" + name;
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) scan(path, sub);
      else if (S_ISREG(st.st_mode)) learn(sub, st.st_ino, false);
    }
    closedir(d);
  }

  void opened(int dirfd, const char* path, int fd, bool existed) {
    if (!active || fd < 0) return;
    const std::string rel = relative(absolute(dirfd, path));
    if (rel.empty()) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::lock_guard<std::mutex> hold(lock);
    compare_all();
    learn(rel, st.st_ino, !existed);
  }

  void flushed(int fd) {
    if (!active) return;
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> hold(lock);
    char where[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), where, sizeof where - 1);
    where[n > 0 ? n : 0] = 0;
    const std::string rel = n > 0 ? relative(where) : "";
    if (S_ISREG(st.st_mode)) {
      learn(rel, st.st_ino, true);
      if (!files.count(st.st_ino)) return;
    } else if (S_ISDIR(st.st_mode)) {
      // A directory made under the root since the start (perhaps with the
      // inode number of one removed meanwhile).
      auto known = directories.find(st.st_ino);
      if (!rel.empty() && (known == directories.end() || known->second != rel)) {
        directories[st.st_ino] = rel;
        emit(Kind::kDirectory, st.st_ino, 0, rel, "", nullptr, 0);
      }
      if (!directories.count(st.st_ino)) return;
    }
    compare_all();
    emit(Kind::kSync, st.st_ino, 0, "", "", nullptr, 0);
  }

  // sync(): everything known is on the disk.
  void flushed_all() {
    if (!active) return;
    std::lock_guard<std::mutex> hold(lock);
    compare_all();
    for (const auto& [ino, known] : files) emit(Kind::kSync, ino, 0, "", "", nullptr, 0);
    for (const auto& [ino, path] : directories) emit(Kind::kSync, ino, 0, "", "", nullptr, 0);
  }

  // Before a rename or a removal: what it moves is known and up to date.
  void before_change(const std::string& rel) {
    struct stat st;
    if (!rel.empty() && ::lstat((root + "/" + rel).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      learn(rel, st.st_ino, true);
    compare_all();
  }

  void renamed(const std::string& from, const std::string& to) {
    if (from.empty() && to.empty()) return;
    if (from.empty()) {  // into the root from outside: a new file
      struct stat st;
      if (::stat((root + "/" + to).c_str(), &st) == 0) learn(to, st.st_ino, false);
      return;
    }
    auto replaced = by_path.find(to);
    if (replaced != by_path.end()) files[replaced->second].path.clear();
    auto it = by_path.find(from);
    const uint64_t ino = it == by_path.end() ? 0 : it->second;
    if (it != by_path.end()) by_path.erase(it);
    if (to.empty()) {  // out of the root: as good as removed
      emit(Kind::kUnlink, 0, 0, from, "", nullptr, 0);
      if (ino) files[ino].path.clear();
      return;
    }
    emit(Kind::kRename, 0, 0, from, to, nullptr, 0);
    if (ino) {
      files[ino].path = to;
      by_path[to] = ino;
    }
  }

  void removed(const std::string& rel) {
    auto it = by_path.find(rel);
    if (it == by_path.end()) return;
    files[it->second].path.clear();
    by_path.erase(it);
    emit(Kind::kUnlink, 0, 0, rel, "", nullptr, 0);
  }
};

Recorder& recorder() {
  static Recorder* r = new Recorder;  // never destroyed: it records to the end
  return *r;
}

__attribute__((constructor)) void start() {
  const char* root = std::getenv("NV_POWERCUT_ROOT");
  const char* trace = std::getenv("NV_POWERCUT_TRACE");
  if (!root || !trace) return;
  Recorder& r = recorder();
  char canonical[PATH_MAX];
  if (!realpath(root, canonical)) return;
  r.root = canonical;
  // Appended to, so that the driver may add its marks (powercut::mark).
  r.trace = real_open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (r.trace < 0) return;
  std::lock_guard<std::mutex> hold(r.lock);
  r.scan(r.root, "");
  r.active = true;
}

__attribute__((destructor)) void finish() {
  Recorder& r = recorder();
  if (!r.active) return;
  std::lock_guard<std::mutex> hold(r.lock);
  r.compare_all();
  r.emit(Kind::kEnd, 0, 0, "", "", nullptr, 0);
  r.active = false;
}

bool exists(int dirfd, const char* path) {
  struct stat st;
  return path && fstatat(dirfd, path, &st, 0) == 0;
}

int open_at(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  const bool existed = recorder().active && exists(dirfd, path);
  int fd;
  if (dirfd == AT_FDCWD && std::strcmp(name, "open") == 0) {
    fd = real_open(path, flags, mode);
  } else if (std::strcmp(name, "openat") == 0 || std::strcmp(name, "openat64") == 0) {
    static auto next = real<int (*)(int, const char*, int, ...)>("openat");
    fd = next(dirfd, path, flags, mode);
  } else {
    static auto next = real<int (*)(const char*, int, ...)>("open64");
    fd = next(path, flags, mode);
  }
  recorder().opened(dirfd, path, fd, existed);
  return fd;
}

mode_t mode_of(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

std::string rel_of(int dirfd, const char* path) {
  Recorder& r = recorder();
  return r.relative(r.absolute(dirfd, path));
}

int do_rename(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  Recorder& r = recorder();
  std::unique_lock<std::mutex> hold(r.lock, std::defer_lock);
  std::string a, b;
  if (r.active) {
    a = rel_of(olddir, from);
    b = rel_of(newdir, to);
    hold.lock();
    if (!a.empty() || !b.empty()) r.before_change(a);
  }
  static auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int rc = next(olddir, from, newdir, to, flags);
  if (rc == 0 && r.active && !(a.empty() && b.empty())) r.renamed(a, b);
  return rc;
}

template <typename Call>
int do_unlink(int dirfd, const char* path, Call call) {
  Recorder& r = recorder();
  std::unique_lock<std::mutex> hold(r.lock, std::defer_lock);
  std::string rel;
  if (r.active) {
    rel = rel_of(dirfd, path);
    hold.lock();
    if (!rel.empty()) r.before_change(rel);
  }
  const int rc = call();
  if (rc == 0 && r.active && !rel.empty()) r.removed(rel);
  return rc;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return open_at("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return open_at("open64", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return open_at("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return open_at("openat64", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return open_at("open", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
  return open_at("open64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode) {
  const bool existed = recorder().active && exists(AT_FDCWD, path);
  static auto next = real<FILE* (*)(const char*, const char*)>("fopen");
  FILE* f = next(path, mode);
  if (f) recorder().opened(AT_FDCWD, path, fileno(f), existed);
  return f;
}

FILE* fopen64(const char* path, const char* mode) {
  const bool existed = recorder().active && exists(AT_FDCWD, path);
  static auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
  FILE* f = next(path, mode);
  if (f) recorder().opened(AT_FDCWD, path, fileno(f), existed);
  return f;
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  const int rc = next(fd);
  if (rc == 0) recorder().flushed(fd);
  return rc;
}

int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  const int rc = next(fd);
  if (rc == 0) recorder().flushed(fd);
  return rc;
}

void sync() {
  static auto next = real<void (*)()>("sync");
  next();
  recorder().flushed_all();
}

int rename(const char* from, const char* to) { return do_rename(AT_FDCWD, from, AT_FDCWD, to, 0); }
int renameat(int olddir, const char* from, int newdir, const char* to) {
  return do_rename(olddir, from, newdir, to, 0);
}
int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  return do_rename(olddir, from, newdir, to, flags);
}

int unlink(const char* path) {
  static auto next = real<int (*)(const char*)>("unlink");
  return do_unlink(AT_FDCWD, path, [&] { return next(path); });
}

int unlinkat(int dirfd, const char* path, int flags) {
  static auto next = real<int (*)(int, const char*, int)>("unlinkat");
  return do_unlink(dirfd, path, [&] { return next(dirfd, path, flags); });
}

int remove(const char* path) {
  static auto next = real<int (*)(const char*)>("remove");
  return do_unlink(AT_FDCWD, path, [&] { return next(path); });
}

}  // extern "C"
