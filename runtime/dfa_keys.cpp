// Checking key descriptions and encoding key values in their order.
#include "runtime/dfa_keys.h"

#include <cstring>

namespace nvrt {

namespace {

bool integer_kind(uint16_t kind) { return kind == DFA_SEG_UINT || kind == DFA_SEG_INT; }

// How a text segment ends in the stored form.
enum class TextEnd { kPadded, kTerminated, kCut };

// Appends the stored form of one segment whose bytes start at src; avail is
// how many of its bytes exist (the rest count as zeros).
void encode_segment(const dfa_segment& seg, const unsigned char* src, size_t avail, TextEnd end,
                    std::string* out) {
  unsigned char bytes[512];
  size_t n = seg.length < avail ? seg.length : avail;
  if (n > 0) std::memcpy(bytes, src, n);
  std::memset(bytes + n, 0, seg.length - n);
  out->reserve(out->size() + seg.length + 1);
  if (integer_kind(seg.kind)) {
    // Little-endian in the record, big-endian in the stored form.
    for (size_t i = seg.length; i-- > 0;) {
      unsigned char b = bytes[i];
      if (seg.kind == DFA_SEG_INT && i + 1 == seg.length) b ^= 0x80;
      out->push_back(static_cast<char>(b));
    }
    return;
  }
  size_t i = 0;
  for (; i < seg.length && bytes[i] != 0; ++i) {
    unsigned char b = bytes[i];
    if (seg.kind == DFA_SEG_ISTRING && b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    out->push_back(static_cast<char>(b));
  }
  if (end == TextEnd::kPadded) out->append(seg.length - i, '\0');
  if (end == TextEnd::kTerminated) out->push_back('\0');
}

std::string from_record(const dfa_keydef& key, const unsigned char* record, size_t len, bool padded) {
  std::string out;
  for (int i = 0; i < key.nsegs; ++i) {
    const dfa_segment& s = key.segs[i];
    size_t avail = s.offset < len ? len - s.offset : 0;
    TextEnd end = padded ? TextEnd::kPadded : i + 1 < key.nsegs ? TextEnd::kTerminated : TextEnd::kCut;
    encode_segment(s, record + (avail ? s.offset : 0), avail, end, &out);
  }
  return out;
}

}  // namespace

bool dfa_key_valid(const dfa_keydef& key, unsigned maxlen, std::string* why) {
  if (key.nsegs < 1 || key.nsegs > 8) {
    *why = "a key needs 1 to 8 segments";
    return false;
  }
  if (key.dups != 0 && key.dups != 1) {
    *why = "dups must be 0 or 1";
    return false;
  }
  for (int i = 0; i < key.nsegs; ++i) {
    const dfa_segment& s = key.segs[i];
    if (s.kind < DFA_SEG_UINT || s.kind > DFA_SEG_ISTRING) {
      *why = "unknown segment kind";
      return false;
    }
    if (s.length == 0 || s.offset + s.length > maxlen || s.length > 500) {
      *why = "segment outside the record";
      return false;
    }
    if (integer_kind(s.kind) && s.length != 1 && s.length != 2 && s.length != 4 && s.length != 8) {
      *why = "integer segments are 1, 2, 4 or 8 bytes";
      return false;
    }
  }
  return true;
}

std::string dfa_key_from_record(const dfa_keydef& key, const unsigned char* record, size_t len) {
  return from_record(key, record, len, false);
}

std::string dfa_key_padded_from_record(const dfa_keydef& key, const unsigned char* record, size_t len) {
  return from_record(key, record, len, true);
}

std::string dfa_key_from_value(const dfa_keydef& key, const unsigned char* value) {
  std::string out;
  size_t at = 0;
  for (int i = 0; i < key.nsegs; ++i) {
    TextEnd end = i + 1 < key.nsegs ? TextEnd::kTerminated : TextEnd::kCut;
    encode_segment(key.segs[i], value + at, key.segs[i].length, end, &out);
    at += key.segs[i].length;
  }
  return out;
}

}  // namespace nvrt
