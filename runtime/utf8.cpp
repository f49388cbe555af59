// Encoding and decoding UTF-8.
#include "runtime/utf8.h"

namespace nvrt {

// The shape of cp is taken on trust: the caller passes a Unicode scalar value, since a surrogate
// would be encoded like any other three-byte value. U+00E9 takes the second branch: 0xE9 >> 6 is
// 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
void utf8_append(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

Utf8Reader::Step Utf8Reader::feed(unsigned char byte, uint32_t* codepoint) {
  if (need_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      need_ = 0;
      return kCut;
    }
    value_ = (value_ << 6) | (byte & 0x3F);
    if (--need_ > 0) return kMore;
    // Indexed by length_: the smallest value that needs that many bytes. The bytes C0 80 decode to
    // 0, which is below 0x80, so the pair is refused as overlong. need_ is already 0 here, so
    // either result leaves the reader ready for a new character.
    static const uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value_ < kShortest[length_] || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF))
      return kBroken;
    *codepoint = value_;
    return kChar;
  }
  if (byte < 0x80) {
    *codepoint = byte;
    return kChar;
  }
  if ((byte & 0xE0) == 0xC0) {
    need_ = 1;
    value_ = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    need_ = 2;
    value_ = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    // Leads F5 to F7 pass here too; their values exceed 0x10FFFF and are refused once the last
    // byte is in.
    need_ = 3;
    value_ = byte & 0x07;
  } else {
    return kBroken;
  }
  length_ = need_ + 1;
  return kMore;
}

size_t utf8_decode(std::string_view text, size_t at, uint32_t* codepoint) {
  if (at >= text.size()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    *codepoint = lead;
    return 1;
  }
  Utf8Reader reader;
  for (size_t i = at; i < text.size(); ++i) {
    switch (reader.feed(static_cast<unsigned char>(text[i]), codepoint)) {
      case Utf8Reader::kMore: continue;
      case Utf8Reader::kChar: return i - at + 1;
      case Utf8Reader::kBroken:
      case Utf8Reader::kCut: return 0;
    }
  }
  return 0;  // cut short by the end of the text
}

bool utf8_valid(std::string_view text) {
  uint32_t cp = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_decode(text, i, &cp);
    // Stopping here also keeps the loop finite, as a length of 0 would never move i.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

size_t utf8_characters(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace nvrt
