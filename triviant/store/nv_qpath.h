// Where the module keeps its question database: the path that its delayed
// open builds from option 6 (triviant/core/nv_config.h), and that a tool
// writing the same database must build alike.
//
// With option 6 empty, the database is "NV_TRQDB.DAT" in the host
// directory and the import directory is empty. Otherwise one trailing
// backslash is dropped from the directory; when the host's file search
// finds what is left, the database is "DIR\NV_TRQDB.DAT" and the import
// directory "DIR\". When it does not, the path is the bare directory
// (which no search finds as the database either) and the import directory
// is left as it was.
#ifndef TRIVIANT_STORE_NV_QPATH_H_
#define TRIVIANT_STORE_NV_QPATH_H_

#include <cstddef>

// The database's file name, and the room that the module gives its path.
inline constexpr const char kQuestionDatabase[] = "NV_TRQDB.DAT";
inline constexpr size_t kQuestionPathSize = 260;

enum class NV_QPathFrom {
  kHostDirectory,  // option 6 empty
  kDirectory,      // the directory is there
  kNoDirectory,    // the directory is not there
};

// Builds the database's path into path (kQuestionPathSize bytes, cut to
// fit) and, where the rules above say so, the import directory into
// import_dir (kQuestionPathSize bytes) from directory, option 6 as read.
NV_QPathFrom question_path(const char* directory, char* path, char* import_dir);

#endif  // TRIVIANT_STORE_NV_QPATH_H_
