// The host runtime for nvqdb's host-directory verbs.
#include "tools/host_runtime.h"

#include <cstdio>

#include "tools/nvqdb_file.h"

namespace nvqdb {

bool parse_drive_args(const std::vector<std::string>& args, std::map<char, std::string>* drives) {
  for (const std::string& d : args) {
    char letter;
    std::string root;
    if (!nvrt::parse_drive(d, &letter, &root)) {
      error("--drive wants LETTER=ROOT, not \"" + d + "\"");
      return false;
    }
    (*drives)[letter] = host_path(root);
  }
  return true;
}

HostRuntime::~HostRuntime() {
  if (started_) nvrt::shutdown();
}

bool HostRuntime::start(const std::string& dir, const std::map<char, std::string>& drives, std::string* why) {
  nvrt::Settings settings;
  settings.dir = dir;
  settings.drives = drives;
  started_ = nvrt::start(settings, this, why);
  return started_;
}

void HostRuntime::log(std::string_view line) {
  std::fprintf(stderr, "nvqdb: host: %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace nvqdb
