// Checking key descriptions and encoding key values in their order.
#include "runtime/dfa_keys.h"

#include <cstring>

#include "host/ascii_case.h"

namespace nvrt {

namespace {

bool integer_kind(uint16_t kind) { return kind == DFA_SEG_UINT || kind == DFA_SEG_INT; }

// How a text segment ends in the stored form.
enum class TextEnd { kPadded, kTerminated, kCut };

// Appends the stored form of one segment whose bytes start at src; avail is
// how many of its bytes exist (the rest count as zeros).
void encode_segment(const dfa_segment& seg, const unsigned char* src, size_t avail, TextEnd end,
                    std::string* out) {
  const size_t n = seg.length < avail ? seg.length : avail;  // the bytes beyond count as zeros
  if (integer_kind(seg.kind)) {
    // Little-endian in the record, big-endian in the stored form.
    for (size_t i = seg.length; i-- > 0;) {
      unsigned char b = i < n ? src[i] : 0;
      if (seg.kind == DFA_SEG_INT && i + 1 == seg.length) b ^= 0x80;
      out->push_back(static_cast<char>(b));
    }
    return;
  }
  const void* zero = n ? std::memchr(src, 0, n) : nullptr;
  const size_t text = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - src) : n;
  const size_t at = out->size();
  out->append(reinterpret_cast<const char*>(src), text);
  if (seg.kind == DFA_SEG_ISTRING)
    for (size_t i = at; i < out->size(); ++i) (*out)[i] = ascii_upper((*out)[i]);
  if (end == TextEnd::kPadded) out->append(seg.length - text, '\0');
  if (end == TextEnd::kTerminated) out->push_back('\0');
}

void from_record(const dfa_keydef& key, const unsigned char* record, size_t len, bool padded,
                 std::string* out) {
  out->clear();
  for (int i = 0; i < key.nsegs; ++i) {
    const dfa_segment& s = key.segs[i];
    size_t avail = s.offset < len ? len - s.offset : 0;
    TextEnd end = padded ? TextEnd::kPadded : i + 1 < key.nsegs ? TextEnd::kTerminated : TextEnd::kCut;
    encode_segment(s, record + (avail ? s.offset : 0), avail, end, out);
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

std::string dfa_key_from_record(const dfa_keydef& key, const unsigned char* record, size_t len) {
  std::string out;
  from_record(key, record, len, false, &out);
  return out;
}

void dfa_key_from_record(const dfa_keydef& key, const unsigned char* record, size_t len, std::string* out) {
  from_record(key, record, len, false, out);
}

std::string dfa_key_padded_from_record(const dfa_keydef& key, const unsigned char* record, size_t len) {
  std::string out;
  from_record(key, record, len, true, &out);
  return out;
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
