// Files: search and the file operations that modules use, through the
// host's path mapping.
//
// Modules speak DOS paths: "D:\TRIVIA\NV_TRQDB.DAT", backslashes, drive
// letters, names in any letter case. The host maps such a path onto its own
// file system: backslash to slash, a drive letter to the root configured for
// it, a relative path under the host directory (the current directory while
// the runtime is not started, as in tools), and each component matched
// without regard to letter case where no exact match exists. A new file gets
// its name as given. Unix paths ("/srv/quiz") pass through the same mapping.
#ifndef NV_HOST_FILES_H_
#define NV_HOST_FILES_H_

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  FA_DIREC = 16,  // attribute: also match directories
};

// The search block of fnd1st and fndnxt.
struct fndblk {
  char name[256];  // the name found (without directory), as stored on disk
  int attr;        // FA_DIREC for a directory, else 0
  long size;       // size in bytes
  void* state;     // the host's search state; null when no search is open
};

// Starts a search for pattern (a path whose last component may hold * and
// ?, matched without regard to case); attributes FA_DIREC also matches
// directories. Returns 1 and fills the block with the first match, or 0.
// Matches come in the order of their names (byte by byte), the same on
// every host.
int fnd1st(struct fndblk* block, const char* pattern, int attributes);
// The next match, or 0 (the search is then closed).
int fndnxt(struct fndblk* block);
// Ends a search early (optional; a search that returned 0 is closed).
void fndend(struct fndblk* block);

// Maps a path onto the host's file system (see above) into out. Returns out.
char* nv_map_path(const char* path, char* out, size_t size);

// C file operations on mapped paths. Mode "t" or no "b" opens in text mode:
// "\n" is written as CR LF and CR LF reads back as "\n", as the platform
// the module was written for did.
FILE* nv_fopen(const char* path, const char* mode);
int nv_access(const char* path, int mode);
int nv_unlink(const char* path);
// nv_rename flushes the directories it changed before it returns 0, so a
// file renamed over another (a save through a temporary) stays renamed
// after a power failure.
int nv_rename(const char* old_path, const char* new_path);
// nv_rename without the flush: the new name replaces the old one at once
// for every process, but after a power failure the directory may show
// either, and a file whose data was not flushed may be short. For files
// whose loss a reader can make up for.
int nv_rename_unflushed(const char* old_path, const char* new_path);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_FILES_H_
