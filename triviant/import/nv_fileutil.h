// Small file and time helpers of the import.
#ifndef TRIVIANT_IMPORT_NV_FILEUTIL_H_
#define TRIVIANT_IMPORT_NV_FILEUTIL_H_

#include <cstdint>

// A duration in hundredths of a second as "H:MM:SS.hh" (123456 gives
// "0:20:34.56"). The text lives in one static buffer that the next call
// overwrites.
const char* format_hundredths(uint32_t hundredths);

// True when the host's file search finds path; directories count too.
bool file_exists(const char* path);

// Takes a pack off the offer for good: the last two characters of its name
// become "$$" (QUIZ.QDB becomes QUIZ.Q$$, which "*.QDB" no longer matches).
// A file that already has the new name is deleted first. Failures of the
// delete and the rename are not reported.
void retire_pack(const char* path);

#endif  // TRIVIANT_IMPORT_NV_FILEUTIL_H_
