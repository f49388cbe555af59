// Files only the host's user may read (the accounts, the SSH host key),
// written whole or not at all.
#ifndef NV_SERVER_PRIVATE_FILE_H_
#define NV_SERVER_PRIVATE_FILE_H_

#include <string>
#include <string_view>

namespace nvhost {

// Writes text into PATH.tmp with mode 0600, syncs it, renames it over path
// and syncs the directory: a reader sees the old file or the new one. False
// with the reason in *error, the old file left as it was.
bool write_private_file(const std::string& path, std::string_view text, std::string* error);

// An exclusive lock on a lock file (made with mode 0600 when missing), held
// for the life of the object; writers of one private file take it around
// their read and write.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace nvhost

#endif  // NV_SERVER_PRIVATE_FILE_H_
