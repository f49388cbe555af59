// Keyed data files (see docs/DATAFILES.md).
//
// A data file holds variable-length records up to a maximum length fixed
// when the file is created, and numbered keys: each key is made of segments
// of the record (offset, length, kind) and may allow duplicates or not.
// Every record has an absolute position, a number that is never 0, stays
// with the record as long as it exists, and is not handed to a later
// record. The file has a current record and a current key.
//
// All operations work on the current data file, selected with dfaSetBlk.
// Operation codes: 5 to 13 reads (equal, next, previous, greater, greater
// or equal, less, less or equal, first, last), 24, 33, 34, 35 physical steps
// (next, first, last, previous), 55 to 63 the same key reads as queries
// that find a record without reading its data.
//
// A file that cannot be opened, is not a data file of this kind, or is
// damaged yields a handle on which every operation finds nothing and
// changes nothing. Writes are durable when the call returns (see
// dfaSetFlushed for the exception a module may ask for).
#ifndef NV_HOST_DFA_H_
#define NV_HOST_DFA_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dfafile* DFAFILE;

// Kinds of a key segment.
enum {
  DFA_SEG_UINT = 1,     // unsigned little-endian integer of 1, 2, 4 or 8 bytes
  DFA_SEG_INT = 2,      // signed little-endian integer of 1, 2, 4 or 8 bytes
  DFA_SEG_STRING = 3,   // zero-terminated text within length bytes, compared byte-wise
  DFA_SEG_ISTRING = 4,  // the same, compared without regard to the case of a to z
};

struct dfa_segment {
  uint16_t offset;
  uint16_t length;
  uint16_t kind;  // DFA_SEG_...
};

struct dfa_keydef {
  int nsegs;  // 1 to 8
  struct dfa_segment segs[8];
  int dups;  // 1: several records may share a value
};

// Operation codes.
enum {
  DFA_GET_EQUAL = 5,
  DFA_GET_NEXT = 6,
  DFA_GET_PREV = 7,
  DFA_GET_GREATER = 8,
  DFA_GET_GREATER_EQUAL = 9,
  DFA_GET_LESS = 10,
  DFA_GET_LESS_EQUAL = 11,
  DFA_GET_FIRST = 12,
  DFA_GET_LAST = 13,
  DFA_STEP_NEXT = 24,
  DFA_STEP_FIRST = 33,
  DFA_STEP_LAST = 34,
  DFA_STEP_PREV = 35,
  DFA_QUERY_OFFSET = 50,  // add to a read code for its key-only query (55 to 63)
  DFA_QUERY_EQUAL = DFA_QUERY_OFFSET + DFA_GET_EQUAL,
  DFA_QUERY_NEXT = DFA_QUERY_OFFSET + DFA_GET_NEXT,
  DFA_QUERY_PREV = DFA_QUERY_OFFSET + DFA_GET_PREV,
  DFA_QUERY_GREATER = DFA_QUERY_OFFSET + DFA_GET_GREATER,
  DFA_QUERY_GREATER_EQUAL = DFA_QUERY_OFFSET + DFA_GET_GREATER_EQUAL,
  DFA_QUERY_LESS = DFA_QUERY_OFFSET + DFA_GET_LESS,
  DFA_QUERY_LESS_EQUAL = DFA_QUERY_OFFSET + DFA_GET_LESS_EQUAL,
  DFA_QUERY_FIRST = DFA_QUERY_OFFSET + DFA_GET_FIRST,
  DFA_QUERY_LAST = DFA_QUERY_OFFSET + DFA_GET_LAST,
};

// Creates a new, empty data file. Refuses (null) when the file exists.
// Used by tools; modules never create data files.
DFAFILE dfaCreate(const char* path, unsigned short maxlen, const struct dfa_keydef* keys, int nkeys);

// Opens an existing data file; its own description (maximum length, keys)
// governs. reclen is the length the caller expects; a file whose maximum
// length differs is refused. Never null: a refused file gives a dead
// handle (dfaIsOpen 0) on which every operation finds nothing. owner names
// who opens the file, for the old platform's bookkeeping; this host
// ignores it, and null is fine.
DFAFILE dfaOpen(const char* path, unsigned short reclen, const char* owner);
// The same for reading only, for files from outside that must stay as
// they are (packs): nothing is written to the file or beside it (no
// journal, no shared-memory file), and every write is refused. A file of
// the former format is read as it is, never converted. A file that
// a crashed writer left with its write-ahead log is opened as dfaOpen does,
// so that what the log holds is read.
DFAFILE dfaOpenRead(const char* path, unsigned short reclen, const char* owner);
void dfaClose(DFAFILE file);
int dfaIsOpen(DFAFILE file);

// The selection is a stack. dfaSetBlk makes file the current data file
// and pushes the one it replaces; dfaRstBlk pops it back. Pairs nest, so a
// routine that selects its file and restores the selection before it
// returns leaves its caller's selection as it was. A handle that is closed
// or unknown selects no file (every operation then finds nothing); a
// dfaRstBlk without its dfaSetBlk does nothing.
void dfaSetBlk(DFAFILE file);
void dfaRstBlk(void);

// Absolute position of the current record; 0 when there is none.
uint32_t dfaAbs(void);

// Reads. A read copies the record into buffer (unless buffer is null) and
// leaves the rest of the buffer untouched; it makes the record current and
// keynum the current key. The lock argument is the old platform's record
// lock request; this host has one thread and commits every write at once,
// so it locks nothing and ignores the argument (pass 0).
void dfaGetAbsLock(void* buffer, uint32_t abspos, unsigned short keynum, int lock);
short dfaAcqAbsLock(void* buffer, uint32_t abspos, unsigned short keynum, int lock);
void dfaGetLock(void* buffer, const void* key, unsigned short keynum, unsigned short opcode, int lock);
short dfaStepLock(void* buffer, unsigned short opcode, int lock);

// Key-only queries: key is laid out as the key's bytes in the record (null
// for first and last). Return 1 when found (the record becomes current).
short dfaQuery(const void* key, unsigned short keynum, unsigned short opcode);
// Next (56) or previous (57) on the current key from the current record.
short dfaQueryNP(unsigned short opcode);
// Next (56) or previous (57) on keynum from the record at abspos, of which
// the caller holds a copy (length bytes as last read): the result and the
// state after are those of dfaAcqAbsLock(null, abspos, keynum) followed by
// dfaQueryNP(opcode), 0 when no record stands at abspos or none follows.
// While the record still holds the copy's key value, the step is one
// query; inside a read bracket it also reads ahead for the steps to come.
short dfaQueryFrom(const void* copy, unsigned short length, uint32_t abspos, unsigned short keynum,
                   unsigned short opcode);

// Writes. They return 1 when done and 0 when refused (a duplicate on a key
// that allows none, no current record, a dead handle, a full disk); a
// refusal stores nothing and is logged.
//
// dfaInsert and dfaUpdate write a record of the file's maximum length;
// dfaInsertV and dfaUpdateV one of length bytes, the record's own length
// from then on (dfaLastLen). dfaInsertDup and dfaUpdateDup are the same
// writes as dfaInsert and dfaUpdate: whether a value may repeat is each
// key's own setting (dfa_keydef.dups), never the call's. An update
// replaces the current record and keeps its absolute position.
short dfaInsert(void* buffer);
short dfaInsertDup(void* buffer);
short dfaInsertV(void* buffer, unsigned short length);
short dfaUpdate(void* buffer);
short dfaUpdateDup(void* buffer);
short dfaUpdateV(void* buffer, unsigned short length);
short dfaDelete(void);

// Length of the record last read.
unsigned short dfaLastLen(void);

// A number that changes whenever another handle or another process has
// committed a change to the current file since this handle last asked
// (its own writes leave it alone); 0 on a dead handle.
uint32_t dfaDataVersion(void);

// Notes: short texts that a module keeps in the current file beside its
// records, under names of its own (1 to 32 letters, digits, "." and "_"),
// for bookkeeping that must change together with records. dfaSetNote
// writes inside the transaction bracket that stands, taking effect with
// it, or commits on its own; 1 when done, 0 when refused (a bad name, a
// dead or read-only handle). dfaGetNote copies the note's text into
// buffer (cut to size - 1 bytes, zero-terminated) and returns its whole
// length; -1 when the file holds no such note.
short dfaSetNote(const char* name, const char* text);
int dfaGetNote(const char* name, char* buffer, unsigned short size);

// Transaction bracket on the current file: the writes between dfaBegin and
// dfaCommit take effect together or not at all; dfaAbort undoes them.
// Brackets do not nest; dfaBegin inside a bracket returns 0.
short dfaBegin(void);
short dfaCommit(void);
void dfaAbort(void);

// Commits that wait for no disk, for a module that writes often from the
// host's thread and keeps its own account of what reached the disk. After
// dfaSetFlushed(0) the current file's commits return before their writes
// are on the disk, until dfaSetFlushed(1) (the default). Such a write is
// seen by every read at once and survives a crash of the process; a power
// failure before a dfaFlush begun after it has reported may lose it and
// every commit after it, never a commit before it, nor the soundness of
// the file. Returns 0 and changes nothing inside a bracket, with no file
// selected, or on a dead handle.
short dfaSetFlushed(short flushed);
// Brings every write committed to the current file so far to the disk on
// a background job (host/background.h), and then calls done(arg, flushed)
// on the host's thread as the job's done (see nv_rtbackground): flushed 1
// when they are on the disk, 0 when not (no file selected, a dead handle,
// the disk refused; logged).
void dfaFlush(void (*done)(void* arg, int flushed), void* arg);

// Read bracket on the current file: the reads between dfaReadBegin and
// dfaReadEnd see one state of the file and share one read transaction,
// which saves each of them the locking of its own. For operations of
// several reads; a single read needs none. Brackets nest (an inner pair
// joins the outer one; inside a transaction bracket they join it), and
// every dfaReadBegin that returned 1 needs its dfaReadEnd on the same file.
// A write inside a read bracket still commits on its own; the reads after
// it see it and everything committed before it. Returns 0 (and needs no
// end) when no file is selected or the handle is dead. While a bracket
// stands, writes of other processes stay out of sight, and so out of
// dfaDataVersion: brackets are for the span of one operation.
short dfaReadBegin(void);
void dfaReadEnd(void);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_DFA_H_
