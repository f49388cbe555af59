// Texts between the command line (UTF-8) and the file (code page 437).
#ifndef NV_FORMATS_NVQDB_TEXT_H_
#define NV_FORMATS_NVQDB_TEXT_H_

#include <string>

namespace nvqdb {

// Converts a text given on the command line for storing in field. Refuses,
// with the reason in *why, a character that has no code page 437 form, a
// control character (which the scrambled text cannot hold), the byte 255
// where forbid_255 (the separator of header fields), and a text longer
// than max_chars.
bool to_stored(const std::string& utf8, const char* field, size_t max_chars, bool forbid_255,
               std::string* out, std::string* why);

// A stored text as UTF-8.
std::string to_utf8(const std::string& cp437);

// "1 question", "2 questions": n and the noun, plural unless n is 1.
std::string counted(size_t n, const char* singular, const char* plural);

}  // namespace nvqdb

#endif  // NV_FORMATS_NVQDB_TEXT_H_
