// NV_QDB: a question data file with dense numbering.
//
// Every question has a global number qnum (1 to N over the file) and a
// number within its category catqnum (1 to n within catno). Both stay dense:
// adding, moving between categories and deleting renumber other questions so
// that no number is ever missing. The record with qnum 0 is the file's
// header record; it comes first on every key.
//
// Keys of a question data file:
//   0  qnum, unique
//   1  the 8 bytes at offset 4 (catqnum, catno) as one little-endian 64-bit
//      number: by catno, then by catqnum; unique
//   2  answer, duplicates allowed, equal answers in order of position
//
// Reads return a record copy by value; an all-zero copy (abspos 0) means
// nothing was found. Each operation positions itself afresh, by key value or
// by absolute position, so whole operations may interleave freely and a
// copy stays usable for navigation as long as its record exists.
//
// A read of several host calls (first_question) runs them in one read
// bracket; next_question and prev_question are one host call each, which
// steps from the copy's record (dfaQueryFrom). A caller that makes many
// reads for one request (a page of the list, a draw) may hold its own
// NV_Btv::ReadBracket around them, which these join; inside one, a walk of
// steps reads ahead.
//
// add_question, update_question and delete_question each run in one
// transaction: a crash in the middle leaves the old state or the new, never
// a gap in the numbering. When the caller already holds a bracket on the
// file (NV_Btv::begin), they run inside it and the caller's commit or abort
// decides for all of them (bulk work: many adds, one commit).
//
// Texts are worked on as given (see NV_CrQDB for the scrambled form).
#ifndef TRIVIANT_STORE_NV_QDB_H_
#define TRIVIANT_STORE_NV_QDB_H_

#include <cstddef>
#include <cstdint>

#include "include/nv_trvnt.h"
#include "triviant/store/nv_btv.h"

// The record copy: the stored record (the first 100 bytes and text up to
// and including its terminator) followed by the record's absolute position.
struct NV_QRec {
  uint32_t qnum;                           // global question number; 0 in the header record
  uint32_t catqnum;                        // number within the category; 0 in the header record
  int32_t catno;                           // category number
  char answer[NV_TRVNT_ANSWER_CHARS + 1];  // zero-terminated, at most 79 characters
  int32_t points;
  int32_t edited;   // 0 as added, 1 once updated
  char text[400];   // zero-terminated, at most 399 characters
  uint32_t abspos;  // absolute position; 0: the copy holds no record
};

static_assert(offsetof(NV_QRec, qnum) == 0);
static_assert(offsetof(NV_QRec, catqnum) == 4);
static_assert(offsetof(NV_QRec, catno) == 8);
static_assert(offsetof(NV_QRec, answer) == 12);
static_assert(offsetof(NV_QRec, points) == 92);
static_assert(offsetof(NV_QRec, edited) == 96);
static_assert(offsetof(NV_QRec, text) == 100);
static_assert(offsetof(NV_QRec, abspos) == 500);
static_assert(sizeof(NV_QRec) == 504);

// A key-1 value: two 32-bit words as they lie at offset 4 of the record.
struct NV_QKey1 {
  uint32_t catqnum;  // 0xFFFFFFFF sorts after every question of catno
  int32_t catno;
};
static_assert(sizeof(NV_QKey1) == 8);

enum {
  NV_QKEY_QNUM = 0,
  NV_QKEY_CAT = 1,
  NV_QKEY_ANSWER = 2,
  NV_QREC_FIXED = 100,   // bytes before text
  NV_QREC_MAXLEN = 500,  // maximum stored record length
};

class NV_QDB : public NV_Btv {
 public:
  // Opens the file with a maximum record length of 500 (read only: see
  // NV_Btv).
  explicit NV_QDB(const char* path, bool read_only = false);
  ~NV_QDB() override;

  // The highest qnum, which is the number of questions; 0 for a file with
  // only its header record or nothing.
  uint32_t num_questions();
  // The highest catqnum of catno, which is its number of questions.
  uint32_t num_in_category(int32_t catno);

  // Appends a question as the last of the file and of its category (answer
  // cut to 79, text to 399 characters). Returns its qnum, or 0 when the
  // file refused the write.
  uint32_t add_question(int32_t catno, const char* text, const char* answer, int32_t points);
  // Rewrites question qnum (edited becomes 1) and moves it to catno as the
  // last question there when that differs, closing the gap it leaves.
  // qnum 0 and unknown numbers change nothing.
  void update_question(uint32_t qnum, int32_t catno, const char* text, const char* answer, int32_t points);
  // Deletes question qnum; the last question of its category and then the
  // last question of the file move into the numbers it frees.
  void delete_question(uint32_t qnum);

  // Reads by number (qnum 0 gives the header record) and by category.
  NV_QRec get_question(uint32_t qnum);
  NV_QRec get_in_category(int32_t catno, uint32_t n);
  // The record at copy.abspos, read afresh; the result may be assigned
  // over copy itself.
  NV_QRec reread_question(int key, const NV_QRec& copy);
  // Navigation in the order of a key. The header record is never returned
  // by first/next/prev; last_question of a header-only file returns it.
  NV_QRec first_question(int key);
  NV_QRec last_question(int key);
  NV_QRec next_question(int key, const NV_QRec& copy);
  NV_QRec prev_question(int key, const NV_QRec& copy);

  // Inserts a header record whose text is the six fields, each of the
  // first five followed by " \xff" (the whole cut to 399 characters).
  // Returns 1 when stored, 0 when refused.
  int write_header(const char* f1, const char* f2, const char* f3, const char* f4, const char* f5,
                   const char* f6);

  // A number that changes with every add, update and delete on any question
  // file of the process, with every commit or abort of a caller's bracket
  // (which may undo writes), and with every change that another handle or
  // process commits to this file. While it stays the same, no count of this
  // file has changed since it was read.
  uint64_t changes();
  // The bracket of NV_Btv, counted as a change.
  int commit();
  void abort();

 protected:
  // Stored length of a record copy: the fixed part plus text and terminator.
  static int stored_length(const NV_QRec& rec);
  // Reads the last question of catno into scratch (current record of the
  // file); false when the category has none.
  bool last_of_category(int32_t catno);
  // Reads the record the last query found into the whole of *into (zeros
  // after the stored bytes), with its position.
  void read_found(int key, NV_QRec* into);
  // The record after (forward) or before copy's on key, into *into (empty
  // when none, the header record included before the first); into is not
  // copy.
  void step_from(int key, const NV_QRec& copy, bool forward, NV_QRec* into);

  NV_QRec scratch;  // the counts and the renumbering steps
  NV_QRec current;  // the reads by number and the ends fill it; writes assemble records in it
};

#endif  // TRIVIANT_STORE_NV_QDB_H_
