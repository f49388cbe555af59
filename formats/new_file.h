// A file that a tool makes, built under a temporary name and put in place
// whole.
//
// The temporary file lies in the directory of the final one, named
// ".NAME.PID.part" (NAME the final file's name, PID the process's): the
// import picker, which lists *.QDB, never offers it, and a host never opens
// it. commit() flushes it to disk, renames it to the final name and flushes
// the directory, so a run that is killed at any moment leaves either no file
// under the final name (or the old one) or the complete new file. What a
// killed run left behind under a temporary name (with the -wal, -shm and
// -journal files beside it) is removed by the next NewFile for the same
// name; the temporaries of a run that is still going are left alone.
#ifndef NV_FORMATS_NEW_FILE_H_
#define NV_FORMATS_NEW_FILE_H_

#include <string>

namespace nvqdb {

class NewFile {
 public:
  // replace: commit() puts the file over an existing one; otherwise it
  // refuses when the final name exists.
  NewFile(const std::string& final_path, bool replace);
  // Removes the temporary file unless it was committed.
  ~NewFile();

  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  const std::string& temp_path() const { return temp_; }
  const std::string& final_path() const { return final_; }

  // The temporary file, closed by its writer, flushed and renamed to the
  // final name; the directory flushed. False with the reason in *why (the
  // final name exists and may not be replaced, the disk refused).
  bool commit(std::string* why);

 private:
  std::string final_, temp_;
  bool replace_;
  bool committed_ = false;
};

// Removes path and the -wal, -shm and -journal files of a data file there.
void remove_data_file(const std::string& path);

}  // namespace nvqdb

#endif  // NV_FORMATS_NEW_FILE_H_
