// Retiring a pack that was imported or taken off the offer.
#include "triviant/import/nv_fileutil.h"

#include <cstring>

#include "host/files.h"
#include "host/text.h"
#include "triviant/core/nv_files.h"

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
