// File and time helpers of the import.
#include "triviant/import/nv_fileutil.h"

#include <cstdio>
#include <cstring>

#include "host/files.h"
#include "host/text.h"

const char* format_hundredths(uint32_t v) {
  static char text[32];
  const unsigned long hours = v / 360000UL;
  const unsigned long minutes = (v / 6000UL) % 60UL;
  const unsigned long seconds = (v / 100UL) % 60UL;
  const unsigned long hundredths = v % 100UL;
  snprintf(text, sizeof(text), "%01lu:%02lu:%02lu.%02lu", hours, minutes, seconds, hundredths);
  return text;
}

bool file_exists(const char* path) {
  fndblk block{};
  const int found = fnd1st(&block, path, FA_DIREC);
  if (found) fndend(&block);
  return found != 0;
}

void retire_pack(const char* path) {
  char retired[260];
  stzcpy(retired, path, sizeof(retired));
  const size_t length = strlen(retired);
  if (length < 2) return;
  retired[length - 1] = '$';
  retired[length - 2] = '$';
  if (file_exists(retired)) nv_unlink(retired);
  nv_rename(path, retired);
}
