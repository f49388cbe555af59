// The packed form of a record in a data file: the record's bytes with
// every run of zero bytes (the padding of text fields, the high bytes of
// small numbers) written short.
//
// Each run of 1 to 256 zero bytes becomes the byte 0 followed by the run's
// length minus one; every other byte stands for itself. Unpacking gives
// back exactly the bytes that were packed.
#ifndef NV_RUNTIME_DFA_PACK_H_
#define NV_RUNTIME_DFA_PACK_H_

#include <cstddef>
#include <string>

namespace nvrt {

// The packed form of the n bytes at record.
std::string dfa_pack(const void* record, size_t n);

// Unpacks packed into out (at most max bytes; what lies beyond is cut) and
// returns the number of bytes written. A packed form that ends inside a
// run marker counts the run as one zero.
size_t dfa_unpack(const void* packed, size_t n, unsigned char* out, size_t max);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_PACK_H_
