// Converting texts between the command line's UTF-8 and the file's code page 437.
#include "formats/nvqdb_text.h"

#include <cstdio>

#include "runtime/cp437.h"

namespace nvqdb {

bool to_stored(const std::string& utf8, const char* field, size_t max_chars, bool forbid_255,
               std::string* out, std::string* why) {
  nvrt::Cp437Conversion c = nvrt::utf8_to_cp437(utf8);
  char buf[160];
  if (!c.ok) {
    std::snprintf(buf, sizeof buf, "%s: character U+%04X at byte %zu has no code page 437 form", field,
                  c.bad_codepoint, c.bad_offset);
    *why = buf;
    return false;
  }
  for (size_t i = 0; i < c.text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(c.text[i]);
    if (b < 32) {
      std::snprintf(buf, sizeof buf, "%s: control character 0x%02X at character %zu cannot be stored", field,
                    b, i + 1);
      *why = buf;
      return false;
    }
    if (b == 255 && forbid_255) {
      std::snprintf(buf, sizeof buf, "%s: the no-break space (byte 255) separates header fields", field);
      *why = buf;
      return false;
    }
  }
  if (c.text.size() > max_chars) {
    std::snprintf(buf, sizeof buf, "%s: %zu characters, at most %zu fit", field, c.text.size(), max_chars);
    *why = buf;
    return false;
  }
  *out = c.text;
  return true;
}

std::string to_utf8(const std::string& cp437) { return nvrt::cp437_to_utf8(cp437); }

std::string counted(size_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace nvqdb
