// Code page 437, the character set of the module's texts and screens, and
// its conversion to and from UTF-8.
//
// Bytes below 128 are ASCII in both. Bytes 128 to 255 are the code page's
// accented letters, box-drawing and symbol characters; byte 255 is the
// no-break space (the stored blank of category names).
#ifndef NV_RUNTIME_CP437_H_
#define NV_RUNTIME_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/utf8.h"

namespace nvrt {

// The Unicode code point of a code page 437 byte (ASCII and control bytes
// map to themselves).
uint32_t cp437_codepoint(unsigned char byte);

// Code page 437 bytes to UTF-8. Never fails.
std::string cp437_to_utf8(std::string_view bytes);
// The same appended to *out, for writers of many texts (runs of ASCII are
// copied as they are).
void cp437_append_utf8(std::string_view bytes, std::string* out);

// The result of converting UTF-8 text to code page 437.
struct Cp437Conversion {
  bool ok = true;              // false: a character had no form (see bad_*)
  std::string text;            // the converted text (up to the fault when !ok)
  size_t bad_offset = 0;       // byte offset of the first character without a form
  uint32_t bad_codepoint = 0;  // that character (0xFFFD for invalid UTF-8)
  int replaced = 0;            // characters replaced by "?" (replace mode)
};

// UTF-8 to code page 437. Characters of the code page map to their byte;
// typographic characters with an obvious form map to it: curly quotes to
// ' and ", dashes to -, the ellipsis to "...", the no-break space to byte
// 255. Any other character (or invalid UTF-8) stops the conversion with ok
// false, or with replace true becomes "?" and is counted.
Cp437Conversion utf8_to_cp437(std::string_view utf8, bool replace = false);

// The code page 437 byte for one code point, or -1 when it has none (the
// typographic forms above included; the ellipsis gives -1 here).
int cp437_byte(uint32_t codepoint);

// Turns a stream of UTF-8 bytes, as a terminal sends them, into code page
// 437 bytes, one byte at a time. Characters without a form, and sequences
// cut short, come out as "?".
class Utf8Decoder {
 public:
  // Feeds one byte; appends to out what it completes (nothing while a
  // character is still incomplete).
  void feed(unsigned char byte, std::string* out);
  void reset() { reader_.reset(); }

 private:
  Utf8Reader reader_;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_CP437_H_
