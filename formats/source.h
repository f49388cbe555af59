// Questions as they come from a source file, before they are checked and
// converted for a question data file.
//
// Three formats are read:
//   csv      RFC 4180 with a header row naming the columns "category",
//            "catno", "question", "answer" and "points" (any order, any
//            letter case; "question" and "answer" are required, "points"
//            defaults to 1; a category that is a number is a category
//            number unless a "catno" column gives the number beside it);
//   opentdb  the JSON that the Open Trivia Database API returns: its
//            "results" array, each entry's "question", "correct_answer",
//            "category", "type" and "incorrect_answers", in any of the
//            API's encodings (HTML references,
//            base64, URL encoding; found out from the data unless given);
//   json     the tool's own JSON, as "nvqdb list --json" and "nvqdb export
//            --format json" print it: the header fields and a "questions"
//            array, each question with its category number, points and
//            edited flag, and its category name where the export knew it
//            (without one, the header's category when it comes first).
// Texts are UTF-8. Each question knows where it stood ("line 7", or "entry
// 3 (line 12)" for JSON), so that every later report can name it.
#ifndef NV_FORMATS_SOURCE_H_
#define NV_FORMATS_SOURCE_H_

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvqdb {

enum class Format { kCsv, kOpenTdb, kJson, kQuiz };

// How the Open Trivia Database texts are encoded: the API's "encode"
// parameter (none: HTML references; "url3986" and "urlLegacy": percent
// encoding; "base64").
enum class OpenTdbEncoding { kAuto, kHtml, kUrl, kBase64 };

struct SourceQuestion {
  std::string where;     // "line 7", "entry 3 (line 12)"
  std::string category;  // may be empty
  std::string question;
  std::string answer;
  int32_t points = 1;
  std::optional<int32_t> catno;  // own JSON, a CSV catno column, or a CSV category given as a number
  int32_t edited = 0;            // own JSON only
  // Open Trivia only: a true/false statement (type "boolean"), and the
  // wrong choices of a multiple-choice question ("incorrect_answers").
  bool true_false = false;
  std::vector<std::string> wrong_choices{};
  // Notes on what the reader changed, told as warnings ("the answer keeps
  // ...").
  std::vector<std::string> notes{};
};

// The header fields of a question data file (own JSON only).
struct SourceHeader {
  std::string title, category, summary, details, extra1, extra2;
};

struct Source {
  std::vector<SourceQuestion> questions;
  std::optional<SourceHeader> header;
  bool verbatim = false;  // texts as a question file held them (own JSON)
};

// "csv", "opentdb", "json", "quiz" (the classic quiz game's index and data
// files, quiz_source.h; read with scan_quiz_source); false for any other
// name.
bool parse_format(std::string_view name, Format* format);
const char* format_name(Format format);
// "auto", "html", "url3986" or "urlLegacy" (both percent encoding),
// "base64".
bool parse_encoding(std::string_view name, OpenTdbEncoding* encoding);

// The format of data: a file name ending in ".csv" is CSV; JSON (the first
// non-blank byte is "{") with a "results" array is opentdb, with a
// "questions" array json (broken JSON is told apart by which of the two
// keys it holds). False when none fits.
bool detect_format(std::string_view file_name, std::string_view data, Format* format);

// Reads the questions of data. On a fault, returns false and appends to
// errors one text per fault, each naming its line or entry ("line 7: the
// points are not a whole number"); nothing is returned then.
bool read_source(std::string_view data, Format format, OpenTdbEncoding encoding, Source* source,
                 std::vector<std::string>* errors);

// Sources of any size are read one question at a time. take gets each
// question as it is read; open gives the source from its start (readers
// that must look at it twice, such as the Open Trivia Database's guessed
// encoding, call it twice). After the end, *info holds the header (own
// JSON), whether the texts are verbatim and how many questions there were.
// The faults are those of read_source; on a fault the questions handed to
// take before it are to be forgotten.
using TakeQuestion = std::function<void(SourceQuestion&&)>;
using OpenSource = std::function<std::unique_ptr<std::istream>()>;
struct SourceInfo {
  std::optional<SourceHeader> header;
  bool verbatim = false;
  size_t questions = 0;
};
bool scan_source(const OpenSource& open, Format format, OpenTdbEncoding encoding, const TakeQuestion& take,
                 SourceInfo* info, std::vector<std::string>* errors);

// The format of a source as detect_format finds it, read from its start
// only as far as it must.
bool detect_stream_format(std::string_view file_name, const OpenSource& open, Format* format);

// read_source for one format.
bool read_csv_source(std::string_view data, Source* source, std::vector<std::string>* errors);
bool read_opentdb_source(std::string_view data, OpenTdbEncoding encoding, Source* source,
                         std::vector<std::string>* errors);
bool read_json_source(std::string_view data, Source* source, std::vector<std::string>* errors);

// The format readers behind scan_source.
bool scan_csv_source(std::istream& in, const TakeQuestion& take, SourceInfo* info,
                     std::vector<std::string>* errors);
bool scan_opentdb_source(const OpenSource& open, OpenTdbEncoding encoding, const TakeQuestion& take,
                         SourceInfo* info, std::vector<std::string>* errors);
bool scan_json_source(std::istream& in, const TakeQuestion& take, SourceInfo* info,
                      std::vector<std::string>* errors);

// The end of a reader that names categories and has no header (CSV, Open
// Trivia): false when faults were added since errors held errors_before, or
// with empty_fault when no question was taken; otherwise info says so.
bool finish_scan(size_t errors_before, size_t taken, const std::string& empty_fault, SourceInfo* info,
                 std::vector<std::string>* errors);

// Parses a whole number of the points column or a category number: an
// optional sign and digits, within 32 bits.
bool parse_int32(std::string_view text, int32_t* value);

}  // namespace nvqdb

#endif  // NV_FORMATS_SOURCE_H_
