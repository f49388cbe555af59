#include "formats/json_lines.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace nvqdb {

bool parse_json(std::string_view data, nlohmann::json* doc, std::vector<std::string>* errors) {
  try {
    *doc = nlohmann::json::parse(data);
  } catch (const nlohmann::json::parse_error& e) {
    errors->push_back("line " + std::to_string(line_of_offset(data, e.byte > 0 ? e.byte - 1 : 0)) +
                      ": not valid JSON");
    return false;
  }
  return true;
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
