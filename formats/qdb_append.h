// Appending questions to a question data file, all or nothing.
#ifndef NV_FORMATS_QDB_APPEND_H_
#define NV_FORMATS_QDB_APPEND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "triviant/store/nv_crqdb.h"
#include "formats/prepare.h"

namespace nvqdb {

// Adds the questions to db, in order, each as the last of the file and of
// its category (catno), through the store's add_question, with the edited
// flag set where a question carries it. Everything runs inside one
// transaction bracket: on any refusal the bracket is undone and the file is
// as it was. Returns false with a reason in *error.
bool append_questions(NV_CrQDB* db, const std::vector<StoredQuestion>& questions,
                      std::string* error);

}  // namespace nvqdb

#endif  // NV_FORMATS_QDB_APPEND_H_
