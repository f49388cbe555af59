// Retiring a pack: the import's own file operation.
#ifndef TRIVIANT_IMPORT_NV_FILEUTIL_H_
#define TRIVIANT_IMPORT_NV_FILEUTIL_H_

// The marks that end a pack's name once it is off the offer: imported
// (QUIZ.QDB becomes QUIZ.Q$$) or taken off the list by the sysop without an
// import (QUIZ.QDB becomes QUIZ.Q--). Neither matches "*.QDB".
constexpr char NV_PACK_IMPORTED = '$';
constexpr char NV_PACK_DROPPED = '-';

// Takes a pack off the offer for good: the last two characters of its name
// become the mark twice. A file that already has the new name is deleted
// first. Failures of the delete and the rename are not reported.
void retire_pack(const char* path, char mark);

// True when the pack at path has been retired with mark: no file has its
// name any more, and one has its retired name.
bool pack_retired(const char* path, char mark);

// True when path, mapped onto the host, names a "*.QDB" file (any letter
// case) that lies directly in the directory dir (a path ending in a
// backslash, or empty for the host directory), also mapped. Links in the
// directories are followed, so no detour leads outside.
bool pack_of_directory(const char* path, const char* dir);

#endif  // TRIVIANT_IMPORT_NV_FILEUTIL_H_
