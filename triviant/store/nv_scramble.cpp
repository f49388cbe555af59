// The scramble of stored question text (NV_CrQDB::scramble, unscramble).
#include <cstring>

#include "triviant/store/nv_crqdb.h"

namespace {

// The mask. For each rotation amount n (0 to 3) exactly one byte scrambles
// to 0, the one that rotates left onto the mask: rotr(mask, n). A 0 in the
// middle of a scrambled text would end it when stored, so those four bytes
// must never occur in question text. With bits 0 to 2 clear and a value
// below 32, rotating right by up to 3 only moves bits within 0 to 4, so all
// four bytes are below 32: control characters, which question text never
// holds. 0x18 gives 0x18, 0x0C, 0x06 and 0x03.
constexpr unsigned char kMask = 0x18;

unsigned char rotl(unsigned char b, unsigned n) {
  return n == 0 ? b : static_cast<unsigned char>((b << n) | (b >> (8 - n)));
}

unsigned char rotr(unsigned char b, unsigned n) {
  return n == 0 ? b : static_cast<unsigned char>((b >> n) | (b << (8 - n)));
}

static_assert((kMask & 7) == 0 && kMask < 32, "every byte that scrambles to 0 must be a control character");

}  // namespace

char* NV_CrQDB::scramble(char* text) {
  unsigned n = 0;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    *p = static_cast<unsigned char>(rotl(*p, n) ^ kMask);
    n = *p & 3u;
  }
  return text;
}

char* NV_CrQDB::unscramble(char* text) {
  auto* t = reinterpret_cast<unsigned char*>(text);
  size_t len = std::strlen(text);
  if (len == 0) return text;
  for (size_t i = len - 1; i >= 1; --i) t[i] = rotr(static_cast<unsigned char>(t[i] ^ kMask), t[i - 1] & 3u);
  t[0] ^= kMask;
  return text;
}

bool NV_CrQDB::storable(const char* text) {
  unsigned n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char s = static_cast<unsigned char>(rotl(*p, n) ^ kMask);
    if (s == 0) return false;
    n = s & 3u;
  }
  return true;
}
