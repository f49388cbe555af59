// Files only the host's user may read (the accounts, the SSH host key),
// written whole or not at all.
#ifndef NV_SERVER_PRIVATE_FILE_H_
#define NV_SERVER_PRIVATE_FILE_H_

#include <string>
#include <string_view>
#include <vector>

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

// What a change of a locked list asks for: kSave writes the list back;
// kKeep leaves the file as it is and succeeds; kRefuse leaves it and fails,
// with the reason the change gave.
enum class ListEdit { kSave, kKeep, kRefuse };

// The one way a private list (the accounts, the boards) is changed. Takes
// the writers' lock at lock_path and holds it from before the list is
// loaded until after it is saved, so two writers never lose each other's
// change; load(&list, error) reads it, change(&list, error) alters it and
// says what to do, save(list, error) writes it back. False with the reason
// when the lock (naming `what`), the load, the change or the save fails;
// the file is then as it was. change must not take the same lock again: it
// would wait for the one its caller holds.
template <class Item, class Load, class Change, class Save>
bool edit_locked_list(const std::string& lock_path, const std::string& what, Load&& load, Change&& change,
                      Save&& save, std::string* error) {
  FileLock lock(lock_path);
  if (!lock.held()) {
    *error = "cannot lock " + what;
    return false;
  }
  std::vector<Item> list;
  if (!load(&list, error)) return false;
  switch (change(&list, error)) {
    case ListEdit::kSave: return save(list, error);
    case ListEdit::kKeep: return true;
    case ListEdit::kRefuse: break;
  }
  return false;
}

}  // namespace nvhost

#endif  // NV_SERVER_PRIVATE_FILE_H_
