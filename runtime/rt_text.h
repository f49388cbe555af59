// Letter case as the host knows it: only the letters a to z change case.
#ifndef NV_RUNTIME_RT_TEXT_H_
#define NV_RUNTIME_RT_TEXT_H_

#include <string>

namespace nvrt {

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_upper(std::string s) {
  for (char& c : s) c = ascii_upper(c);
  return s;
}
inline std::string ascii_lower(std::string s) {
  for (char& c : s) c = ascii_lower(c);
  return s;
}

}  // namespace nvrt

#endif  // NV_RUNTIME_RT_TEXT_H_
