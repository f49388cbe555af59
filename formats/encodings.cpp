// Decoding the HTML, URL and base64 texts of question services.
#include "formats/encodings.h"

#include <cstdint>

#include "formats/html_entities.h"

namespace nvqdb {

void append_utf8(std::string* out, unsigned cp) {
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

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t v;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      v = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      v = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      v = b & 0x07;
    } else return false;
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      v = (v << 6) | (c & 0x3F);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

namespace {

Decoded refuse(std::string why) {
  Decoded d;
  d.ok = false;
  d.error = std::move(why);
  return d;
}

Decoded checked(std::string text, const char* what) {
  if (!valid_utf8(text)) return refuse(std::string(what) + " does not decode to UTF-8 text");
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
        append_utf8(&out, cp);
        i += used + 2;
        continue;
      }
    } else {
      const size_t semi = s.find(';', i + 1);
      if (semi != std::string_view::npos && semi - i <= 10) {
        const int cp = html_entity(s.substr(i + 1, semi - i - 1));
        if (cp >= 0) {
          append_utf8(&out, static_cast<unsigned>(cp));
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
