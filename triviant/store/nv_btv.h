// NV_Btv: one open keyed data file (host/dfa.h).
//
// Every operation selects the object's file as the host's current data file
// (dfaSetBlk), makes exactly one host call, restores the previous selection
// (dfaRstBlk) and hands back what the host returned. A read bracket
// (ReadBracket) lets an operation of several calls share one read
// transaction. Nothing is cached,
// retried or checked here; 16-bit host results are widened with their sign,
// that of last_length() without.
//
// A key value argument points to a buffer laid out as the key's bytes in the
// record; null for the first and last queries.
//
// The file is opened by the constructor and closed by the destructor. A file
// that could not be opened gives a dead handle on which every query finds
// nothing and every write is refused (is_open() tells).
#ifndef TRIVIANT_STORE_NV_BTV_H_
#define TRIVIANT_STORE_NV_BTV_H_

#include <cstdint>

#include "host/dfa.h"

class NV_Btv {
 public:
  enum { kPathSize = 260 };  // at most 259 characters of path

  // Copies path (cut to 259 characters) and opens it with dfaOpen (with
  // dfaOpenRead when read_only: for packs, which stay as they are); the
  // result is not checked.
  NV_Btv(const char* path, int record_length, bool read_only = false);
  // Closes the file unless the handle is already 0, then sets it to 0.
  virtual ~NV_Btv();

  NV_Btv(const NV_Btv&) = delete;
  NV_Btv& operator=(const NV_Btv&) = delete;

  // True when the file was opened as a data file of the expected kind.
  bool is_open() const;
  // The path as given at construction, cut to 259 characters.
  const char* file_path() const { return path; }

  // Absolute position of the current record (0: none).
  uint32_t abs_position();

  // Reads the current record into buffer and makes key the current key;
  // with a null buffer the file is only positioned.
  void get_current(void* buffer, int key);
  void get_abs(void* buffer, uint32_t position, int key);
  // Nonzero when a record stands at position: it becomes current, key the
  // current key, and it is read into buffer unless buffer is null.
  int acquire_abs(void* buffer, uint32_t position, int key);

  // Key-only queries: nonzero when found (the record becomes current).
  int query_equal(const void* key_value, int key);
  int query_next();
  int query_prev();
  int query_greater(const void* key_value, int key);
  int query_greater_equal(const void* key_value, int key);
  int query_less(const void* key_value, int key);
  int query_less_equal(const void* key_value, int key);
  int query_first(int key);
  int query_last(int key);
  // Next or previous on key from the record at position, of which copy
  // (length bytes) is the caller's copy: as acquire_abs(null, position,
  // key) followed by query_next() or query_prev(), nonzero when found.
  int query_next_from(const void* copy, int length, uint32_t position, int key);
  int query_prev_from(const void* copy, int length, uint32_t position, int key);

  // Reads by key; unused by the module's own flows (see docs/DATAFILES.md
  // for what they do when nothing is found).
  void get_equal(void* buffer, const void* key_value, int key);
  void get_next(void* buffer);
  void get_prev(void* buffer);
  void get_greater(void* buffer, const void* key_value, int key);
  void get_greater_equal(void* buffer, const void* key_value, int key);
  void get_less(void* buffer, const void* key_value, int key);
  void get_less_equal(void* buffer, const void* key_value, int key);
  void get_first(void* buffer, int key);
  void get_last(void* buffer, int key);

  // Physical steps in the order of absolute positions; the host's result.
  int step_first(void* buffer);
  int step_next(void* buffer);
  int step_prev(void* buffer);
  int step_last(void* buffer);

  // Writes. The variable-length forms store length bytes; they return 1
  // when done and 0 when refused (nothing stored).
  void insert(void* buffer);
  int insert_dup(void* buffer);
  int insert_var(void* buffer, int length);
  void update(void* buffer);
  int update_dup(void* buffer);
  int update_var(void* buffer, int length);
  unsigned last_length();
  int delete_current();
  // Changes whenever another handle or process has committed to the file
  // since this one last asked (dfaDataVersion).
  uint32_t data_version();

  // A note of the file (dfaSetNote, dfaGetNote): set_note returns 1 when
  // done; get_note the note's length (-1: none), its text cut to size - 1.
  int set_note(const char* name, const char* text);
  int get_note(const char* name, char* buffer, int size);

  // Transaction bracket: the writes between begin() and commit() take
  // effect together; abort() undoes them. begin() returns 0 when refused
  // (a bracket is already open, a dead handle).
  int begin();
  int commit();
  void abort();
  // Commits that do not wait for the disk, and their flush on a background
  // job (dfaSetFlushed and dfaFlush of host/dfa.h).
  int set_flushed(int flushed);
  void flush(void (*done)(void* arg, int flushed), void* arg);

  // Read bracket (dfaReadBegin / dfaReadEnd): the reads of one operation
  // in one read transaction. read_begin() returns 0 when refused (a dead
  // handle); then no read_end() is due. Prefer ReadBracket.
  int read_begin();
  void read_end();

  // A read bracket for the life of the object.
  class ReadBracket {
   public:
    explicit ReadBracket(NV_Btv* file) : file_(file->read_begin() ? file : nullptr) {}
    ~ReadBracket() {
      if (file_) file_->read_end();
    }
    ReadBracket(const ReadBracket&) = delete;
    ReadBracket& operator=(const ReadBracket&) = delete;

   private:
    NV_Btv* file_;
  };

 protected:
  char path[kPathSize];
  DFAFILE handle;
};

#endif  // TRIVIANT_STORE_NV_BTV_H_
