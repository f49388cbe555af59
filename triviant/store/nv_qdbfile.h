// Making new question data files (for tools, tests and benchmarks; the
// module itself never creates one).
#ifndef TRIVIANT_STORE_NV_QDBFILE_H_
#define TRIVIANT_STORE_NV_QDBFILE_H_

#include "host/dfa.h"

// The description of a question data file: maximum record length 500 and
// its three keys (see nv_qdb.h). Fills keys[0..2].
void question_file_keys(struct dfa_keydef keys[3]);

// Creates the data file at path with the three keys and its header record
// (the six fields as NV_QDB::write_header stores them). Returns 1, or 0
// when the file exists already or cannot be created.
int create_question_file(const char* path, const char* title, const char* category, const char* summary,
                         const char* details, const char* extra1, const char* extra2);

#endif  // TRIVIANT_STORE_NV_QDBFILE_H_
