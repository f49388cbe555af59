// The question database's path from option 6.
#include "triviant/store/nv_qpath.h"

#include <cstring>

#include "host/text.h"
#include "triviant/core/nv_files.h"

// Grows path in stages, testing the bare directory and copying it with its backslash before the
// file name goes on.
NV_QPathFrom question_path(const char* directory, char* path, char* import_dir) {
  stzcpy(path, directory, kQuestionPathSize);
  if (path[0] == '\0') {
    memset(import_dir, 0, kQuestionPathSize);
    stzcpy(path, kQuestionDatabase, kQuestionPathSize);
    return NV_QPathFrom::kHostDirectory;
  }
  size_t n = strlen(path);
  // The empty case has returned, so n is at least 1.
  if (path[n - 1] == '\\') path[n - 1] = '\0';
  if (!file_exists(path)) return NV_QPathFrom::kNoDirectory;
  stzcat(path, "\\", kQuestionPathSize);
  // Must come before the next append adds the file name.
  stzcpy(import_dir, path, kQuestionPathSize);
  stzcat(path, kQuestionDatabase, kQuestionPathSize);
  return NV_QPathFrom::kDirectory;
}
