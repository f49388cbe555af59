// Flushing to disk what must outlast a power failure: a file's contents,
// and the directory entries that a rename, a new file or an unlink changed.
// For the host's file layer, the tools and the server alike.
#ifndef NV_RUNTIME_DISK_SYNC_H_
#define NV_RUNTIME_DISK_SYNC_H_

#include <string>

namespace nvrt {

// Flushes the data of the existing file at path. False (errno set) when it
// cannot be opened or flushed.
bool sync_file(const std::string& path);

// Flushes the directory that holds path ("." for a bare name), so that a
// rename or an unlink in it lasts. False (errno set) when the directory
// cannot be opened or flushed.
bool sync_directory_of(const std::string& path);

}  // namespace nvrt

#endif  // NV_RUNTIME_DISK_SYNC_H_
