// Line numbers for JSON documents, so that faults in them can be reported
// by line as in the other formats.
#ifndef NV_FORMATS_JSON_LINES_H_
#define NV_FORMATS_JSON_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nvqdb {

// Parses data into *doc. On a syntax error (or invalid UTF-8) appends "line
// N: not valid JSON" to errors and returns false; valid JSON that the
// library cannot hold (a number out of range, such as 1E400) is named with
// its line, and with its entry when it lies in an element of the array
// under array_key ("entry 3 (line 12): the number 1E400 is out of range").
// No exception of the JSON library leaves this function.
bool parse_json(std::string_view data, std::string_view array_key, nlohmann::json* doc,
                std::vector<std::string>* errors);

// The line (from 1) of the byte at offset.
int line_of_offset(std::string_view data, size_t offset);

// The lines on which the elements of the array under key of the top-level
// object start, in order; empty when there is no such array. The document
// must be well-formed JSON (parse it first).
std::vector<int> array_element_lines(std::string_view data, std::string_view key);

// "entry 3 (line 12)" for the element at index 2; "entry 3" when its line
// is not known.
std::string entry_where(const std::vector<int>& lines, size_t index);

}  // namespace nvqdb

#endif  // NV_FORMATS_JSON_LINES_H_
