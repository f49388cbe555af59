// Decoding the HTML, URL and base64 texts of question services.
#include "formats/encodings.h"

#include <cstdint>

#include "formats/html_entities.h"
#include "runtime/utf8.h"

namespace nvqdb {

namespace {

Decoded refuse(std::string why) {
  Decoded d;
  d.ok = false;
  d.error = std::move(why);
  return d;
}

Decoded checked(std::string text, const char* what) {
  if (!nvrt::utf8_valid(text)) return refuse(std::string(what) + " does not decode to UTF-8 text");
  Decoded d;
  d.text = std::move(text);
  return d;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A numeric reference after "&#": decimal digits or "x" and hex digits,
// then ";". Returns the length consumed after "&#" (0: not a reference).
size_t numeric_reference(std::string_view s, uint32_t* cp) {
  size_t i = 0;
  const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
  if (hex) ++i;
  uint64_t v = 0;
  size_t digits = 0;
  while (i < s.size() && s[i] != ';') {
    const int d = hex ? hex_value(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0 || digits >= 8) return 0;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    ++digits;
    ++i;
  }
  if (digits == 0 || i >= s.size()) return 0;
  *cp = static_cast<uint32_t>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v);
  return i + 1;
}

}  // namespace

Decoded decode_html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '#') {
      uint32_t cp = 0;
      const size_t used = numeric_reference(s.substr(i + 2), &cp);
      if (used > 0) {
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          return refuse("the character reference \"" + std::string(s.substr(i, used + 2)) +
                        "\" names no character");
        nvrt::utf8_append(cp, &out);
        i += used + 2;
        continue;
      }
    } else {
      const size_t semi = s.find(';', i + 1);
      if (semi != std::string_view::npos && semi - i <= 10) {
        const int cp = html_entity(s.substr(i + 1, semi - i - 1));
        if (cp >= 0) {
          nvrt::utf8_append(static_cast<uint32_t>(cp), &out);
          i = semi + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return checked(std::move(out), "the text");
}

Decoded decode_base64(std::string_view s) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] != '='; ++i) {
    const int v = base64_value(s[i]);
    if (v < 0) return refuse("it is not base64 (the character '" + std::string(1, s[i]) + "')");
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  size_t pad = 0;
  for (; i < s.size(); ++i, ++pad)
    if (s[i] != '=') return refuse("it is not base64 (text after the padding)");
  if ((s.size() % 4) != 0 || pad > 2 || bits >= 6 || (acc & ((1u << bits) - 1)) != 0)
    return refuse("it is not base64 (wrong length or padding)");
  return checked(std::move(out), "the base64 text");
}

Decoded decode_url(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%') {
      const int hi = i + 1 < s.size() ? hex_value(s[i + 1]) : -1;
      const int lo = i + 2 < s.size() ? hex_value(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) return refuse("a '%' is not followed by two hex digits");
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return checked(std::move(out), "the URL-encoded text");
}

}  // namespace nvqdb
