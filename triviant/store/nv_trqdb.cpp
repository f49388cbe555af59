// The category-aware question database: each name is resolved to its
// number, then the numbered operation of the bases does the work.
#include "triviant/store/nv_trqdb.h"

#include "triviant/store/nv_trcat.h"

// Each operation by name looks the name up in the shared list afresh, so a rename counts from the
// next call, and an unknown name returns before the file is touched.
NV_TRQDB::NV_TRQDB(NV_TRCat_List* list, const char* path) : NV_CrQDB(path), list_(list) {}

NV_TRQDB::~NV_TRQDB() = default;

uint32_t NV_TRQDB::add_question(const char* category, const char* text, const char* answer, int32_t points) {
  int catno = list_->find_catno(category);
  // Only -1 means unknown; 0 is a valid number, that of the default GENERAL.
  if (catno == -1) return 0;
  return NV_CrQDB::add_question(catno, text, answer, points);
}

void NV_TRQDB::update_question(uint32_t qnum, const char* category, const char* text, const char* answer,
                               int32_t points) {
  int catno = list_->find_catno(category);
  // Text, answer and points stay unchanged too, not just the category.
  if (catno == -1) return;
  NV_CrQDB::update_question(qnum, catno, text, answer, points);
}

NV_QRec* NV_TRQDB::get_in_category(const char* category, uint32_t n) {
  int catno = list_->find_catno(category);
  if (catno == -1) return nullptr;
  return NV_CrQDB::get_in_category(catno, n);
}

uint32_t NV_TRQDB::num_in_category(const char* category) {
  int catno = list_->find_catno(category);
  if (catno == -1) return 0;
  return NV_QDB::num_in_category(catno);
}
