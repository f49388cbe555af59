// Transliteration of one character that code page 437 lacks into plain
// ASCII, as glibc's iconv does it (//TRANSLIT under the C.UTF-8 locale's
// tables): "ş" becomes "s", "Ł" "L", "€" "EUR".
#ifndef NV_FORMATS_TRANSLIT_H_
#define NV_FORMATS_TRANSLIT_H_

#include <string>
#include <string_view>

namespace nvqdb {

// The ASCII form of one UTF-8 character, or an empty text when iconv has
// none (it would write "?") or the character is not valid UTF-8.
std::string transliterate(std::string_view utf8_char);

}  // namespace nvqdb

#endif  // NV_FORMATS_TRANSLIT_H_
