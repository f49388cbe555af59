// NV_CrQDB: scrambling texts on the way into the question file and back.
#include "triviant/store/nv_crqdb.h"

#include "host/text.h"

NV_CrQDB::NV_CrQDB(const char* p, bool read_only) : NV_QDB(p, read_only), returned{}, navigation{}, work{} {}

NV_CrQDB::~NV_CrQDB() = default;

uint32_t NV_CrQDB::add_question(int32_t catno, const char* text, const char* answer, int32_t points) {
  stzcpy(work, text ? text : "", sizeof work);
  return NV_QDB::add_question(catno, scramble(work), answer, points);
}

void NV_CrQDB::update_question(uint32_t qnum, int32_t catno, const char* text, const char* answer,
                               int32_t points) {
  stzcpy(work, text ? text : "", sizeof work);
  NV_QDB::update_question(qnum, catno, scramble(work), answer, points);
}

NV_QRec* NV_CrQDB::get_question(uint32_t qnum) {
  returned = NV_QDB::get_question(qnum);
  unscramble(returned.text);
  return &returned;
}

NV_QRec* NV_CrQDB::get_in_category(int32_t catno, uint32_t n) {
  returned = NV_QDB::get_in_category(catno, n);
  unscramble(returned.text);
  return &returned;
}

NV_QRec NV_CrQDB::reread_question(int key, const NV_QRec& copy) {
  navigation = NV_QDB::reread_question(key, copy);
  unscramble(navigation.text);
  return navigation;
}

NV_QRec NV_CrQDB::first_question(int key) {
  navigation = NV_QDB::first_question(key);
  unscramble(navigation.text);
  return navigation;
}

NV_QRec NV_CrQDB::last_question(int key) {
  navigation = NV_QDB::last_question(key);
  unscramble(navigation.text);
  return navigation;
}

// The steps read into the copy they return.
NV_QRec NV_CrQDB::next_question(int key, const NV_QRec& copy) {
  NV_QRec next;
  step_from(key, copy, true, &next);
  unscramble(next.text);
  return next;
}

NV_QRec NV_CrQDB::prev_question(int key, const NV_QRec& copy) {
  NV_QRec prev;
  step_from(key, copy, false, &prev);
  unscramble(prev.text);
  return prev;
}
