#include "runtime/dfa_keys.h"

#include <cstring>

namespace nvrt {

namespace {

bool integer_kind(uint16_t kind) { return kind == DFA_SEG_UINT || kind == DFA_SEG_INT; }

// Appends the stored form of one segment whose bytes start at src; avail is
// how many of its bytes exist (the rest count as zeros).
void encode_segment(const dfa_segment& seg, const unsigned char* src, size_t avail,
                    std::string* out) {
  unsigned char bytes[512] = {};
  size_t n = seg.length < avail ? seg.length : avail;
  if (n > 0) std::memcpy(bytes, src, n);
  if (integer_kind(seg.kind)) {
    // Little-endian in the record, big-endian in the stored form.
    for (size_t i = seg.length; i-- > 0;) {
      unsigned char b = bytes[i];
      if (seg.kind == DFA_SEG_INT && i + 1 == seg.length) b ^= 0x80;
      out->push_back(static_cast<char>(b));
    }
    return;
  }
  bool ended = false;
  for (size_t i = 0; i < seg.length; ++i) {
    unsigned char b = ended ? 0 : bytes[i];
    if (b == 0) ended = true;
    if (seg.kind == DFA_SEG_ISTRING && b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    out->push_back(static_cast<char>(b));
  }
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

size_t dfa_key_length(const dfa_keydef& key) {
  size_t n = 0;
  for (int i = 0; i < key.nsegs; ++i) n += key.segs[i].length;
  return n;
}

std::string dfa_key_from_record(const dfa_keydef& key, const unsigned char* record, size_t len) {
  std::string out;
  for (int i = 0; i < key.nsegs; ++i) {
    const dfa_segment& s = key.segs[i];
    size_t avail = s.offset < len ? len - s.offset : 0;
    encode_segment(s, record + (avail ? s.offset : 0), avail, &out);
  }
  return out;
}

std::string dfa_key_from_value(const dfa_keydef& key, const unsigned char* value) {
  std::string out;
  size_t at = 0;
  for (int i = 0; i < key.nsegs; ++i) {
    encode_segment(key.segs[i], value + at, key.segs[i].length, &out);
    at += key.segs[i].length;
  }
  return out;
}

}  // namespace nvrt
