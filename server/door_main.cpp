// nvhost-door: the native door's relay on its own, as `nvhost door` runs it.
//
//   nvhost-door --dir DIR DROPFILE
#include <cstdio>
#include <cstring>
#include <string>

#include "server/door_client.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "--dir") != 0) {
    std::fprintf(stderr, "usage: nvhost-door --dir DIR DROPFILE (or: nvhost --dir DIR door DROPFILE)\n");
    return 2;
  }
  return nvhost::run_door(argv[2], argv[3]);
}
