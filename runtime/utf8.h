// UTF-8, the one encoder and decoder of the project: every conversion to
// and from code page 437, the question formats' decoders and the tests'
// screens go through it.
//
// A character is a Unicode scalar value: a code point up to U+10FFFF that
// is no surrogate (U+D800 to U+DFFF), in its shortest form. A byte that
// starts no character, a sequence cut short, an overlong form (a NUL or an
// ESC in disguise), a surrogate or a value beyond U+10FFFF is no character.
#ifndef NV_RUNTIME_UTF8_H_
#define NV_RUNTIME_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nvrt {

// Appends the UTF-8 form of a character (one to four bytes).
void utf8_append(uint32_t codepoint, std::string* out);

// Decodes the character that starts at text[at]: stores it in *codepoint
// and returns its length in bytes, or returns 0 when the bytes there are
// no character (*codepoint then unchanged).
size_t utf8_decode(std::string_view text, size_t at, uint32_t* codepoint);

// True when the whole text is characters.
bool utf8_valid(std::string_view text);

// The number of characters of a valid text: every byte but the
// continuation bytes counts once (so in a text that is not valid, each
// lead byte and each byte that is no part of a sequence counts once).
size_t utf8_characters(std::string_view text);

// Reads UTF-8 one byte at a time, as bytes come from a terminal.
class Utf8Reader {
 public:
  enum Step {
    kMore,    // the byte is taken; the character is not complete yet
    kChar,    // the byte completes a character: *codepoint holds it
    kBroken,  // the bytes so far, this one included, are no character
    kCut,     // the sequence before this byte is cut short: it is no
              // character, and the byte is not taken (feed it again)
  };

  // Feeds one byte. After kChar, kBroken and kCut the reader starts afresh.
  Step feed(unsigned char byte, uint32_t* codepoint);
  // Forgets a half-read sequence.
  void reset() { need_ = 0; }

 private:
  int need_ = 0;    // continuation bytes still to come
  int length_ = 0;  // the length of the sequence being read
  uint32_t value_ = 0;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_UTF8_H_
