// Replaying a recorder's trace as the states a power cut leaves.
#include "tests/crash/powercut.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace powercut {

namespace {

namespace fs = std::filesystem;

// The recorder never learns a file under such a name, but a recorded rename can still give one to
// a known file, so the result is filtered as well.
bool ignored(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, "-shm") == 0;
}

// Paths are relative to the root, so a file directly in it yields "", the key under which the
// root's own directory record is stored.
std::string parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Data changes become durable by a flush of the file's inode, changes of names by a flush of the
// directory's inode.
bool is_data(Kind k) { return k == Kind::kWrite || k == Kind::kTruncate; }
bool is_name(Kind k) { return k == Kind::kCreate || k == Kind::kRename || k == Kind::kUnlink; }

// Puts data[from, from + size) at off + from. A gap before it is filled with zeros: keeping only
// the second sector of a 1024-byte write into an empty file gives 512 zero bytes, then the sector.
void write_into(std::string* bytes, uint64_t off, const std::string& data, size_t from, size_t size) {
  if (bytes->size() < off + from + size) bytes->resize(off + from + size, '\0');
  bytes->replace(off + from, size, data, from, size);
}

}  // namespace

bool read_trace(const std::string& file, std::vector<Record>* records) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  records->clear();
  RecordHead head;
  while (in.read(reinterpret_cast<char*>(&head), sizeof head)) {
    Record r;
    r.kind = static_cast<Kind>(head.kind);
    r.ino = head.ino;
    r.off = head.off;
    r.path.resize(head.path_size);
    r.path2.resize(head.path2_size);
    r.data.resize(head.data_size);
    if (!in.read(r.path.data(), head.path_size) || !in.read(r.path2.data(), head.path2_size) ||
        !in.read(r.data.data(), static_cast<std::streamsize>(head.data_size)))
      return false;
    records->push_back(std::move(r));
  }
  // A clean end is a read of a head that got no bytes at all; a count above zero means the trace
  // stops inside a head.
  return in.eof() && in.gcount() == 0;
}

// Only the leading run counts: directory and file records can also appear later, when a directory
// is first flushed or a file is renamed into the root.
size_t start_of(const std::vector<Record>& records) {
  size_t i = 0;
  while (i < records.size() && (records[i].kind == Kind::kDirectory || records[i].kind == Kind::kFile)) ++i;
  return i;
}

size_t end_of(const std::vector<Record>& records) {
  // The kind is the outer loop, so a mark wins over an end record wherever the two stand.
  for (Kind k : {Kind::kMark, Kind::kEnd})
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].kind == k) return i;
  return records.size();
}

bool mark(const std::string& trace) {
  std::ofstream out(trace, std::ios::binary | std::ios::app);
  // All sizes are zero, so read_trace takes the head as a whole record. Both this stream and the
  // recorder append, so neither overwrites the other.
  RecordHead head{static_cast<uint8_t>(Kind::kMark), {}, 0, 0, 0, 0, 0};
  out.write(reinterpret_cast<const char*>(&head), sizeof head);
  return static_cast<bool>(out);
}

// Works in two passes: backwards to find what is durable, then forwards to replay the records. rng
// is dereferenced only for Disk::kRandom.
std::map<std::string, std::string> crash_state(const std::vector<Record>& records, size_t cut,
                                               std::mt19937* rng, Disk disk) {
  cut = std::min(std::max(cut, start_of(records)), records.size());
  std::map<std::string, uint64_t> directories;
  for (const Record& r : records)
    if (r.kind == Kind::kDirectory) directories[r.path] = r.ino;
  auto directory_of = [&](const std::string& path) {
    auto it = directories.find(parent(path));
    return it != directories.end() ? it->second : directories[""];
  };
  // What reached the disk for certain: each change followed by a flush of
  // its file (or directory) before the cut.
  std::vector<bool> durable(cut, false);
  // Inodes flushed between the record being looked at and the cut.
  std::set<uint64_t> flushed_later;
  size_t last_name = 0;  // one past the last change of a name that is durable
  for (size_t i = cut; i-- > 0;) {
    const Record& r = records[i];
    if (r.kind == Kind::kSync) flushed_later.insert(r.ino);
    if (is_data(r.kind)) durable[i] = flushed_later.count(r.ino) != 0;
    // The first hit going backwards is the latest durable change, and the journal's order makes
    // every earlier one durable too, in whatever directory. With a rename at 7, its directory's
    // flush at 8, a create at 9 and the cut at 10, last_name is 8 and one change is pending.
    if (is_name(r.kind) && last_name == 0 &&
        flushed_later.count(directory_of(r.kind == Kind::kRename ? r.path2 : r.path)))
      last_name = i + 1;
    // An inode number made anew: the flushes after it are of the new file.
    if (r.kind == Kind::kCreate) flushed_later.erase(r.ino);
  }
  // Of the changes of names after that, the disk got some first ones.
  size_t pending = 0;
  for (size_t i = last_name; i < cut; ++i) pending += is_name(records[i].kind) ? 1 : 0;
  size_t names_kept = disk == Disk::kRandom         ? std::uniform_int_distribution<size_t>(0, pending)(*rng)
                      : disk == Disk::kNamesNotData ? pending
                                                    : 0;
  const bool random = disk == Disk::kRandom;

  // Files by a number of their own: a file system gives a removed file's
  // inode number to a new one.
  std::map<std::string, uint64_t> names;
  std::map<uint64_t, std::string> bytes;
  std::map<uint64_t, uint64_t> file_of;  // inode number -> the file it is now
  uint64_t files_made = 0;
  std::uniform_int_distribution<int> fate(0, 2), coin(0, 1);
  for (size_t i = 0; i < cut; ++i) {
    const Record& r = records[i];
    bool kept = true;
    // Counts down, so the kept changes are a prefix: with three pending and names_kept 2, the
    // first two stay and the third is lost.
    if (is_name(r.kind) && i >= last_name) kept = names_kept > 0 && names_kept-- > 0;
    switch (r.kind) {
      case Kind::kFile:
        file_of[r.ino] = ++files_made;
        names[r.path] = files_made;
        bytes[files_made] = r.data;
        break;
      case Kind::kCreate:
        // Done even when the name is lost, so that later writes to this inode reach the new file
        // and not the inode's former one.
        file_of[r.ino] = ++files_made;
        bytes[files_made] = std::string();
        if (kept) names[r.path] = files_made;
        break;
      case Kind::kRename:
        if (kept && names.count(r.path)) {
          names[r.path2] = names[r.path];
          names.erase(r.path);
        }
        break;
      case Kind::kUnlink:
        // The bytes stay in the map, but without a name they do not reach the result.
        if (kept) names.erase(r.path);
        break;
      case Kind::kTruncate:
        if (durable[i] || (random && coin(*rng))) bytes[file_of[r.ino]].resize(r.off, '\0');
        break;
      case Kind::kWrite: {
        // 0 keeps the write whole, 1 loses it, 2 tears it.
        const int f = durable[i] ? 0 : random ? fate(*rng) : 1;
        std::string* file = &bytes[file_of[r.ino]];
        if (f == 0) {
          write_into(file, r.off, r.data, 0, r.data.size());
        } else if (f == 2) {  // torn: each sector on its own
          // The last piece may be short: 1300 bytes are drawn as 512, 512 and 276.
          for (size_t at = 0; at < r.data.size(); at += kSector)
            if (coin(*rng)) write_into(file, r.off, r.data, at, std::min(kSector, r.data.size() - at));
        }
        break;
      }
      default: break;
    }
  }
  std::map<std::string, std::string> files;
  for (const auto& [path, file] : names)
    if (!ignored(path)) files[path] = bytes[file];
  return files;
}

bool materialise(const std::string& dir, const std::vector<Record>& records,
                 const std::map<std::string, std::string>& files) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  // Takes directories from the whole trace, including those recorded after the cut.
  for (const Record& r : records)
    if (r.kind == Kind::kDirectory && !r.path.empty()) fs::create_directories(fs::path(dir) / r.path, ec);
  for (const auto& [path, data] : files) {
    fs::create_directories((fs::path(dir) / path).parent_path(), ec);
    std::ofstream out(fs::path(dir) / path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  return true;
}

std::vector<std::string> recording_env(const std::string& library, const std::string& root,
                                       const std::string& trace) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // AddressSanitizer refuses to start when another library is loaded before its runtime, as a
  // preloaded one is, unless this check is off. Options already set are kept in front, joined by a
  // colon.
  return {"LD_PRELOAD=" + library,
          "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0",
          "NV_POWERCUT_ROOT=" + root, "NV_POWERCUT_TRACE=" + trace};
}

std::string record_test_child(const std::string& library, const std::string& root, const std::string& trace,
                              const std::vector<std::string>& env, const std::string& filter,
                              std::vector<Record>* records) {
  const pid_t pid = fork();
  if (pid < 0) return "cannot fork";
  if (pid == 0) {
    // putenv keeps the pointer it is given, hence the copies. The caller's env comes second, so it
    // replaces a variable of the same name.
    for (const std::string& e : recording_env(library, root, trace)) putenv(strdup(e.c_str()));
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    const std::string only = "--gtest_filter=" + filter;
    // The loader reads LD_PRELOAD at exec, so the environment must be set by now. execl returns
    // only on failure; _exit then skips the exit handlers and buffers inherited from the parent.
    execl("/proc/self/exe", "recorded-child", only.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  // The recorder writes its last changes and the end record as the child exits, so the trace is
  // read only after this.
  waitpid(pid, &status, 0);
  // The message holds the raw wait status: an exit code of 1 shows as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the recorded child ended with status " + std::to_string(status);
  if (!read_trace(trace, records)) return "cannot read the trace " + trace;
  return "";
}

}  // namespace powercut
