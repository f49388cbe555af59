// One open data file on SQLite (the engine behind host/dfa.h; the format
// is described in docs/DATAFILES.md).
//
// A data file is one SQLite database that describes itself: a meta table
// (format name, version, maximum record length, number of keys), a keys
// table (the segments of every key and whether it allows duplicates), the
// records table, one row per record: its absolute position (never 0 and
// never reused) and its packed bytes (runtime/dfa_pack.h), and per key a
// table of (key value, position) pairs (runtime/dfa_keys.h,
// runtime/dfa_column.h, runtime/dfa_schema.h). A file whose key 0 is one
// number is kept by number: the records table is keyed by it and is key
// 0's table too, the position kept beside (runtime/dfa_schema.h). A file
// of a former version is converted when opened for writing
// (runtime/dfa_convert.h); opened for reading only, it stays as it is: one
// of version 2 is read as it is, one of version 1 through a converted
// private copy.
//
// Every step along a key is one indexed query on (key value, position);
// equal key values are ordered by position. On a key of one number a read
// by number and the read-ahead of a walk go by position instead, checked
// against the numbers the records hold (docs/DATAFILES.md). The file keeps the current
// record, the current key and the key value the walk continues from.
//
// The object is put together from the mechanisms that make it cheap, each
// with its own contract: the statement cache (runtime/dfa_statements.h),
// the lazily held read transaction of the read brackets
// (runtime/dfa_read_txn.h), the found-record cache (runtime/dfa_found.h),
// the read-ahead of walks (runtime/dfa_ahead.h) and the deferred entries
// of bulk writes (runtime/dfa_deferred.h). Its sources are split the same
// way: opening and checking (dfa_open.cpp), finds and walks
// (dfa_cursor.cpp), writes and write brackets (dfa_write.cpp), the rest
// (dfa_file.cpp), the scan (dfa_scan.cpp).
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
#include <vector>

#include "host/dfa.h"
#include "runtime/dfa_ahead.h"
#include "runtime/dfa_deferred.h"
#include "runtime/dfa_found.h"
#include "runtime/dfa_read_txn.h"
#include "runtime/dfa_row.h"
#include "runtime/dfa_scan.h"
#include "runtime/dfa_schema.h"
#include "runtime/dfa_statements.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nvrt {

// The data files' view of the switches of runtime/dfa_control.h.
// The host log of the data files; the line is also the last complaint.
void dfa_log(std::string_view line);
// Tells the write observer that a record write is done.
void dfa_wrote();
// Whether files opened from now on write durably.
bool dfa_durable();
// Whether transaction brackets begun from now on defer the entries of keys
// with duplicates.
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

  // Notes (dfaSetNote, dfaGetNote), kept in the meta table under "note."
  // and their name. set_note writes as a write does (inside a bracket, or
  // committed on its own); note is false when there is none.
  bool set_note(const std::string& name, const std::string& text);
  bool note(const std::string& name, std::string* text);

  unsigned max_length() const { return maxlen_; }
  // Changes when another connection has committed to the file (PRAGMA
  // data_version); 0 on a dead file.
  uint32_t data_version();

  // Write bracket (BEGIN IMMEDIATE ... COMMIT / ROLLBACK); no nesting.
  // With bulk writes the bracket defers the entries of keys with
  // duplicates (runtime/dfa_deferred.h).
  bool begin();
  bool commit();
  void abort();
  // Whether the commits from now on wait for the disk (dfaSetFlushed;
  // runtime/dfa_flush.cpp); false on a dead file and inside a
  // transaction, where the level cannot change.
  bool set_flushed(bool flushed);
  const std::string& path() const { return path_; }

  // Read bracket (runtime/dfa_read_txn.h): the statements between
  // read_begin and read_end run in one read transaction. While it stands,
  // the record last found or read stays at hand and walks read ahead; its
  // end drops both, and so does every write.
  bool read_begin();
  void read_end();

  // The streaming scan of the bulk tools (runtime/dfa_scan.h; defined in
  // runtime/dfa_scan.cpp). Hands every record to f in the order of key
  // keynum, equal key values by position, from one statement in one read
  // transaction (joining a read bracket that stands); with entries, every
  // entry of the key, also one without its record, with the verdict
  // whether it agrees with its record (else agrees is not computed). The
  // current record, the current key and the walk stay as they were. False
  // when the file is dead, keynum names no key or reading failed (logged;
  // a damaged file becomes dead); true when the scan ended, also when f
  // stopped it.
  bool scan(int keynum, const nvrt::DfaEntryFn& f, bool entries);
  // The scans of the checking tools (runtime/dfa_scan.h), on the same
  // terms: the records alone in order of position, and a key's table alone.
  bool scan_records(const nvrt::DfaScanFn& f, std::vector<nvrt::DfaDigest>* digests);
  bool scan_key(int keynum, const nvrt::DfaKeyFn& f, nvrt::DfaDigest* digest);

 private:
  // The finds. The four Ahead ones read ahead (DfaReadAhead::kRows rows)
  // for a walk; the From ones are the steps from a record given by its key
  // value and position, that record first (read ahead: itself and the
  // rows after it).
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
    // The From read ahead on a key of one number (key_number) by position:
    // the records from the copy's position on, which continue the walk as
    // long as their numbers follow one another (number_run).
    kNextByPos,
    kPrevByPos,
    kNextByPosHold,
    kPrevByPosHold,
    kFinds
  };
  // The statements on a key's table.
  // kKeyAdd inserts a new value of a key without duplicates unless it is
  // taken (no change then); kKeyMerge makes the deferred entries of the
  // records from ?1 to ?2 and inserts them in key order; kKeyAppend the
  // same for a key without duplicates, whose deferred values ascend with
  // the positions (no sort); kKeyGreatest reads the key's greatest value.
  enum KeyStmt { kKeyInsert, kKeyDelete, kKeyOwner, kKeyAdd, kKeyMerge, kKeyAppend, kKeyGreatest, kKeyStmts };

  // Opening and checking (dfa_open.cpp).
  int check_schema(unsigned reclen);
  // Opens path_ (immutable: read only, nothing beside it) and checks its
  // description; the file's format version, or 0 (the handle dead).
  int open_checked(unsigned reclen, bool immutable);
  // Replaces the connection to a checked file of version 1 with one to a
  // private temporary copy of it, converted, on which writes are refused.
  bool open_converted_copy(std::string* why);
  // The slots and the keys' layouts for a file of version.
  void prepare_slots(int version);
  bool create_schema();
  void secure();
  void configure();

  // The connection (dfa_file.cpp).
  void kill(const char* what);
  // The statement of slot (prepared from sql at its first use), after the
  // read transaction has had its say (DfaReadTxn::before).
  sqlite3_stmt* stmt(std::string_view sql, sqlite3_stmt** slot);
  bool exec(const char* sql);
  bool fail(int rc, const char* what);
  bool run(const char* sql, sqlite3_stmt** slot);
  // Ends an open read transaction before a write that commits on its own
  // (and at the end of a bracket), dropping what was read in it, and lets
  // it begin again afterwards while a read bracket stands.
  void pause_read();
  void resume_read();
  // Begins the read transaction of a read bracket now; false when it could
  // not.
  bool begin_read();

  // The scans (dfa_scan.cpp): a key that can be scanned (deferred entries
  // merged), and the rows of one statement in one read transaction, each
  // handed to row(st) until it returns false.
  bool scan_key_checked(int keynum);
  // Kept by number: the condition, in SQL, that a read by its position
  // finds the row of dfa_records AS r.
  static std::string reachable();
  template <class Row>
  bool scan_rows(const std::string& sql, Row row);

  // Key values in the layout of key k's table (runtime/dfa_column.h), and
  // an entry's position in SQL (alias "k", or none).
  void bind_key(sqlite3_stmt* st, int index, int k, const std::string& value);
  void column_key(sqlite3_stmt* st, int column, int k, std::string* out);
  std::string key_pos(int k, const char* alias) const;

  // Finds and walks (dfa_cursor.cpp).
  sqlite3_stmt* find_stmt(int keynum, Find f);
  // One query of f on key k for value (and the position from, for the
  // steps that take one): its first row into row; the rows after it go to
  // the read-ahead for the finds that read more than one.
  bool seek(int k, Find f, const std::string* value, uint32_t from, nvrt::DfaRow* row);
  // The row of st into row; false when its record is found nowhere (kept
  // by number, a record not at its number + 1 is read by position).
  bool take_row(sqlite3_stmt* st, int k, nvrt::DfaRow* row);
  // Makes the record of row_, found on key k by a query (a step forward
  // when step is 1, backward when -1, none when 0), current, and reads it
  // into buffer when read. held_known: held_ holds the record's key value
  // already.
  bool land(int k, int step, bool held_known, bool read, void* buffer);
  // The read by number of a key of one unsigned integer without
  // duplicates: the record at the number plus the offset the last equal
  // find on the key met, taken when it holds value (held_ then holds it
  // too); false when the key is of another kind or no record there holds
  // the value.
  bool seek_predicted(int k, const std::string& value, nvrt::DfaRow* row);
  // The equal find on key 0 of a file kept by number: the record of that
  // number (held_ then holds value); false when there is none.
  bool seek_number(const std::string& value, nvrt::DfaRow* row);
  void learn_offset(int k, const std::string& value, long long pos);
  // The rows of a read by position (kNextByPos ...): their key values from
  // their data, and of the rows read ahead only those whose numbers follow
  // the row before them by one, forward or backward, up to the first that
  // does not: on a key of integers nothing lies between two such numbers,
  // so they are the next steps along the key.
  void number_run(int k, bool forward, nvrt::DfaRow* first);
  bool key_number(int k, const std::string& value, long long* number) const;
  // Reads the record at pos into rec_, its length into *n: SQLITE_ROW,
  // SQLITE_DONE when no record stands there, else the error.
  int fetch(uint32_t pos, size_t* n);
  int fetch_into(uint32_t pos, unsigned char* out, size_t* n);
  // Unpacks the data in column of st's row into out (maxlen_ bytes of
  // room); its length. In a file kept by number the row's column number
  // holds the record's number, which its data lack.
  size_t unpack_column(sqlite3_stmt* st, int column, unsigned char* out, int number);
  // Takes the n bytes of rec_ as the record read on keynum.
  void take_record(size_t n, int keynum, void* buffer);

  // Writes and write brackets (dfa_write.cpp).
  sqlite3_stmt* key_stmt(int keynum, KeyStmt which);
  // Runs body as one write (see write's definition).
  template <class Write>
  bool write(Write body);
  bool store(const void* buffer, unsigned length, bool update);
  // The record write of store: into a file kept by position (an insert
  // with its key entries, at the position *at then gets), and into one
  // kept by number (an insert, at *at; a rewrite, perhaps to another
  // number, of the record at pos).
  bool store_record(const std::string& packed, bool update, uint32_t* at, const char* what);
  bool insert_numbered(const std::string& packed, uint32_t* at, const char* what);
  bool rewrite_numbered(const std::string& packed, uint32_t pos, const char* what);
  // Deletes the record at pos, whose key 0 value is key0.
  bool drop_record(uint32_t pos, const std::string& key0, const char* what);
  // Files kept by number: the number of a key 0 value; the highest
  // position handed out, read and written; a record at pos numbered number
  // listed in dfa_moved (add) or no more.
  long long number_of(const std::string& value) const;
  bool positions(long long* last);
  bool set_positions(long long last);
  bool moved(bool add, uint32_t pos, long long number, const char* what);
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
  // The entry of a key without duplicates for the record at pos: put in,
  // or kept aside while the key's values ascend (runtime/dfa_deferred.h);
  // *added false when the value is taken (nothing written then).
  bool add_unique(int k, const std::string& value, uint32_t pos, const char* what, bool* added);
  // Puts the deferred entries of key k (all keys for -1) into their key.
  bool merge_deferred(int k);
  // True (and logged) when a key without duplicates holds one of values
  // for a record other than the one at pos.
  bool taken(const std::vector<std::string>& values, uint32_t pos, const char* what);

  std::string path_;
  sqlite3* db_ = nullptr;
  unsigned maxlen_ = 0;
  std::vector<dfa_keydef> keys_;
  std::vector<nvrt::DfaKeyLayout> layouts_;  // per key, of the file's version
  std::vector<unsigned char> rec_;           // a record unpacked, maxlen_ bytes
  std::vector<unsigned char> blank_;         // a record to store, kept by number: without its number

  nvrt::DfaStatements stmts_;
  nvrt::DfaReadTxn txn_;
  nvrt::DfaFound found_;
  nvrt::DfaReadAhead ahead_;
  nvrt::DfaDeferred deferred_;

  uint32_t cur_pos_ = 0;   // the current record; 0 when none
  int cur_key_ = -1;       // the current key; -1 when none
  uint32_t walk_pos_ = 0;  // where next and previous continue from
  std::string walk_val_;   // ... and its stored key value
  std::string held_;       // the key value of a record found, encoded for land
  nvrt::DfaRow row_;       // the row a find has just read
  unsigned last_len_ = 0;
  // Per key: the position minus the number of the record the last equal
  // find on it met (seek_predicted). Before the first, the guess is a file
  // filled in the order of its numbers from 0 on, the first record at
  // position 1 (a question file and its header record).
  static constexpr long long kFirstOffset = 1;
  std::vector<long long> offsets_;
  // Files kept by number (runtime/dfa_schema.h): no table of key 0; a
  // record is read by position through dfa_moved (read_sql_). The highest
  // position handed out is known while a write bracket stands (-1 when
  // not read yet) and written at its commit; the numbers of the records
  // inserted in the bracket lie from bulk_lo_ to bulk_hi_.
  bool numbered_ = false;
  std::string read_sql_;
  long long positions_ = -1;
  long long bulk_lo_ = 0, bulk_hi_ = -1;
  bool bracket_ = false;                   // a write bracket stands
  std::vector<std::string> values_, old_;  // the key values of a write, kept for their memory
};

#endif  // NV_RUNTIME_DFA_FILE_H_
