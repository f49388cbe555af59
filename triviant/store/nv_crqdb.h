// NV_CrQDB: a question data file whose question texts are stored
// scrambled. It scrambles a copy of the caller's text on the way in and
// unscrambles on the way out, so that callers see plain text only. Answers,
// numbers and the header record's text are stored as they are.
//
// The scramble works byte by byte from the start: rotate left by the low
// two bits of the previous scrambled byte (0 for the first), then XOR with
// one fixed mask byte. The terminator is not scrambled. The mask is chosen
// so that no byte that can occur in question text scrambles to 0 (see
// nv_scramble.cpp).
#ifndef TRIVIANT_STORE_NV_CRQDB_H_
#define TRIVIANT_STORE_NV_CRQDB_H_

#include <cstdint>

#include "triviant/store/nv_qdb.h"

class NV_CrQDB : public NV_QDB {
 public:
  // read_only: a pack, opened so that reading it leaves nothing beside it.
  explicit NV_CrQDB(const char* path, bool read_only = false);
  ~NV_CrQDB() override;

  // As NV_QDB's, with text (cut to 399 characters) scrambled first.
  uint32_t add_question(int32_t catno, const char* text, const char* answer, int32_t points);
  void update_question(uint32_t qnum, int32_t catno, const char* text, const char* answer, int32_t points);

  // Plain-text reads into the returned copy; its address, never null (an
  // empty copy when nothing was found). Valid until the next call of
  // either operation.
  NV_QRec* get_question(uint32_t qnum);
  NV_QRec* get_in_category(int32_t catno, uint32_t n);

  // Plain-text navigation, by value.
  NV_QRec reread_question(int key, const NV_QRec& copy);
  NV_QRec first_question(int key);
  NV_QRec last_question(int key);
  NV_QRec next_question(int key, const NV_QRec& copy);
  NV_QRec prev_question(int key, const NV_QRec& copy);

  // In place on a zero-terminated text; return text.
  static char* scramble(char* text);
  static char* unscramble(char* text);
  // True when no byte of text scrambles to 0, so that the text is stored
  // whole; false for texts holding control characters that do.
  static bool storable(const char* text);

 protected:
  NV_QRec returned;    // get_question, get_in_category
  NV_QRec navigation;  // the navigation reads
  char work[400];      // a text to be written, scrambled here
};

#endif  // TRIVIANT_STORE_NV_CRQDB_H_
