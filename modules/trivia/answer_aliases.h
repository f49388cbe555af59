// Names that mean the same answer: "USA = United States of America = United
// States", kept in the game's alias file (NV_TRGAM.ALS in the host
// directory, which the sysop may extend).
//
// The file is text, code page 437, one group of names a line, the names
// separated by "="; the first name of a group is the one the others stand
// for. Lines that are blank or start with ";" are comments. Names are
// compared in the answer check's comparison form (answer_check.h), so
// "U.S.A." and "usa" are one name; a name of several words also stands for
// itself inside a longer answer ("USA Today" = "United States Today").
#ifndef NV_MODULES_TRIVIA_ANSWER_ALIASES_H_
#define NV_MODULES_TRIVIA_ANSWER_ALIASES_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trivia {

class AnswerAliases {
 public:
  // Adds the groups of a file's text. A line with one name only is a fault:
  // it is skipped and named in *error ("line 7: ..."), the other lines are
  // kept; false then.
  bool add_text(std::string_view text, std::string* error);
  // add_text on a file's bytes; false with *error when it cannot be read.
  bool add_file(const std::string& path, std::string* error);
  bool empty() const { return by_first_.empty(); }

  // The words of a phrase (comparison words, see answer_check.h) and what
  // they stand for: on a match of phrase at words[at], *took is its length
  // and the result the replacement; null when no name starts there.
  const std::vector<std::string>* replace_at(const std::vector<std::string>& words, size_t at,
                                             size_t* took) const;

 private:
  struct Entry {
    std::vector<std::string> phrase;
    std::vector<std::string> meaning;
  };
  // Entries by the phrase's first word, longest phrase first.
  std::unordered_map<std::string, std::vector<Entry>> by_first_;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ANSWER_ALIASES_H_
