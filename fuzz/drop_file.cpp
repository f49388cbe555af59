// Fuzz target: the drop-file reader. The first byte picks the kind (even:
// DOOR32.SYS, odd: DOOR.SYS); the rest is the file. Checks: a file read
// has a name and an alias without control characters, and the minutes
// left are within their range; a file refused says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/drop_file.h"

namespace {

bool clean(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c < 32 || c == 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  nvhost::DropInfo::Kind kind =
      data[0] % 2 == 0 ? nvhost::DropInfo::Kind::kDoor32 : nvhost::DropInfo::Kind::kDoorSys;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  nvhost::DropInfo info;
  std::string error;
  if (nvhost::parse_drop_file(text, kind, "DOOR32.SYS", &info, &error)) {
    if (!clean(info.real_name) || !clean(info.alias)) abort();
    if (info.minutes_left < 0 || info.minutes_left > 100000) abort();
  } else if (error.empty()) {
    abort();
  }
  return 0;
}
