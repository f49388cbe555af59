// Retiring a pack that was imported or taken off the offer.
#include "triviant/import/nv_fileutil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/files.h"
#include "host/text.h"
#include "triviant/core/nv_files.h"

namespace {

// The name path takes once retired with mark; false for a name too short.
bool retired_name(const char* path, char mark, char (&retired)[260]) {
  stzcpy(retired, path, sizeof(retired));
  const size_t length = strlen(retired);
  if (length < 2) return false;
  retired[length - 1] = mark;
  retired[length - 2] = mark;
  return true;
}

}  // namespace

void retire_pack(const char* path, char mark) {
  char retired[260];
  if (!retired_name(path, mark, retired)) return;
  if (file_exists(retired)) nv_unlink(retired);
  nv_rename(path, retired);
}

bool pack_retired(const char* path, char mark) {
  char retired[260];
  return retired_name(path, mark, retired) && !file_exists(path) && file_exists(retired);
}

namespace {

// The canonical form of a directory on the host, or "" when there is none.
std::string real_directory(const std::string& host_path) {
  char resolved[PATH_MAX];
  if (host_path.empty() || realpath(host_path.c_str(), resolved) == nullptr) return "";
  return resolved;
}

}  // namespace

bool pack_of_directory(const char* path, const char* dir) {
  char mapped[PATH_MAX];
  if (nv_map_path(path, mapped, sizeof(mapped))[0] == '\0') return false;
  std::string file = mapped;
  const size_t slash = file.rfind('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || !sameas(name.c_str() + dot, ".QDB")) return false;
  // The slash stays on the parent, so that "/X.QDB" gives "/" and not an empty text, which
  // real_directory would turn down.
  const std::string parent = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  char mapped_dir[PATH_MAX];
  nv_map_path(dir != nullptr && dir[0] != '\0' ? dir : ".", mapped_dir, sizeof(mapped_dir));
  const std::string here = real_directory(mapped_dir);
  // Without the test for empty, two directories that both fail to resolve would compare as equal.
  return !here.empty() && real_directory(parent) == here;
}
