// Checking and converting texts from a source for a question data file.
//
// Stored texts are code page 437 in fields of fixed width: question text
// 399 characters, answer 79, category name 23, and the pack header's title
// 59, category 23, summary 79, details 159, extra1 and extra2 11.
//
// A text is trimmed of blanks, tabs and line ends at both ends and a tab
// or a line end inside it becomes a blank (a stored text is one line),
// except for verbatim texts, which a question file held before; and
// invisible format characters (soft hyphen, zero-width characters, the
// direction marks, a stray byte order mark) are dropped. Typographic
// characters with an obvious code page 437 form (curly quotes, dashes, the
// ellipsis, the no-break space) become that form. A character without a
// form, invalid UTF-8, or a control character (which a stored text cannot
// hold: the scramble turns some into the terminator, and a terminal would
// act on them) is refused, or with replace becomes its ASCII
// transliteration (iconv //TRANSLIT: "s" for an s with cedilla), or "?"
// where there is none, and is reported one by one. A text longer than its field is cut with a warning, or
// with strict refused. In a pack header the byte 255 separates the fields, so a no-break space there becomes
// a plain blank.
#ifndef NV_FORMATS_CONVERT_H_
#define NV_FORMATS_CONVERT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "include/nv_trvnt.h"

namespace nvqdb {

struct ConvertOptions {
  bool strict = false;    // refuse texts that are too long instead of cutting them
  bool replace = false;   // replace characters that cannot be stored by "?"
  bool verbatim = false;  // texts as stored before (own JSON): no trimming, no blanks for line ends
  bool choices = false;   // Open Trivia multiple choice: the choices join the question text
};

// What a conversion found: warnings (cuts, replacements) and errors (a
// refused text). Each message names where the text stood.
struct Diagnostics {
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  size_t refused = 0;  // questions refused (one may have several errors)
  bool failed() const { return !errors.empty(); }
};

enum class FieldKind { kText, kHeader };

// Converts utf8 into out (code page 437, at most limit characters).
// field names the text in messages ("the question", "the title"); where
// names its place ("line 7"). Returns false when the text is refused (an
// error is recorded then).
bool convert_field(std::string_view utf8, size_t limit, const char* field, const std::string& where,
                   const ConvertOptions& options, Diagnostics* diagnostics, std::string* out,
                   FieldKind kind = FieldKind::kText);

// Field widths of the stored records.
enum : size_t {
  kQuestionChars = 399,
  kAnswerChars = NV_TRVNT_ANSWER_CHARS,
  kCategoryChars = NV_TRVNT_CATEGORY_CHARS,
  kTitleChars = 59,
  kSummaryChars = 79,
  kDetailsChars = 159,
  kExtraChars = 11,
};

}  // namespace nvqdb

#endif  // NV_FORMATS_CONVERT_H_
