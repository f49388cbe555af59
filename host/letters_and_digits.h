// The key by which two texts count as the same: their letters and digits,
// letter case aside. Two questions that differ only in blanks,
// punctuation or letter case ("What is H2O?" and "what is h2o") have the
// same key; so have two forms of an answer.
//
// Defined here, inline, so that a module builds the key without a call into
// its host, and the formats of the tools build the same one.
#ifndef NV_HOST_LETTERS_AND_DIGITS_H_
#define NV_HOST_LETTERS_AND_DIGITS_H_

#ifdef __cplusplus

#include <string>
#include <string_view>

#include "host/ascii_case.h"

// The bytes of text that are letters or digits, in their order: a to z,
// A to Z in small letters (ascii_lower), 0 to 9, and every byte from 128 to
// 255 as it is (the letters of code page 437, or the bytes of a UTF-8
// character). Blanks, punctuation and control bytes are left out.
inline std::string letters_and_digits(std::string_view text) {
  std::string key;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80)
      key.push_back(ascii_lower(c));
  }
  return key;
}

#endif  // __cplusplus

#endif  // NV_HOST_LETTERS_AND_DIGITS_H_
