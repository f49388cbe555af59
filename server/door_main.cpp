// nvhost-door: the native door's relay on its own, as `nvhost door` runs it.
//
//   nvhost-door --dir DIR DROPFILE
#include <cstdio>
#include <cstring>
#include <string>

#include "server/door_client.h"

namespace {

// Answers --help and --version itself; a well-formed relay call goes straight to nvhost::run_door,
// whose return value becomes the exit status.
const char kHelp[] =
    "nvhost-door: the native door of nvhost, for a board on the same machine.\n"
    "It reads the board's drop file (DOOR32.SYS or DOOR.SYS) and relays\n"
    "the caller to the nvhost running on DIR, through its DOOR.SOCK.\n"
    "Usage: nvhost-door --dir DIR DROPFILE\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "  --version                   Print the version and exit\n"
    "  --dir DIR                   The host directory of the running nvhost\n";

}  // namespace

// The exit status is 0 for help and version, and 2 for a malformed command line, with the usage on
// stderr so that stdout stays empty.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("nvhost-door " NV_VERSION);
    return 0;
  }
  // The order is fixed: exactly `--dir DIR DROPFILE`, so argc is 4 and argv[2] and argv[3] exist
  // below.
  if (argc != 4 || std::strcmp(argv[1], "--dir") != 0) {
    std::fprintf(stderr, "usage: nvhost-door --dir DIR DROPFILE (or: nvhost --dir DIR door DROPFILE)\n");
    return 2;
  }
  return nvhost::run_door(argv[2], argv[3]);
}
