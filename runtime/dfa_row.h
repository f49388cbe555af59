// A record as the finds of a data file read it (runtime/dfa_file.h): its
// position, the stored value of the key it was found on, and its bytes
// unpacked.
#ifndef NV_RUNTIME_DFA_ROW_H_
#define NV_RUNTIME_DFA_ROW_H_

#include <cstddef>
#include <string>
#include <vector>

namespace nvrt {

// A record's bytes unpacked: room for the file's maximum length, and the
// record's own length. The buffer is kept and used again by the next row
// read into it.
struct DfaData {
  std::vector<unsigned char> bytes;
  size_t n = 0;
};

struct DfaRow {
  long long pos = 0;  // as the key's table gives it; valid from 1 to 2^32 - 1
  std::string value;  // the stored key value of the key's entry
  DfaData data;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_ROW_H_
