// Converting between code page 437 and UTF-8.
#include "runtime/cp437.h"

#include <unordered_map>

namespace nvrt {
namespace {

const uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const std::unordered_map<uint32_t, unsigned char>& reverse_table() {
  static const std::unordered_map<uint32_t, unsigned char> table = [] {
    std::unordered_map<uint32_t, unsigned char> t;
    for (int i = 0; i < 128; ++i) t.emplace(kHigh[i], static_cast<unsigned char>(128 + i));
    // Typographic characters with an obvious form.
    for (uint32_t cp : {0x2018u, 0x2019u, 0x201Au, 0x2032u}) t.emplace(cp, '\'');
    for (uint32_t cp : {0x201Cu, 0x201Du, 0x201Eu, 0x2033u}) t.emplace(cp, '"');
    for (uint32_t cp : {0x2010u, 0x2011u, 0x2012u, 0x2013u, 0x2014u, 0x2015u, 0x2212u}) t.emplace(cp, '-');
    t.emplace(0x202F, 0xFF);  // narrow no-break space
    return t;
  }();
  return table;
}

}  // namespace

uint32_t cp437_codepoint(unsigned char byte) { return byte < 128 ? byte : kHigh[byte - 128]; }

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  cp437_append_utf8(bytes, &out);
  return out;
}

void cp437_append_utf8(std::string_view bytes, std::string* out) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* ascii = p;
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    out->append(ascii, static_cast<size_t>(p - ascii));
    for (; p < end && static_cast<unsigned char>(*p) >= 0x80; ++p)
      utf8_append(kHigh[static_cast<unsigned char>(*p) - 128], out);
  }
}

int cp437_byte(uint32_t codepoint) {
  if (codepoint < 128) return static_cast<int>(codepoint);
  const auto& t = reverse_table();
  auto it = t.find(codepoint);
  return it == t.end() ? -1 : it->second;
}

Cp437Conversion utf8_to_cp437(std::string_view utf8, bool replace) {
  Cp437Conversion r;
  r.text.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    size_t len = utf8_decode(utf8, i, &cp);
    int byte = -1;
    if (len == 0) {
      cp = 0xFFFD;
      len = 1;
    } else if (cp == 0x2026) {  // ellipsis
      r.text += "...";
      i += len;
      continue;
    } else {
      byte = cp437_byte(cp);
    }
    if (byte < 0) {
      if (!replace) {
        r.ok = false;
        r.bad_offset = i;
        r.bad_codepoint = cp;
        return r;
      }
      r.text += '?';
      ++r.replaced;
    } else {
      r.text += static_cast<char>(byte);
    }
    i += len;
  }
  return r;
}

void Utf8Decoder::feed(unsigned char byte, std::string* out) {
  uint32_t cp = 0;
  Utf8Reader::Step step = reader_.feed(byte, &cp);
  if (step == Utf8Reader::kCut) {
    *out += '?';
    step = reader_.feed(byte, &cp);
  }
  if (step == Utf8Reader::kMore) return;
  const int b = step == Utf8Reader::kChar ? cp437_byte(cp) : -1;
  *out += b < 0 ? '?' : static_cast<char>(b);
}

}  // namespace nvrt
