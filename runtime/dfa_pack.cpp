// Packing and unpacking the records of a data file (runtime/dfa_pack.h).
#include "runtime/dfa_pack.h"

#include <algorithm>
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
    // The bytes up to the next run marker stand for themselves.
    const void* zero = std::memchr(in + i, 0, n - i);
    const size_t end = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - in) : n;
    const size_t literal = std::min(end - i, max - at);
    std::memcpy(out + at, in + i, literal);
    at += literal;
    i = end;
    if (i >= n || at >= max) break;
    const size_t run = std::min(i + 1 < n ? size_t{in[i + 1]} + 1 : size_t{1}, max - at);
    std::memset(out + at, 0, run);
    at += run;
    i += 2;
  }
  return at;
}

}  // namespace nvrt
