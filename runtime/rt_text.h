// Letter case of whole texts (host/ascii_case.h: only the letters a to z
// change case), and trimming.
#ifndef NV_RUNTIME_RT_TEXT_H_
#define NV_RUNTIME_RT_TEXT_H_

#include <string>
#include <string_view>

#include "host/ascii_case.h"

namespace nvrt {

using ::ascii_lower;
using ::ascii_upper;

inline std::string ascii_upper(std::string s) {
  for (char& c : s) c = ::ascii_upper(c);
  return s;
}
inline std::string ascii_lower(std::string s) {
  for (char& c : s) c = ::ascii_lower(c);
  return s;
}

// s without the given characters (blank and tab unless told) at either end.
inline std::string_view trim(std::string_view s, std::string_view blanks = " \t") {
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

}  // namespace nvrt

#endif  // NV_RUNTIME_RT_TEXT_H_
