// Checking a source's texts and converting them to code page 437.
#include "formats/convert.h"

#include <cstdio>

#include "formats/translit.h"
#include "runtime/cp437.h"
#include "runtime/rt_text.h"
#include "runtime/utf8.h"

namespace nvqdb {

namespace {

bool invisible(std::string_view ch) {
  static const char* const kInvisible[] = {
      "\xC2\xAD",      // soft hyphen
      "\xE2\x80\x8B",  // zero-width space
      "\xE2\x80\x8C",  // zero-width non-joiner
      "\xE2\x80\x8D",  // zero-width joiner
      "\xE2\x80\x8E",  // left-to-right mark
      "\xE2\x80\x8F",  // right-to-left mark
      "\xE2\x81\xA0",  // word joiner
      "\xEF\xBB\xBF",  // byte order mark
  };
  for (const char* s : kInvisible)
    if (ch == s) return true;
  return false;
}

std::string describe(uint32_t cp, bool invalid, unsigned char byte) {
  char buf[64];
  if (invalid) std::snprintf(buf, sizeof buf, "the byte 0x%02X, which is not valid UTF-8", byte);
  else if (cp < 32 || cp == 127)
    std::snprintf(buf, sizeof buf, "the control character 0x%02X, which cannot be stored", cp);
  else std::snprintf(buf, sizeof buf, "U+%04X, which has no code page 437 form", cp);
  return buf;
}

bool printable_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) return false;
  return true;
}

// The converted text into *out; one longer than its field is cut with a
// warning, or refused when strict (and *out left alone).
bool fit(std::string text, size_t limit, const char* field, const std::string& where,
         const ConvertOptions& options, Diagnostics* diagnostics, std::string* out) {
  if (text.size() > limit) {
    const std::string what = where + ": " + field + " is " + std::to_string(text.size()) +
                             " characters long, more than its " + std::to_string(limit);
    if (options.strict) {
      diagnostics->errors.push_back(what);
      return false;
    }
    diagnostics->warnings.push_back(what + "; cut to " + std::to_string(limit));
    text.resize(limit);
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  *out = std::move(text);
  return true;
}

}  // namespace

bool convert_field(std::string_view utf8, size_t limit, const char* field, const std::string& where,
                   const ConvertOptions& options, Diagnostics* diagnostics, std::string* out,
                   FieldKind kind) {
  if (!options.verbatim) utf8 = nvrt::trim(utf8, " \t\r\n");
  // Printable ASCII, the usual text, stands for itself.
  if (printable_ascii(utf8)) return fit(std::string(utf8), limit, field, where, options, diagnostics, out);
  // A stored text is one line: tabs and line ends inside it become blanks.
  std::string flat;
  flat.reserve(utf8.size());
  for (size_t k = 0; !options.verbatim && k < utf8.size(); ++k) {
    if (utf8[k] == '\r' && k + 1 < utf8.size() && utf8[k + 1] == '\n') continue;
    flat += utf8[k] == '\r' || utf8[k] == '\n' || utf8[k] == '\t' ? ' ' : utf8[k];
  }
  if (!options.verbatim) utf8 = flat;
  std::string result;
  result.reserve(utf8.size());
  size_t i = 0;
  size_t column = 0;  // characters so far, for the report
  while (i < utf8.size()) {
    ++column;
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b >= 32 && b < 127) {  // printable ASCII stands for itself
      result += static_cast<char>(b);
      ++i;
      continue;
    }
    uint32_t decoded = 0;
    size_t len = nvrt::utf8_decode(utf8, i, &decoded);
    const bool invalid = len == 0;
    if (invalid) len = 1;  // go on with the next byte
    std::string_view ch = utf8.substr(i, len);
    if (!invalid && invisible(ch)) {
      i += len;
      continue;
    }
    nvrt::Cp437Conversion c;
    if (!invalid) c = nvrt::utf8_to_cp437(ch);
    bool bad = invalid || !c.ok;
    uint32_t cp = invalid ? 0xFFFD : bad ? c.bad_codepoint : 0;
    if (!bad && c.text.size() == 1 && static_cast<unsigned char>(c.text[0]) < 32) {
      bad = true;
      cp = static_cast<unsigned char>(c.text[0]);
    } else if (!bad && c.text.size() == 1 && c.text[0] == '\x7f') {
      bad = true;
      cp = 127;
    }
    if (bad) {
      const std::string what = where + ": " + field + ", character " + std::to_string(column) + ": " +
                               describe(cp, invalid, static_cast<unsigned char>(utf8[i]));
      if (!options.replace) {
        diagnostics->errors.push_back(what + " (--replace stores a stand-in)");
        return false;
      }
      // A transliteration where there is one (an s with cedilla: s), else "?".
      const std::string ascii = invalid || cp < 128 ? std::string() : transliterate(ch);
      if (ascii.empty()) {
        diagnostics->warnings.push_back(what + ", replaced by \"?\"");
        result += '?';
      } else {
        diagnostics->warnings.push_back(what + ", written as \"" + ascii + "\"");
        result += ascii;
      }
      i += len;
      continue;
    }
    if (kind == FieldKind::kHeader)
      for (char& b : c.text)
        if (static_cast<unsigned char>(b) == 0xFF) b = ' ';
    result += c.text;
    i += len;
  }
  return fit(std::move(result), limit, field, where, options, diagnostics, out);
}

}  // namespace nvqdb
