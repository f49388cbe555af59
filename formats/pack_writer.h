// Writing a question pack: a new question data file with its header
// record and its questions, all or nothing. nvqdb pack and the trivia
// game's accepted suggestions both write packs through this.
#ifndef NV_FORMATS_PACK_WRITER_H_
#define NV_FORMATS_PACK_WRITER_H_

#include <functional>
#include <string>
#include <vector>

#include "formats/new_file.h"
#include "formats/prepare.h"
#include "formats/qdb_append.h"

namespace nvqdb {

// The six fields of a pack's header block, in code page 437, each within
// its size (title 59, category 23, summary 79, details 159, extras 11).
struct PackHeader {
  std::string title, category, summary, details, extra1, extra2;
};

// Creates the pack at path (a host path) and appends the questions (each
// under its catno), in one transaction. Never overwrites a file. On a
// failure the file is removed again and *why says what went wrong.
bool write_pack(const std::string& path, const PackHeader& header,
                const std::vector<StoredQuestion>& questions, std::string* why);

// The same for questions that fill hands to the appender one at a time
// (a source of any size); fill returns false, with *why, to give up.
bool write_pack(const std::string& path, const PackHeader& header,
                const std::function<bool(QuestionAppender&, std::string* why)>& fill, std::string* why);

// Builds the pack in made's temporary file and leaves it there, whole and
// closed, for the caller to commit() into place (a pack's name is never
// overwritten: made is to be a NewFile that does not replace).
bool build_pack(NewFile* made, const PackHeader& header, const std::vector<StoredQuestion>& questions,
                std::string* why);

}  // namespace nvqdb

#endif  // NV_FORMATS_PACK_WRITER_H_
