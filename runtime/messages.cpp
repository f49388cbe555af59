// Message files: open files, the selection stack, options read fresh from
// disk, and formatted messages.
#include "host/messages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ascii_case.h"
#include "host/output.h"
#include "host/text.h"
#include "runtime/msgfile.h"
#include "runtime/rt_format.h"
#include "runtime/rt_state.h"

// An open message file: the name the module gave, and its content as read
// at opnmsg.
struct msgfile {
  std::string name;
  nvrt::MsgContent content;
};

namespace nvrt {

namespace {

// A module may select its file at every call without restoring it; the
// stack keeps only the most recent selections.
constexpr size_t kStackDepth = 64;

std::vector<std::unique_ptr<msgfile>>& open_files() {
  static std::vector<std::unique_ptr<msgfile>> files;
  return files;
}

msgfile* current = nullptr;
std::vector<msgfile*> stack;

bool regular_file(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool read_file(const std::string& name, MsgContent* content, std::string* problem) {
  std::string path = map_path(name);
  int line = 0;
  std::string reason;
  bool ok = regular_file(path) && load_messages(path, content, &line, &reason);
  if (!ok) {
    if (reason.empty()) reason = "cannot be read";
    *problem = line > 0 ? name + " line " + std::to_string(line) + ": " + reason : name + ": " + reason;
  }
  return ok;
}

// The entry n of the current file as it is on disk now, or null. Falls back
// on the copy read at opnmsg when the file has become unusable.
const MsgEntry* fresh_option(int n, MsgContent* scratch) {
  if (!current) {
    host_log("option " + std::to_string(n) + ": no message file selected");
    return nullptr;
  }
  std::string problem;
  const MsgContent* c = &current->content;
  if (read_file(current->name, scratch, &problem)) c = scratch;
  else host_log(problem + " (options taken as read at start)");
  auto it = c->entries.find(n);
  if (it == c->entries.end()) return nullptr;
  return &it->second;
}

// The option n for a reader that gives `fallback` for a missing one. A
// fault of the option's line is logged with the file and the line; an
// option that the fault leaves unusable counts as missing (null), with
// *told set, since the log already says what was taken instead.
const MsgEntry* option(int n, const std::string& fallback, MsgContent* scratch, bool* told) {
  *told = false;
  const MsgEntry* e = fresh_option(n, scratch);
  if (!e || e->fault.empty()) return e;
  std::string where = current->name + " line " + std::to_string(e->line) + ": " + e->fault;
  if (e->usable) {
    host_log(where);
    return e;
  }
  host_log(where + "; " + fallback + " taken");
  *told = true;
  return nullptr;
}

const MsgEntry* entry(int n) {
  if (!current) return nullptr;
  auto it = current->content.entries.find(n);
  return it == current->content.entries.end() ? nullptr : &it->second;
}

// The shipped file of the same name as name, if the host names a folder
// of them and it holds one other than name itself.
std::string shipped_copy(const std::string& name) {
  const std::string& folder = rt().settings.shipped_messages;
  if (folder.empty()) return std::string();
  const size_t cut = name.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  for (char& c : base) c = ascii_upper(c);
  const std::string path = folder + "/" + base;
  if (!regular_file(path)) return std::string();
  const std::string own = map_path(name);
  struct stat a, b;
  if (stat(own.c_str(), &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino)
    return std::string();
  return path;
}

// Takes into content the messages of the shipped file that it lacks, and
// says once which they were. Options are not taken: a missing option has
// its reader's default.
void add_shipped_messages(const std::string& name, MsgContent* content) {
  const std::string path = shipped_copy(name);
  if (path.empty()) return;
  MsgContent shipped;
  int line = 0;
  std::string reason;
  if (!load_messages(path, &shipped, &line, &reason)) {
    host_log(path + ": " + reason + " (no shipped texts for " + name + ")");
    return;
  }
  std::string added;
  for (const auto& [n, e] : shipped.entries) {
    if (e.kind != MsgEntry::kMessage || content->entries.count(n) != 0) continue;
    content->entries.emplace(n, e);
    added += (added.empty() ? "" : ", ") + std::to_string(n);
  }
  if (!added.empty())
    host_log(name + " lacks message(s) " + added + ": the texts shipped with this release are taken");
}

}  // namespace

void messages_reset() {
  open_files().clear();
  current = nullptr;
  stack.clear();
}

}  // namespace nvrt

extern "C" {

HMCVFILE opnmsg(const char* file) {
  auto f = std::make_unique<msgfile>();
  f->name = file ? file : "";
  std::string problem;
  if (!nvrt::read_file(f->name, &f->content, &problem)) {
    nvrt::host_log(problem);
    return nullptr;
  }
  nvrt::add_shipped_messages(f->name, &f->content);
  msgfile* handle = f.get();
  nvrt::open_files().push_back(std::move(f));
  nvrt::current = handle;
  return handle;
}

void setmbk(HMCVFILE handle) {
  if (nvrt::stack.size() >= nvrt::kStackDepth) nvrt::stack.erase(nvrt::stack.begin());
  nvrt::stack.push_back(nvrt::current);
  nvrt::current = handle;
}

void rstmbk(void) {
  if (nvrt::stack.empty()) return;
  nvrt::current = nvrt::stack.back();
  nvrt::stack.pop_back();
}

void clsmsg(HMCVFILE handle) {
  auto& files = nvrt::open_files();
  auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.get() == handle; });
  if (it == files.end()) return;
  if (nvrt::current == handle) nvrt::current = nullptr;
  std::replace(nvrt::stack.begin(), nvrt::stack.end(), handle, static_cast<msgfile*>(nullptr));
  files.erase(it);
}

int numopt(int msgnum, int floor, int ceiling) {
  nvrt::MsgContent scratch;
  bool told;
  const nvrt::MsgEntry* e = nvrt::option(msgnum, std::to_string(floor), &scratch, &told);
  if (!e || e->kind != nvrt::MsgEntry::kNumber) {
    if (!told) {
      nvrt::host_log("option " + std::to_string(msgnum) + ": no number option; " + std::to_string(floor) +
                     " taken");
    }
    return floor;
  }
  long long v = e->number;
  if (v > ceiling) v = ceiling;
  if (v < floor) v = floor;
  return static_cast<int>(v);
}

short ynopt(int msgnum) {
  nvrt::MsgContent scratch;
  bool told;
  const nvrt::MsgEntry* e = nvrt::option(msgnum, "no", &scratch, &told);
  if (!e || e->kind != nvrt::MsgEntry::kYesNo) {
    if (!told) nvrt::host_log("option " + std::to_string(msgnum) + ": no yes/no option; no taken");
    return 0;
  }
  return static_cast<short>(e->number ? 1 : 0);
}

char* stgopt(int msgnum) {
  nvrt::MsgContent scratch;
  bool told;
  const nvrt::MsgEntry* e = nvrt::option(msgnum, "an empty text", &scratch, &told);
  std::string value = e ? e->text : std::string();
  if (!e && !told) nvrt::host_log("option " + std::to_string(msgnum) + ": missing; empty text taken");
  char* copy = static_cast<char*>(alczer(value.size() + 1));
  std::memcpy(copy, value.data(), value.size());
  return copy;
}

void prfmsg_args(int msgnum, const struct nv_arg* args, int nargs) {
  const nvrt::MsgEntry* e = nvrt::entry(msgnum);
  if (!e) {
    nvrt::host_log("message " + std::to_string(msgnum) +
                   (nvrt::current ? " missing in " + nvrt::current->name : ": no message file selected"));
    std::string marker = "<?msg " + std::to_string(msgnum) + ">";
    prf_args(marker.c_str(), nullptr, 0);
    return;
  }
  prf_args(e->text.c_str(), args, nargs);
}

const char* getmsg(int msgnum) {
  const nvrt::MsgEntry* e = nvrt::entry(msgnum);
  return e ? e->text.c_str() : nullptr;
}

}  // extern "C"
