// One open data file on SQLite (the engine behind host/dfa.h; the format
// is described in docs/DATAFILES.md).
//
// A data file is one SQLite database that describes itself: a meta table
// (format name, version, maximum record length, number of keys), a keys
// table (the segments of every key and whether it allows duplicates), the
// records table, one row per record: its absolute position (rowid,
// AUTOINCREMENT, so never 0 and never reused) and its packed bytes
// (runtime/dfa_pack.h), and per key a table of (stored key value,
// position) pairs (runtime/dfa_keys.h, runtime/dfa_schema.h). A file of
// the format before is converted when opened for writing
// (runtime/dfa_convert.h); opened for reading only, it stays as it is and
// the handle reads a converted private copy.
//
// Every step along a key is one indexed query on (key value, position);
// equal key values are ordered by position. The file keeps the current
// record, the current key and the key value the walk continues from.
//
// A file that cannot be opened or fails any check gives a dead object:
// every operation finds nothing and changes nothing.
//
// An object, and the SQLite connection it keeps, is used by one thread at
// a time; nothing in it is locked.
#ifndef NV_RUNTIME_DFA_FILE_H_
#define NV_RUNTIME_DFA_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dfa.h"
#include "runtime/dfa_scan.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace nvrt {

// The host log of the data files.
void dfa_log(std::string_view line);

// Counts one record write for the test hook of runtime/dfa_control.h.
void dfa_count_write();

// Whether files opened from now on write durably (runtime/dfa_control.h).
bool dfa_durable();

// Whether transaction brackets begun from now on defer the entries of keys
// with duplicates (runtime/dfa_cache.h).
bool dfa_bulk_writes();

}  // namespace nvrt

struct dfafile {
 public:
  // A dead file: nothing to open.
  dfafile() = default;
  // Opens an existing file (already mapped onto the host's file system)
  // whose maximum record length must be reclen; read_only opens it
  // immutable (see dfaOpenRead).
  dfafile(const std::string& path, unsigned reclen, bool read_only = false);
  // Creates a new file; dead when it exists or cannot be made.
  dfafile(const std::string& path, unsigned maxlen, const dfa_keydef* keys, int nkeys);
  ~dfafile();

  dfafile(const dfafile&) = delete;
  dfafile& operator=(const dfafile&) = delete;

  bool alive() const { return db_ != nullptr; }
  uint32_t abs() const { return cur_pos_; }
  unsigned last_length() const { return last_len_; }

  // Finds a record on a key (opcodes 5 to 13 of host/dfa.h; for 6 and 7 the
  // current key is used and keynum ignored). With read, copies it into
  // buffer (unless null). On success the record and key become current.
  bool find(int keynum, int opcode, const void* keyval, bool read, void* buffer);
  // Reads the record at pos, making it current and keynum the current key.
  bool read_at(uint32_t pos, int keynum, void* buffer);
  // The step of find (next or previous) on keynum from the record at pos,
  // of which copy (length bytes) is the caller's copy: as read_at(pos,
  // keynum, null) and then the step, in one query while the record still
  // holds the copy's key value (dfaQueryFrom).
  bool find_from(int keynum, uint32_t pos, const void* copy, unsigned length, bool forward);
  // Physical steps in order of position (opcodes 24, 33, 34, 35).
  bool step(int opcode, void* buffer);

  // Writes; true when done. A refusal stores nothing and is logged.
  bool insert(const void* buffer, unsigned length);
  bool update(const void* buffer, unsigned length);
  bool erase();

  unsigned max_length() const { return maxlen_; }
  // Changes when another connection has committed to the file (PRAGMA
  // data_version); 0 on a dead file.
  uint32_t data_version();

  // Write bracket (BEGIN IMMEDIATE ... COMMIT / ROLLBACK); no nesting.
  // With bulk writes (runtime/dfa_cache.h) the bracket leaves out the
  // entries of keys with duplicates of the records it inserts, and makes
  // them from those records in one statement that inserts them in (value,
  // position) order (SQLite's sorter, in bounded memory): at commit, or
  // before a find on that key, an update or a delete inside the bracket, so
  // that no call sees the difference.
  bool begin();
  bool commit();
  void abort();

  // Read bracket: the statements between read_begin and read_end run in one
  // read transaction (a prepared BEGIN and COMMIT), so they see one state
  // of the file and pay its locking once. Brackets nest: an inner pair
  // joins the outer one, and inside a write bracket they join that. A
  // write inside a read bracket still commits on its own: the read
  // transaction ends before it and begins again after it.
  bool read_begin();
  void read_end();

  // The streaming scan of the bulk tools (runtime/dfa_scan.h; defined in
  // runtime/dfa_scan.cpp). Hands every record to f in the order of key
  // keynum, equal key values by position, from one statement in one read
  // transaction (joining a read bracket that stands). The current record,
  // the current key and the walk stay as they were. False when the file is
  // dead, keynum names no key or reading failed (logged; a damaged file
  // becomes dead); true when the scan ended, also when f stopped it.
  bool scan(int keynum, const nvrt::DfaScanFn& f);

 private:
  // The finds. The four Ahead ones read ahead (kAhead rows) for a walk;
  // the From ones are the steps from a record given by its key value and
  // position, that record first (read ahead: itself and kAhead - 1 more).
  enum Find {
    kEq,
    kGt,
    kGe,
    kLt,
    kLe,
    kFirst,
    kLast,
    kNext,
    kPrev,
    kNextSame,
    kPrevSame,
    kGtAhead,
    kLtAhead,
    kNextSameAhead,
    kPrevSameAhead,
    kNextFrom,
    kPrevFrom,
    kNextFromAhead,
    kPrevFromAhead,
    kNextHold,  // the From reads ahead, to hold the read transaction
    kPrevHold,
    kFinds
  };
  static constexpr int kAhead = 16;  // a page of the list window and one more
  // The statements on a key's table.
  // kKeyAdd inserts a new value of a key without duplicates unless it is
  // taken (no change then); kKeyMerge makes the deferred entries of the
  // records from ?1 to ?2 and inserts them in key order.
  enum KeyStmt { kKeyInsert, kKeyDelete, kKeyOwner, kKeyAdd, kKeyMerge, kKeyStmts };

  int check_schema(unsigned reclen);
  // Opens path_ (immutable: read only, nothing beside it) and checks its
  // description; the file's format version, or 0 (the handle dead).
  int open_checked(unsigned reclen, bool immutable);
  // Replaces the connection to a checked file of version 1 with one to a
  // private temporary copy of it, converted, on which writes are refused.
  bool open_converted_copy(std::string* why);
  void prepare_slots();
  bool create_schema();
  void secure();
  void configure();
  void kill(const char* what);
  sqlite3_stmt* stmt(std::string_view sql, sqlite3_stmt** slot);
  sqlite3_stmt* find_stmt(int keynum, Find f);
  sqlite3_stmt* key_stmt(int keynum, KeyStmt which);
  bool exec(const char* sql);
  // Runs body as one write (see write's definition).
  template <class Write>
  bool write(Write body);
  bool store(const void* buffer, unsigned length, bool update);
  bool remove();
  bool step_done(sqlite3_stmt* st, const char* what);
  // The stored key values of the record at pos, from its data.
  bool read_old(uint32_t pos, std::vector<std::string>* values, const char* what);
  bool key_entry(int keynum, KeyStmt which, const std::string& value, uint32_t pos, const char* what);
  // The key entries of a new record at pos: false when refused (a value
  // that a key without duplicates holds already is logged); what was
  // written of the record is undone then, the highest position handed out
  // included.
  bool add_entries(const std::vector<std::string>& values, uint32_t pos, const char* what);
  // Puts the deferred entries of key k (all keys for -1) into their key.
  bool merge_deferred(int k);
  bool defer_setup();
  void drop_deferred();
  static void bulk_key(sqlite3_context* ctx, int argc, sqlite3_value** argv);
  // True (and logged) when a key without duplicates holds one of values
  // for a record other than the one at pos.
  bool taken(const std::vector<std::string>& values, uint32_t pos, const char* what);
  // Reads the record at pos into rec_, its length into *n: SQLITE_ROW,
  // SQLITE_DONE when no record stands there, else the error.
  int fetch(uint32_t pos, size_t* n);
  // Unpacks the data in column of st's row into out (maxlen_ bytes of
  // room); its length.
  size_t unpack_column(sqlite3_stmt* st, int column, unsigned char* out);
  // Takes the n bytes of rec_ as the record read on keynum.
  void take_record(size_t n, int keynum, void* buffer);
  bool fail(int rc, const char* what);
  bool run(const char* sql, sqlite3_stmt** slot);
  // Ends an open read transaction before a write that commits on its own,
  // and begins it again afterwards while a read bracket stands.
  void pause_read();
  void resume_read();
  // Begins the read transaction of a read bracket (BEGIN); false when it
  // could not.
  bool begin_read();
  // A record's bytes unpacked: room for the maximum length, and the
  // record's own length.
  struct Data {
    std::vector<unsigned char> bytes;
    size_t n = 0;
  };
  // A row of a find: position, stored key value, data unpacked.
  struct Row {
    long long pos = 0;
    std::string value;
    Data data;
  };
  // One query of f on key k for value (and the position from, for the
  // steps that take one): its first row into row; the rows after it go to
  // ahead_ for the finds that read more than one.
  bool seek(int k, Find f, const std::string* value, uint32_t from, Row* row);
  void take_row(sqlite3_stmt* st, Row* row);
  bool take_ahead(int k, bool forward, Row* row);
  // Makes the record of row_, found on key k by a query (a step when
  // step), current, and reads it into buffer when read. held_known: held_
  // holds the record's key value already.
  bool land(int k, bool step, bool held_known, bool read, void* buffer);

  std::string path_;
  sqlite3* db_ = nullptr;
  unsigned maxlen_ = 0;
  std::vector<dfa_keydef> keys_;
  std::vector<sqlite3_stmt*> finds_;      // kFinds per key, prepared when first used
  std::vector<sqlite3_stmt*> key_stmts_;  // kKeyStmts per key, the same
  std::vector<unsigned char> rec_;        // a record unpacked, maxlen_ bytes
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* sequence_ = nullptr;  // gives back the position of a refused insert
  sqlite3_stmt* steps_[4] = {};
  sqlite3_stmt* version_ = nullptr;
  sqlite3_stmt* write_begin_ = nullptr;
  sqlite3_stmt* write_commit_ = nullptr;
  sqlite3_stmt* write_rollback_ = nullptr;
  sqlite3_stmt* read_begin_ = nullptr;  // BEGIN (deferred)
  sqlite3_stmt* read_commit_ = nullptr;

  uint32_t cur_pos_ = 0;   // the current record; 0 when none
  int cur_key_ = -1;       // the current key; -1 when none
  uint32_t walk_pos_ = 0;  // where next and previous continue from
  std::string walk_val_;   // ... and its stored key value
  std::string held_;       // the key value of a record found, encoded for land
  unsigned last_len_ = 0;
  bool bracket_ = false;
  bool deferring_ = false;       // a bracket with bulk writes
  bool defer_made_ = false;      // dfa_bulk_key is known to the connection
  // Per key with duplicates: the first and last position of the records
  // inserted in the bracket whose entries wait (0, 0: none). Nothing else
  // is kept: the entries are made from the records when they go in.
  std::vector<std::pair<uint32_t, uint32_t>> deferred_;
  std::vector<unsigned char> bulk_rec_;  // a record unpacked by dfa_bulk_key
  std::string bulk_val_;                 // ... and the key value it gives
  std::vector<std::string> values_, old_;  // the key values of a write, kept for their memory
  int read_depth_ = 0;    // read brackets open
  bool reading_ = false;  // a read transaction of ours is open
  // A read bracket stands whose transaction begins with its first
  // statement: a BEGIN, or, when that statement is a step from a record
  // copy (find_from) that finds its kAhead rows, the statement itself,
  // left unreset on its last row (holder_), so that the transaction stands
  // until the bracket ends; a page of steps then costs one statement, as a
  // single read does.
  bool lazy_ = false;
  bool taking_hold_ = false;
  sqlite3_stmt* holder_ = nullptr;
  // The record the last find found, read with it: the read that usually
  // follows a key-only query (get_current) takes it without a statement.
  // Outside a read bracket the first read after the find drops it; every
  // write does.
  // Inside a read bracket it stays until the bracket ends, and every read
  // by position puts its record there too.
  uint32_t found_pos_ = 0;  // 0: none
  int found_key_ = -1;
  std::string found_val_;
  Data found_data_;
  Row row_;  // the row a find has just read
  // A walk along a key inside a read bracket: from its second step in a
  // row the same way (from its first inside nested brackets), one
  // statement reads kAhead records and the steps after take them from
  // here, while the read transaction stands and the walk goes on from
  // where the last of them left it.
  std::vector<Row> ahead_;  // the first ahead_n_ hold rows
  size_t ahead_n_ = 0;
  size_t ahead_at_ = 0;
  int ahead_key_ = -1;
  bool ahead_forward_ = true;
  uint32_t ahead_from_pos_ = 0;
  std::string ahead_from_val_;
  int streak_key_ = -1;  // the key of the last find when it was a step
  bool streak_forward_ = true;
};

#endif  // NV_RUNTIME_DFA_FILE_H_
