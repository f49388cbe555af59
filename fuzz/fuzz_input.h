// The bytes of a fuzz input as the text the readers take.
#ifndef NV_FUZZ_FUZZ_INPUT_H_
#define NV_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nvfuzz {

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace nvfuzz

#endif  // NV_FUZZ_FUZZ_INPUT_H_
