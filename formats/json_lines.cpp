// Finding the line of a place in a JSON document.
#include "formats/json_lines.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace nvqdb {

namespace {

// A reader that only finds where the parser gives up, and on what token:
// the library's other exceptions (a number out of range) carry no place.
struct FaultFinder : nlohmann::json_sax<nlohmann::json> {
  size_t position = 0;
  std::string token;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t at, const std::string& last_token, const nlohmann::json::exception&) override {
    position = at;
    token = last_token;
    return false;
  }
};

// "entry 3 (line 12)" when the line lies inside an element of the array
// under key, else "line 12".
std::string place_of_line(std::string_view data, std::string_view key, int line) {
  const std::vector<int> lines = key.empty() ? std::vector<int>() : array_element_lines(data, key);
  size_t entry = lines.size();
  for (size_t i = 0; i < lines.size() && lines[i] <= line; ++i) entry = i;
  if (entry == lines.size()) return "line " + std::to_string(line);
  return "entry " + std::to_string(entry + 1) + " (line " + std::to_string(line) + ")";
}

}  // namespace

bool parse_json(std::string_view data, std::string_view array_key, nlohmann::json* doc,
                std::vector<std::string>* errors) {
  try {
    *doc = nlohmann::json::parse(data);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    errors->push_back("line " + std::to_string(line_of_offset(data, e.byte > 0 ? e.byte - 1 : 0)) +
                      ": not valid JSON");
  } catch (const nlohmann::json::exception& e) {
    // Valid syntax the library cannot hold, such as 1E400.
    FaultFinder finder;
    nlohmann::json::sax_parse(data, &finder);
    const int line = line_of_offset(data, finder.position > 0 ? finder.position - 1 : 0);
    std::string what = e.id == 406 ? "the number " + finder.token + " is out of range"
                                   : std::string("not readable JSON (") + e.what() + ")";
    errors->push_back(place_of_line(data, array_key, line) + ": " + what);
  }
  return false;
}

int line_of_offset(std::string_view data, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < data.size(); ++i)
    if (data[i] == '\n') ++line;
  return line;
}

std::vector<int> array_element_lines(std::string_view data, std::string_view key) {
  std::vector<int> lines;
  int line = 1;
  int depth = 0;
  bool in_target = false;    // inside the wanted array (at depth 2)
  bool want_element = false; // the next value at depth 2 starts an element
  std::string last_string;   // the last string seen at depth 1 (a key)
  bool key_matches = false;  // the last key at depth 1 is the wanted one
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (in_target && depth == 2 && want_element && c != ']') {
      lines.push_back(line);
      want_element = false;
    }
    if (c == '"') {
      std::string s;
      for (++i; i < data.size() && data[i] != '"'; ++i) {
        if (data[i] == '\\') ++i;
        else s += data[i];
      }
      if (depth == 1) last_string = std::move(s);
      continue;
    }
    if (c == ':' && depth == 1) key_matches = last_string == key;
    if (c == '{' || c == '[') {
      ++depth;
      if (c == '[' && depth == 2 && key_matches) {
        in_target = true;
        want_element = true;
      }
    } else if (c == '}' || c == ']') {
      if (depth == 2 && in_target) return lines;
      --depth;
    } else if (c == ',' && depth == 2 && in_target) {
      want_element = true;
    } else if (c == ',' && depth == 1) {
      key_matches = false;
    }
  }
  return lines;
}

std::string entry_where(const std::vector<int>& lines, size_t index) {
  std::string where = "entry " + std::to_string(index + 1);
  if (index < lines.size()) where += " (line " + std::to_string(lines[index]) + ")";
  return where;
}

}  // namespace nvqdb
