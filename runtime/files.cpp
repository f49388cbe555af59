// File search and the C file operations of the modules, on mapped paths.
// Text mode ("t", or no "b" in the mode) writes "\n" as CR LF and reads CR
// LF back as "\n", through a cookie stream over the binary file.
#include "host/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/disk_sync.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

namespace nvrt {

namespace {

struct Found {
  std::string name;
  int attr;
  long size;
};

// Open searches live in a small ring of slots owned by the host, so that a
// search the module never finishes (a search used only to test whether a
// file exists) costs nothing: its slot is simply taken by a later search.
struct Search {
  const fndblk* owner = nullptr;
  std::vector<Found> found;
  size_t next = 0;
};

constexpr size_t kSlots = 64;
Search slots[kSlots];
size_t next_slot = 0;

Search* search_of(fndblk* block) {
  if (!block || !block->state) return nullptr;
  for (Search& s : slots)
    if (&s == block->state && s.owner == block) return &s;
  return nullptr;
}

void close_search(fndblk* block) {
  if (Search* s = search_of(block)) {
    s->owner = nullptr;
    s->found.clear();
  }
  if (block) block->state = nullptr;
}

// Matches name against a pattern of "*" (any run) and "?" (any one
// character), without regard to the letter case of a to z.
bool wild_match(const char* pat, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      star = pat++;
      resume = name;
    } else if (*pat == '?' || (*pat && ascii_upper(*pat) == ascii_upper(*name))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == '\0';
}

void fill(fndblk* block, const Found& f) {
  std::snprintf(block->name, sizeof block->name, "%s", f.name.c_str());
  block->attr = f.attr;
  block->size = f.size;
}

// A text-mode stream over a binary file.
struct TextFile {
  FILE* raw;
  int pending = -1;  // a byte read ahead after a CR
};

ssize_t text_read(void* cookie, char* buf, size_t size) {
  TextFile* t = static_cast<TextFile*>(cookie);
  size_t n = 0;
  while (n < size) {
    int c = t->pending >= 0 ? t->pending : std::fgetc(t->raw);
    t->pending = -1;
    if (c == EOF) break;
    if (c == '\r') {
      int d = std::fgetc(t->raw);
      if (d == '\n') c = '\n';
      else if (d != EOF) t->pending = d;
    }
    buf[n++] = static_cast<char>(c);
  }
  if (n == 0 && std::ferror(t->raw)) return -1;
  return static_cast<ssize_t>(n);
}

ssize_t text_write(void* cookie, const char* buf, size_t size) {
  TextFile* t = static_cast<TextFile*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n' && std::fputc('\r', t->raw) == EOF) return -1;
    if (std::fputc(static_cast<unsigned char>(buf[i]), t->raw) == EOF) return -1;
  }
  return static_cast<ssize_t>(size);
}

int text_seek(void* cookie, off64_t* offset, int whence) {
  TextFile* t = static_cast<TextFile*>(cookie);
  off64_t to = *offset;
  if (whence == SEEK_CUR && t->pending >= 0) --to;  // the byte read ahead was not handed out
  if (fseeko(t->raw, static_cast<off_t>(to), whence) != 0) return -1;
  t->pending = -1;
  *offset = static_cast<off64_t>(ftello(t->raw));
  return 0;
}

int text_close(void* cookie) {
  TextFile* t = static_cast<TextFile*>(cookie);
  int r = std::fclose(t->raw);
  delete t;
  return r;
}

}  // namespace

void files_reset() {
  for (Search& s : slots) {
    s.owner = nullptr;
    s.found.clear();
    s.found.shrink_to_fit();
  }
  next_slot = 0;
}

}  // namespace nvrt

extern "C" {

int fnd1st(struct fndblk* block, const char* pattern, int attributes) {
  if (!block) return 0;
  nvrt::close_search(block);
  std::string p = pattern ? pattern : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  size_t slash = p.rfind('/');
  std::string dir_part, last = p;
  if (slash != std::string::npos) {
    dir_part = p.substr(0, slash + 1);
    last = p.substr(slash + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dir_part = p.substr(0, 2);
    last = p.substr(2);
  }
  if (last.empty() || last == "." || last == "..") return 0;
  std::string dir = nvrt::map_path(dir_part.empty() ? std::string() : dir_part);
  if (dir.empty()) return 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  std::vector<nvrt::Found> found;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!nvrt::wild_match(last.c_str(), name.c_str())) continue;
    struct stat st;
    if (stat((dir + "/" + name).c_str(), &st) != 0) continue;
    bool is_dir = S_ISDIR(st.st_mode);
    if (is_dir && !(attributes & FA_DIREC)) continue;
    if (!is_dir && !S_ISREG(st.st_mode)) continue;
    found.push_back({name, is_dir ? FA_DIREC : 0, static_cast<long>(st.st_size)});
  }
  closedir(d);
  if (found.empty()) return 0;
  std::sort(found.begin(), found.end(),
            [](const nvrt::Found& a, const nvrt::Found& b) { return a.name < b.name; });
  nvrt::fill(block, found[0]);
  if (found.size() == 1) return 1;  // nothing further: no search stays open
  nvrt::Search& s = nvrt::slots[nvrt::next_slot];
  nvrt::next_slot = (nvrt::next_slot + 1) % nvrt::kSlots;
  s.owner = block;
  s.found = std::move(found);
  s.next = 1;
  block->state = &s;
  return 1;
}

int fndnxt(struct fndblk* block) {
  nvrt::Search* s = nvrt::search_of(block);
  if (!s || s->next >= s->found.size()) {
    nvrt::close_search(block);
    return 0;
  }
  nvrt::fill(block, s->found[s->next++]);
  return 1;
}

void fndend(struct fndblk* block) { nvrt::close_search(block); }

FILE* nv_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  std::string mapped = nvrt::map_path(path);
  if (mapped.empty()) return nullptr;
  bool binary = std::strchr(mode, 'b') != nullptr;
  std::string raw_mode;
  for (const char* m = mode; *m; ++m)
    if (*m != 't' && *m != 'b') raw_mode.push_back(*m);
  raw_mode.push_back('b');
  FILE* raw = std::fopen(mapped.c_str(), raw_mode.c_str());
  if (!raw || binary) return raw;
  auto* t = new nvrt::TextFile{raw};
  cookie_io_functions_t io{nvrt::text_read, nvrt::text_write, nvrt::text_seek, nvrt::text_close};
  std::string cookie_mode = raw_mode.substr(0, raw_mode.size() - 1);
  FILE* f = fopencookie(t, cookie_mode.c_str(), io);
  if (!f) {
    std::fclose(raw);
    delete t;
  }
  return f;
}

int nv_access(const char* path, int mode) {
  std::string mapped = nvrt::map_path(path ? path : "");
  if (mapped.empty()) return -1;
  return access(mapped.c_str(), mode);
}

int nv_unlink(const char* path) {
  std::string mapped = nvrt::map_path(path ? path : "");
  if (mapped.empty()) return -1;
  return unlink(mapped.c_str());
}

int nv_rename_unflushed(const char* old_path, const char* new_path) {
  std::string from = nvrt::map_path(old_path ? old_path : "");
  std::string to = nvrt::map_path(new_path ? new_path : "");
  if (from.empty() || to.empty()) return -1;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int nv_rename(const char* old_path, const char* new_path) {
  std::string from = nvrt::map_path(old_path ? old_path : "");
  std::string to = nvrt::map_path(new_path ? new_path : "");
  if (from.empty() || to.empty()) return -1;
  if (std::rename(from.c_str(), to.c_str()) != 0) return -1;
  // The new name must survive a power failure as the file's contents do:
  // flush the directory that holds it (and the one it left, if another).
  nvrt::sync_directory_of(to);
  if (from.substr(0, from.rfind('/') + 1) != to.substr(0, to.rfind('/') + 1)) nvrt::sync_directory_of(from);
  return 0;
}

}  // extern "C"
