// One chunk of a scope's memory of asked questions: the question numbers
// of one block of kChunkSpan numbers, as a stored blob.
//
// A chunk with few numbers is a sorted array of their offsets in the block
// (two bytes each, little-endian); once it would hold kArrayMost numbers
// or more it becomes a bitmap of the block (kChunkSpan / 8 bytes, bit i of
// byte i / 8 for offset i). Either form costs at most two bytes a number.
// A blob of any other length, or an array out of order, is damaged: it
// reads as empty and is rewritten on the next add.
#ifndef NV_MODULES_TRIVIA_ASKED_CHUNK_H_
#define NV_MODULES_TRIVIA_ASKED_CHUNK_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace trivia {

constexpr int32_t kChunkSpan = 4096;
constexpr size_t kBitmapBytes = kChunkSpan / 8;
constexpr size_t kArrayMost = kBitmapBytes / 2;  // numbers an array holds at most

// The chunk of a question number (1 and up) and its offset in the chunk.
inline int64_t chunk_of(int32_t qnum) { return qnum / kChunkSpan; }
inline uint16_t offset_in_chunk(int32_t qnum) { return static_cast<uint16_t>(qnum % kChunkSpan); }

// True when the chunk holds the offset.
bool chunk_has(const std::string& blob, uint16_t offset);
// Adds the offset; true when it was not there before.
bool chunk_add(std::string* blob, uint16_t offset);
// The numbers the chunk holds.
size_t chunk_count(const std::string& blob);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ASKED_CHUNK_H_
