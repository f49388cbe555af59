// JSON documents of any size read one array element at a time, with line
// numbers, so that faults in them can be reported by line and entry as in
// the other formats.
#ifndef NV_FORMATS_JSON_LINES_H_
#define NV_FORMATS_JSON_LINES_H_

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nvqdb {

// Reads a JSON document from a stream of any size, one element of the array
// under array_key of the top-level object at a time: on_element gets each
// element (an object or not) with its place ("entry 3 (line 12)"), on_top
// every other value of the top-level object with its key; neither is kept
// afterwards. *array_found tells whether the array was there. A fault of the
// document itself (a syntax error, a number out of range) is appended to
// errors with its line, and its entry inside the array, and ends the read
// with false.
bool scan_json(std::istream& in, std::string_view array_key,
               const std::function<void(const std::string& where, nlohmann::json& element)>& on_element,
               const std::function<void(const std::string& key, nlohmann::json& value)>& on_top,
               bool* array_found, std::vector<std::string>* errors);

}  // namespace nvqdb

#endif  // NV_FORMATS_JSON_LINES_H_
