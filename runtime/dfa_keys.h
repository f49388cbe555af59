// Keys of a data file: checking a key description and turning key values
// into their order-preserving form.
//
// The stored form of a key value is a byte string that sorts with memcmp in
// the order of the key: each segment in turn, unsigned integers big-endian,
// signed integers big-endian with the sign bit flipped, texts as their
// bytes up to the terminator (letters a to z upper-cased for
// DFA_SEG_ISTRING), followed by one zero byte unless the text segment is
// the key's last. A text holds no zero byte, so the zero after a shorter
// text sorts it first, as the zeros of its padding would, and no padding
// is stored.
//
// Files of format version 1 stored texts padded with zeros to the
// segment's length (dfa_key_padded_from_record); the order is the same.
#ifndef NV_RUNTIME_DFA_KEYS_H_
#define NV_RUNTIME_DFA_KEYS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "host/dfa.h"

namespace nvrt {

// Checks one key description against a maximum record length: 1 to 8
// segments, each of a known kind, inside the record, integers of 1, 2, 4 or
// 8 bytes, dups 0 or 1. On failure returns false and says why.
bool dfa_key_valid(const dfa_keydef& key, unsigned maxlen, std::string* why);

// The stored form of the key value of a record of len bytes; bytes beyond
// the record count as zeros.
std::string dfa_key_from_record(const dfa_keydef& key, const unsigned char* record, size_t len);
// The same into *out, whose memory is used again (a walk encodes one value
// per step).
void dfa_key_from_record(const dfa_keydef& key, const unsigned char* record, size_t len, std::string* out);

// The value in the stored form of format version 1: every segment at its
// full length, texts padded with zeros.
std::string dfa_key_padded_from_record(const dfa_keydef& key, const unsigned char* record, size_t len);

// The stored form of a key value given as the key's segments one after the
// other (as they lie in a record when the key has a single segment).
std::string dfa_key_from_value(const dfa_keydef& key, const unsigned char* value);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_KEYS_H_
