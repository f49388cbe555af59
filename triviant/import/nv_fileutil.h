// Retiring a pack: the import's own file operation.
#ifndef TRIVIANT_IMPORT_NV_FILEUTIL_H_
#define TRIVIANT_IMPORT_NV_FILEUTIL_H_

// Takes a pack off the offer for good: the last two characters of its name
// become "$$" (QUIZ.QDB becomes QUIZ.Q$$, which "*.QDB" no longer matches).
// A file that already has the new name is deleted first. Failures of the
// delete and the rename are not reported.
void retire_pack(const char* path);

#endif  // TRIVIANT_IMPORT_NV_FILEUTIL_H_
