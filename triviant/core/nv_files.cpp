// The existence check through the host's file search.
#include "triviant/core/nv_files.h"

#include "host/files.h"

bool file_exists(const char* path) {
  fndblk block{};
  const int found = fnd1st(&block, path, FA_DIREC);
  if (found) fndend(&block);
  return found != 0;
}
