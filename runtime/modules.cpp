// The module table, descriptors, and the per-user scratch area size.
#include "host/modules.h"

#include <fstream>
#include <string>

#include "host/files.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

extern "C" {
struct module_record** module = nullptr;
int nmods = 0;
}

namespace nvrt {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool read_descriptor(const std::string& file, std::string* name, std::string* library,
                     std::string* error) {
  std::string path = map_path(file);
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    if (error) *error = "cannot read module descriptor " + file;
    return false;
  }
  name->clear();
  library->clear();
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = ascii_lower(trim(t.substr(0, eq)));
    std::string value = trim(t.substr(eq + 1));
    if (key == "name") *name = value;
    else if (key == "library") *library = value;
  }
  return true;
}

void publish_modules() {
  State& s = rt();
  module = s.modules.empty() ? nullptr : s.modules.data();
  nmods = static_cast<int>(s.modules.size());
}

}  // namespace nvrt

extern "C" {

int register_module(struct module_record* record) {
  nvrt::State& s = nvrt::rt();
  if (s.modules.empty()) s.modules.push_back(s.top_level);
  s.modules.push_back(record);
  nvrt::publish_modules();
  return nmods - 1;
}

const char* gmdnam(const char* descriptor_file) {
  nvrt::State& s = nvrt::rt();
  std::string file = descriptor_file ? descriptor_file : "";
  std::string name, library;
  if (!nvrt::read_descriptor(file, &name, &library, nullptr)) name.clear();
  // Every distinct answer is kept until shutdown, so that the returned text
  // stays valid however often the file is read again.
  auto& slot = s.module_names[file + '\n' + name];
  if (!slot) slot = std::make_unique<std::string>(name);
  return slot->c_str();
}

void dclvda(int bytes) {
  nvrt::State& s = nvrt::rt();
  if (bytes <= s.vda_size) return;
  s.vda_size = bytes;
  s.vda_tmp.assign(static_cast<size_t>(bytes), '\0');
  nvrt::select_user(usrnum);  // the current user's area grows at once
}

}  // extern "C"
