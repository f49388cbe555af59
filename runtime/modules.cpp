// The module table, descriptors, and the per-user scratch area size.
#include "host/modules.h"

#include <charconv>
#include <fstream>
#include <string>

#include "host/files.h"
#include "runtime/nvrt.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

extern "C" {
struct module_record** module = nullptr;
int nmods = 0;
}

namespace nvrt {

namespace {

// A descriptor line may end in CR LF.
constexpr std::string_view kDescriptorBlanks = " \t\r";

// An order value: a whole number; anything else leaves the default.
void read_order(const std::string& value, int* order) {
  int v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec == std::errc() && end == value.data() + value.size()) *order = v;
}

}  // namespace

bool read_descriptor(const std::string& file, ModuleDescriptor* descriptor, std::string* error) {
  std::string path = map_path(file);
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    if (error) *error = "cannot read module descriptor " + file;
    return false;
  }
  *descriptor = ModuleDescriptor{};
  std::string line;
  while (std::getline(in, line)) {
    std::string t(trim(line, kDescriptorBlanks));
    if (t.empty() || t[0] == ';') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = ascii_lower(std::string(trim(std::string_view(t).substr(0, eq), kDescriptorBlanks)));
    std::string value(trim(std::string_view(t).substr(eq + 1), kDescriptorBlanks));
    if (key == "name") descriptor->name = value;
    else if (key == "library") descriptor->library = value;
    else if (key == "order") read_order(value, &descriptor->order);
    else if (key == "service") descriptor->service = value;
    else if (key == "active") descriptor->active = value;
    else if (key == "menu") descriptor->sysop_menu = ascii_lower(value) == "sysop";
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
  nvrt::ModuleDescriptor descriptor;
  if (!nvrt::read_descriptor(file, &descriptor, nullptr)) descriptor.name.clear();
  const std::string& name = descriptor.name;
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
