// The module's question about the host's files: is a path there?
#ifndef TRIVIANT_CORE_NV_FILES_H_
#define TRIVIANT_CORE_NV_FILES_H_

// True when the host's file search finds path; directories count too.
bool file_exists(const char* path);

#endif  // TRIVIANT_CORE_NV_FILES_H_
