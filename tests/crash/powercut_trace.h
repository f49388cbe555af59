// The trace of the power-cut recorder (tests/crash/powercut_record.cpp):
// one record after another, each a RecordHead followed by its path, its
// second path and its bytes.
#ifndef NV_TESTS_CRASH_POWERCUT_TRACE_H_
#define NV_TESTS_CRASH_POWERCUT_TRACE_H_

#include <cstddef>
#include <cstdint>

namespace powercut {

// The unit of a torn write: a disk writes a sector whole or not at all.
constexpr size_t kSector = 512;

enum class Kind : uint8_t {
  kDirectory = 1,  // a directory under the root (path; "" for the root), at the start
  kFile,           // a file there before (path, ino, its bytes)
  kCreate,         // a file made (path, ino), empty
  kWrite,          // bytes written at off into the file ino
  kTruncate,       // the file ino cut to off bytes
  kSync,           // a flush of the file or directory ino
  kRename,         // path renamed to path2 (replacing it)
  kUnlink,         // path removed
  kEnd,            // the process ended
  kMark,           // the driver's mark: the work was reported done (powercut::mark)
};

struct RecordHead {
  uint8_t kind;
  uint8_t pad[7];
  uint64_t ino;
  uint64_t off;
  uint32_t path_size;
  uint32_t path2_size;
  uint64_t data_size;
};
static_assert(sizeof(RecordHead) == 40, "trace record head");
static_assert(offsetof(RecordHead, ino) == 8 && offsetof(RecordHead, off) == 16, "trace record layout");
static_assert(offsetof(RecordHead, path_size) == 24 && offsetof(RecordHead, data_size) == 32,
              "trace record layout");

}  // namespace powercut

#endif  // NV_TESTS_CRASH_POWERCUT_TRACE_H_
