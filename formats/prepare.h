// From source questions to questions ready to be stored: every text
// checked and converted (see convert.h), every fault collected, so that a
// source is either accepted whole or refused with all its faults named.
#ifndef NV_FORMATS_PREPARE_H_
#define NV_FORMATS_PREPARE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "formats/source.h"

namespace nvqdb {

// The points a question may carry, as the question editor takes them.
enum : int32_t { kMinPoints = 1, kMaxPoints = 254 };

// A question in its stored form: texts in code page 437, cut to their
// fields.
struct StoredQuestion {
  std::string where;                    // as in the source
  std::string category;                 // code page 437, at most 23 characters; empty when none was read
  std::optional<int32_t> source_catno;  // a category number given by the source
  int32_t catno = 0;                    // the category it is stored under (set by the caller)
  std::string text;                     // at most 399 characters, not blank
  std::string answer;                   // at most 79 characters, not blank
  int32_t points = 1;                   // kMinPoints to kMaxPoints
  int32_t edited = 0;
};

// A category name (code page 437) longer than kCategoryChars shortened at
// the last word boundary that fits, without a dangling blank, "&", ":",
// "-" or "," (a name without a blank is cut); a shorter one as it is.
std::string shorten_category(const std::string& name);

// Converts every question (verbatim when the source says so). An Open
// Trivia true/false statement becomes "True or false: ..." with the answer
// TRUE or FALSE; with options.choices a multiple-choice question's choices
// follow its text (" Choices: A, B, C, D", in an order drawn from the
// question, the same each time). A question whose text or answer is empty
// (or blanks only), or whose points lie outside kMinPoints to kMaxPoints,
// is refused, and counted once in diagnostics->refused however many faults
// it has. With category_names, the category names are converted too (and
// an empty one is refused), a long one shortened (shorten_category; one
// warning per name, naming both forms; refused when strict); otherwise
// they are left empty. Returns false when any question was refused.
bool prepare_questions(const Source& source, const ConvertOptions& options, bool category_names,
                       std::vector<StoredQuestion>* out, Diagnostics* diagnostics);

// prepare_questions one question at a time, for sources read as a stream:
// the same checks and conversions, and the same warnings about category
// names shortened alike, which look back at the names before.
class QuestionPreparer {
 public:
  // options.verbatim as the source says.
  QuestionPreparer(const ConvertOptions& options, bool category_names);
  // False when q is refused (the reasons are in diagnostics, whose refused
  // count grows by one).
  bool prepare(const SourceQuestion& q, StoredQuestion* out, Diagnostics* diagnostics);

 private:
  ConvertOptions options_;
  bool category_names_;
  std::map<std::string, std::string> shortened_from_;  // shortened name -> the first long name
};

}  // namespace nvqdb

#endif  // NV_FORMATS_PREPARE_H_
