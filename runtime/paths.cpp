// The path mapping: DOS paths of the modules onto the host's file system.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/text.h"
#include "runtime/nvrt.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

namespace nvrt {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir whose name equals name apart from the letter
// case of a to z; the first in name order when several do. Empty if none.
std::string case_match(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return "";
  std::vector<std::string> found;
  while (dirent* e = readdir(d))
    if (sameas(e->d_name, name.c_str())) found.push_back(e->d_name);
  closedir(d);
  if (found.empty()) return "";
  return *std::min_element(found.begin(), found.end());
}

std::string join(const std::string& dir, const std::string& name) {
  std::string path = dir;
  path.push_back('/');
  path += name;
  return path;
}

}  // namespace

std::string map_path(std::string_view dos_path) {
  State& s = rt();
  std::string p(dos_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string root;
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    char drive = ascii_upper(p[0]);
    auto it = s.settings.drives.find(drive);
    if (it == s.settings.drives.end() || it->second.empty()) return "";  // not configured
    root = it->second;
    p.erase(0, 2);
  } else if (!p.empty() && p[0] == '/') {
    root = "";
  } else {
    // Relative: under the host directory; a tool that uses the file layer
    // without starting the runtime has the current directory instead.
    root = s.settings.dir.empty() ? "." : s.settings.dir;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root == "/") root.clear();
  // Walk the components; once one is missing, the rest is taken as given.
  std::string out = root;
  bool matching = true;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    std::string next = join(out, part);
    if (matching && part != "." && part != ".." && !exists(next)) {
      std::string m = case_match(out, part);
      if (!m.empty()) next = join(out, m);
      else matching = false;
    }
    out = next;
  }
  return out.empty() ? std::string(1, '/') : out;
}

bool parse_drive(const std::string& text, char* letter, std::string* root) {
  if (text.size() < 3 || text[1] != '=') return false;
  char c = ascii_upper(text[0]);
  if (c < 'A' || c > 'Z') return false;
  *letter = c;
  *root = text.substr(2);
  return true;
}

}  // namespace nvrt

extern "C" char* nv_map_path(const char* path, char* out, size_t size) {
  if (!out || size == 0) return out;
  std::string m = nvrt::map_path(path ? path : "");
  stzcpy(out, m.c_str(), size);
  return out;
}
