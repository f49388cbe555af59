// Packing and unpacking the records of a data file (runtime/dfa_pack.h).
#include "runtime/dfa_pack.h"

namespace nvrt {

std::string dfa_pack(const void* record, size_t n) {
  const auto* in = static_cast<const unsigned char*>(record);
  std::string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    if (in[i] != 0) {
      out.push_back(static_cast<char>(in[i++]));
      continue;
    }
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
  size_t at = 0;
  for (size_t i = 0; i < n && at < max; ++i) {
    if (in[i] != 0) {
      out[at++] = in[i];
      continue;
    }
    size_t run = i + 1 < n ? size_t{in[++i]} + 1 : 1;
    for (size_t j = 0; j < run && at < max; ++j) out[at++] = 0;
  }
  return at;
}

}  // namespace nvrt
