// What every source reader promises, checked after each fuzz input.
#ifndef NV_FUZZ_SOURCE_CHECKS_H_
#define NV_FUZZ_SOURCE_CHECKS_H_

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/source.h"

namespace nvfuzz {

// A refusal names at least one fault and returns no questions; every
// question taken knows where it stood.
inline void check_source(bool ok, const nvqdb::Source& source, const std::vector<std::string>& errors) {
  if (!ok) {
    if (errors.empty() || !source.questions.empty()) abort();
    return;
  }
  for (const nvqdb::SourceQuestion& q : source.questions) {
    if (q.where.empty()) abort();
  }
}

}  // namespace nvfuzz

#endif  // NV_FUZZ_SOURCE_CHECKS_H_
