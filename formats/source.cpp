// Reading a source file in the format its name or the caller gives.
#include "formats/source.h"

#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

namespace nvqdb {

bool parse_format(std::string_view name, Format* format) {
  if (name == "csv") *format = Format::kCsv;
  else if (name == "opentdb") *format = Format::kOpenTdb;
  else if (name == "json") *format = Format::kJson;
  else return false;
  return true;
}

const char* format_name(Format format) {
  switch (format) {
    case Format::kCsv: return "csv";
    case Format::kOpenTdb: return "opentdb";
    case Format::kJson: return "json";
  }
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

bool detect_format(std::string_view file_name, std::string_view data, Format* format) {
  auto ends_with = [&](std::string_view suffix) {
    if (file_name.size() < suffix.size()) return false;
    std::string_view tail = file_name.substr(file_name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    return true;
  };
  if (ends_with(".csv")) {
    *format = Format::kCsv;
    return true;
  }
  size_t i = data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
  if (i >= data.size() || data[i] != '{') return false;
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(data.substr(i), nullptr, false);
  } catch (const nlohmann::json::exception&) {
    doc = nlohmann::json(nlohmann::json::value_t::discarded);
  }
  if (doc.is_discarded()) {
    // Broken JSON: told apart by its keys, so that the reader can name the
    // line of the fault.
    const bool results = data.find("\"results\"") != std::string_view::npos;
    const bool questions = data.find("\"questions\"") != std::string_view::npos;
    if (results == questions) return false;
    *format = results ? Format::kOpenTdb : Format::kJson;
    return true;
  }
  if (!doc.is_object()) return false;
  if (doc.contains("results") && doc["results"].is_array()) *format = Format::kOpenTdb;
  else if (doc.contains("questions") && doc["questions"].is_array()) *format = Format::kJson;
  else return false;
  return true;
}

bool read_source(std::string_view data, Format format, OpenTdbEncoding encoding, Source* source,
                 std::vector<std::string>* errors) {
  // The readers name every fault with its place; whatever the JSON library
  // may still raise is refused here, never let through.
  try {
    switch (format) {
      case Format::kCsv: return read_csv_source(data, source, errors);
      case Format::kOpenTdb: return read_opentdb_source(data, encoding, source, errors);
      case Format::kJson: return read_json_source(data, source, errors);
    }
  } catch (const nlohmann::json::exception& e) {
    errors->push_back(std::string("line 1: not readable JSON (") + e.what() + ")");
  }
  return false;
}

bool take_questions(std::vector<SourceQuestion>* questions, const std::string& empty_fault,
                    Source* source, std::vector<std::string>* errors) {
  if (questions->empty()) {
    errors->push_back(empty_fault);
    return false;
  }
  source->questions = std::move(*questions);
  source->header.reset();
  source->verbatim = false;
  return true;
}

bool parse_int32(std::string_view text, int32_t* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() > 1 && text[1] == '+'))
    return false;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = v;
  return true;
}

}  // namespace nvqdb
