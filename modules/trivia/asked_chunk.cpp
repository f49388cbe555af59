// A chunk of asked question numbers: a sorted array or a bitmap.
#include "modules/trivia/asked_chunk.h"

#include <algorithm>
#include <vector>

namespace trivia {

namespace {

// Keeps a set of offsets inside one string, whose length alone tells the form: exactly
// kBitmapBytes (4096 / 8 = 512) is a bitmap, and a shorter, even length is a sorted array. An
// array of 256 offsets would also take 512 bytes, so arrays stop at 255 (510 bytes) and the two
// forms can't be confused. Lookups, adds and counts test for the bitmap first and otherwise decode
// the array through read_array.
bool is_bitmap(const std::string& blob) { return blob.size() == kBitmapBytes; }

// The offsets of an array chunk; false when the blob is not a sound array.
bool read_array(const std::string& blob, std::vector<uint16_t>* out) {
  // On false, out may still hold the offsets read before the bad one. An empty blob is a sound,
  // empty array.
  out->clear();
  if (blob.size() % 2 != 0 || blob.size() / 2 >= kArrayMost) return false;
  for (size_t i = 0; i < blob.size(); i += 2) {
    uint16_t v = static_cast<uint16_t>(static_cast<unsigned char>(blob[i]) |
                                       (static_cast<unsigned char>(blob[i + 1]) << 8));
    // Strictly rising order rules out duplicates and is what the binary searches rely on.
    if (v >= kChunkSpan || (!out->empty() && v <= out->back())) return false;
    out->push_back(v);
  }
  return true;
}

std::string write_array(const std::vector<uint16_t>& offsets) {
  std::string blob;
  blob.reserve(offsets.size() * 2);
  for (uint16_t v : offsets) {
    // Low byte first, as read_array expects: 300 (0x012c) is stored as 2c 01.
    blob.push_back(static_cast<char>(v & 0xff));
    blob.push_back(static_cast<char>(v >> 8));
  }
  return blob;
}

bool bit(const std::string& blob, uint16_t offset) {
  // Offset 13 is bit 5 of byte 1.
  return (static_cast<unsigned char>(blob[offset / 8]) >> (offset % 8)) & 1;
}

void set_bit(std::string* blob, uint16_t offset) {
  (*blob)[offset / 8] =
      static_cast<char>(static_cast<unsigned char>((*blob)[offset / 8]) | (1u << (offset % 8)));
}

}  // namespace

bool chunk_has(const std::string& blob, uint16_t offset) {
  if (offset >= kChunkSpan) return false;
  if (is_bitmap(blob)) return bit(blob, offset);
  std::vector<uint16_t> offsets;
  if (!read_array(blob, &offsets)) return false;
  return std::binary_search(offsets.begin(), offsets.end(), offset);
}

bool chunk_add(std::string* blob, uint16_t offset) {
  if (offset >= kChunkSpan) return false;
  if (is_bitmap(*blob)) {
    if (bit(*blob, offset)) return false;
    set_bit(blob, offset);
    return true;
  }
  std::vector<uint16_t> offsets;
  // Drops what was decoded before the damage, so the new offset starts a fresh array.
  if (!read_array(*blob, &offsets)) offsets.clear();
  auto at = std::lower_bound(offsets.begin(), offsets.end(), offset);
  if (at != offsets.end() && *at == offset) return false;
  offsets.insert(at, offset);
  // The 256th offset fails this test and turns the chunk into a bitmap.
  if (offsets.size() < kArrayMost) {
    *blob = write_array(offsets);
    return true;
  }
  blob->assign(kBitmapBytes, '\0');
  for (uint16_t v : offsets) set_bit(blob, v);
  return true;
}

size_t chunk_count(const std::string& blob) {
  if (is_bitmap(blob)) {
    size_t n = 0;
    for (unsigned char c : blob) n += static_cast<size_t>(__builtin_popcount(c));
    return n;
  }
  std::vector<uint16_t> offsets;
  return read_array(blob, &offsets) ? offsets.size() : 0;
}

}  // namespace trivia
