// Reading a source file in the format its name or the caller gives.
#include "formats/source.h"

#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>
#include <sstream>

#include "formats/json_lines.h"
#include "formats/quiz_source.h"
#include "host/ascii_case.h"

namespace nvqdb {

// The match is exact, letter case included, and *format keeps its value when the name is unknown.
bool parse_format(std::string_view name, Format* format) {
  if (name == "csv") *format = Format::kCsv;
  else if (name == "opentdb") *format = Format::kOpenTdb;
  else if (name == "json") *format = Format::kJson;
  else if (name == "quiz") *format = Format::kQuiz;
  else return false;
  return true;
}

const char* format_name(Format format) {
  switch (format) {
    case Format::kCsv: return "csv";
    case Format::kOpenTdb: return "opentdb";
    case Format::kJson: return "json";
    case Format::kQuiz: return "quiz";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "?";
}

bool parse_encoding(std::string_view name, OpenTdbEncoding* encoding) {
  if (name == "auto") *encoding = OpenTdbEncoding::kAuto;
  else if (name == "html") *encoding = OpenTdbEncoding::kHtml;
  else if (name == "url3986" || name == "urlLegacy") *encoding = OpenTdbEncoding::kUrl;
  else if (name == "base64") *encoding = OpenTdbEncoding::kBase64;
  else return false;
  return true;
}

namespace {

// Letter case does not matter, so "Q.CSV" passes, and so does a name that is nothing but the
// suffix.
bool ends_with_csv(std::string_view file_name) {
  static const char kSuffix[] = ".csv";
  if (file_name.size() < 4) return false;
  std::string_view tail = file_name.substr(file_name.size() - 4);
  for (size_t i = 0; i < 4; ++i)
    if (ascii_lower(tail[i]) != kSuffix[i]) return false;
  return true;
}

// Each call of the result copies the data into a new stream set at its start. The view itself is
// captured, not the bytes, so the data must outlive the returned function.
OpenSource over(std::string_view data) {
  return [data]() -> std::unique_ptr<std::istream> {
    return std::make_unique<std::istringstream>(std::string(data));
  };
}

// Whether the text holds needle, read in blocks.
bool holds(std::istream& in, const std::string& needle) {
  std::string carry;
  char block[65536];
  // A short last block makes read() fail yet still delivers bytes, so the count read decides and
  // not the state of the stream.
  while (in.read(block, sizeof block), in.gcount() > 0) {
    carry.append(block, static_cast<size_t>(in.gcount()));
    if (carry.find(needle) != std::string::npos) return true;
    // The tail kept is as long as needle, so a match that straddles two blocks is found: for a
    // needle of 9 bytes, 9 are carried in front of the next 65536.
    carry.erase(0, carry.size() > needle.size() ? carry.size() - needle.size() : 0);
  }
  return false;
}

}  // namespace

bool detect_stream_format(std::string_view file_name, const OpenSource& open, Format* format) {
  if (ends_with_csv(file_name)) {
    *format = Format::kCsv;
    return true;
  }
  {
    std::unique_ptr<std::istream> in = open();
    char bom[3] = {};
    in->read(bom, 3);
    if (!(in->gcount() == 3 && std::string_view(bom, 3) == "\xEF\xBB\xBF")) {
      // A source shorter than three bytes has set the end and fail flags, and seekg would do
      // nothing until they are cleared.
      in->clear();
      in->seekg(0);
    }
    int c;
    while ((c = in->get()) != EOF && std::isspace(c)) {
    }
    // An empty or blank source arrives here with EOF and is refused as well.
    if (c != '{') return false;
  }
  // The first array of the top-level object under either key decides;
  // the reading stops there.
  bool results = false, questions = false;
  {
    std::unique_ptr<std::istream> in = open();
    // Thrown from the callback to leave the parser at once, so a large source is not read to its
    // end. It is no JSON exception, which keeps it apart from a real parse fault; key still holds
    // the deciding name when it is caught.
    struct Found {};
    std::string key;
    using Event = nlohmann::json::parse_event_t;
    auto callback = [&](int depth, Event event, nlohmann::json& parsed) -> bool {
      // Depth 1 is the inside of the top-level object, so a "results" key deeper down does not
      // count, nor does a top-level one whose value is not an array.
      if (depth == 1 && event == Event::key) key = parsed.get<std::string>();
      if (depth == 1 && event == Event::array_start && (key == "results" || key == "questions"))
        throw Found{};
      // Finished values below the top level are discarded, so that the parse does not build the
      // whole document in memory.
      return depth < 1 || (event != Event::value && event != Event::object_end && event != Event::array_end);
    };
    try {
      nlohmann::json ignored = nlohmann::json::parse(*in, callback);
      (void)ignored;
      return false;  // valid JSON with neither array
    } catch (const Found&) {
      *format = key == "results" ? Format::kOpenTdb : Format::kJson;
      return true;
    } catch (const nlohmann::json::exception&) {
      // Broken JSON: see below.
    }
  }
  // Broken JSON: told apart by its keys, so that the reader can name the
  // line of the fault.
  if (!results && !questions) {
    std::unique_ptr<std::istream> a = open();
    // A plain search of the bytes at any depth, quotes included, so the bare word in a text does
    // not match.
    results = holds(*a, "\"results\"");
    std::unique_ptr<std::istream> b = open();
    questions = holds(*b, "\"questions\"");
  }
  // Both keys or neither leaves the format open, and no guess is made.
  if (results == questions) return false;
  *format = results ? Format::kOpenTdb : Format::kJson;
  return true;
}

bool detect_format(std::string_view file_name, std::string_view data, Format* format) {
  return detect_stream_format(file_name, over(data), format);
}

// CSV and JSON are read in one pass from a stream opened here, while the other two readers get
// open itself. Only JSON exceptions are turned into a fault; one of another type, from take for
// instance, passes through to the caller.
bool scan_source(const OpenSource& open, Format format, OpenTdbEncoding encoding, const TakeQuestion& take,
                 SourceInfo* info, std::vector<std::string>* errors) {
  // The readers name every fault with its place; whatever the JSON library
  // may still raise is refused here, never let through.
  try {
    switch (format) {
      case Format::kCsv: {
        std::unique_ptr<std::istream> in = open();
        return scan_csv_source(*in, take, info, errors);
      }
      case Format::kOpenTdb: return scan_opentdb_source(open, encoding, take, info, errors);
      case Format::kJson: {
        std::unique_ptr<std::istream> in = open();
        return scan_json_source(*in, take, info, errors);
      }
      // The empty selection means the first subject that has two categories, its first asked and
      // its second answering, with relative paths taken from the working folder.
      case Format::kQuiz: return scan_quiz_source(open, QuizSelection{}, take, info, errors);
    }
  } catch (const nlohmann::json::exception& e) {
    errors->push_back(std::string("line 1: not readable JSON (") + e.what() + ")");
  }
  return false;
}

bool read_source(std::string_view data, Format format, OpenTdbEncoding encoding, Source* source,
                 std::vector<std::string>* errors) {
  // Gathered locally and moved over only after success, so a failed read leaves *source as it was.
  std::vector<SourceQuestion> questions;
  SourceInfo info;
  if (!scan_source(
          over(data), format, encoding, [&](SourceQuestion&& q) { questions.push_back(std::move(q)); }, &info,
          errors))
    return false;
  source->questions = std::move(questions);
  source->header = std::move(info.header);
  source->verbatim = info.verbatim;
  return true;
}

bool read_csv_source(std::string_view data, Source* source, std::vector<std::string>* errors) {
  // The encoding is only passed on for Open Trivia sources, so its value has no effect here.
  return read_source(data, Format::kCsv, OpenTdbEncoding::kAuto, source, errors);
}

bool read_opentdb_source(std::string_view data, OpenTdbEncoding encoding, Source* source,
                         std::vector<std::string>* errors) {
  return read_source(data, Format::kOpenTdb, encoding, source, errors);
}

bool read_json_source(std::string_view data, Source* source, std::vector<std::string>* errors) {
  return read_source(data, Format::kJson, OpenTdbEncoding::kAuto, source, errors);
}

bool finish_scan(size_t errors_before, size_t taken, const std::string& empty_fault, SourceInfo* info,
                 std::vector<std::string>* errors) {
  // Faults are looked at first, so a source in which every entry was faulty is not also reported
  // as empty. *info is written on success only.
  if (errors->size() != errors_before) return false;
  if (taken == 0) {
    errors->push_back(empty_fault);
    return false;
  }
  info->header.reset();
  info->verbatim = false;
  info->questions = taken;
  return true;
}

bool parse_int32(std::string_view text, int32_t* value) {
  // from_chars takes a minus sign but no plus, so "+7" has to lose its sign before it reads as 7.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() > 1 && text[1] == '+'))
    return false;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The digits must reach the end of the text, so "12a" fails, and 2147483648 fails as out of
  // range. *value is set only after both checks.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = v;
  return true;
}

}  // namespace nvqdb
