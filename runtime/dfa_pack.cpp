// Packing and unpacking the records of a data file (runtime/dfa_pack.h).
#include "runtime/dfa_pack.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nvrt {

std::string dfa_pack(const void* record, size_t n) {
  const auto* in = static_cast<const unsigned char*>(record);
  std::string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    // The bytes up to the next zero stand for themselves.
    const void* zero = std::memchr(in + i, 0, n - i);
    const size_t end = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - in) : n;
    out.append(reinterpret_cast<const char*>(in + i), end - i);
    i = end;
    if (i >= n) break;
    size_t run = 1;
    while (i + run < n && in[i + run] == 0 && run < 256) ++run;
    out.push_back('\0');
    out.push_back(static_cast<char>(run - 1));
    i += run;
  }
  return out;
}

size_t dfa_unpack(const void* packed, size_t n, unsigned char* out, size_t max) {
  const auto* in = static_cast<const unsigned char*>(packed);
  size_t at = 0, i = 0;
  while (i < n && at < max) {
    // The bytes up to the next run marker stand for themselves: eight at a
    // time while none of them is 0, then one by one. (Most runs of a record
    // are short, so this beats a call of memchr and memcpy per run.)
    while (i + 8 <= n && at + 8 <= max) {
      uint64_t w;
      std::memcpy(&w, in + i, 8);
      if (((w - 0x0101010101010101u) & ~w & 0x8080808080808080u) != 0) break;  // a zero byte in w
      std::memcpy(out + at, &w, 8);
      i += 8;
      at += 8;
    }
    while (i < n && at < max && in[i] != 0) out[at++] = in[i++];
    if (i >= n || at >= max) break;
    const size_t run = std::min(i + 1 < n ? size_t{in[i + 1]} + 1 : size_t{1}, max - at);
    std::memset(out + at, 0, run);
    at += run;
    i += 2;
  }
  return at;
}

}  // namespace nvrt
