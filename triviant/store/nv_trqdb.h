// NV_TRQDB: the question database as the rest of the module sees it.
//
// A scrambling question database whose category operations take a category
// name instead of a number. Each name is resolved through the shared
// category list (find_catno: cut to 23 characters, blanks taken as byte 255,
// letter case ignored, no trimming); a name the list does not hold is an
// unknown category, reported only through the results (0, null, or no
// change). Callers that must tell an empty category from an unknown one ask
// the category list first.
//
// The operations by number of NV_QDB and NV_CrQDB stay visible beside the
// ones by name. The database uses the category list and neither owns nor
// releases it; the list must outlive the database.
#ifndef TRIVIANT_STORE_NV_TRQDB_H_
#define TRIVIANT_STORE_NV_TRQDB_H_

#include <cstdint>

#include "triviant/store/nv_crqdb.h"

class NV_TRCat_List;

class NV_TRQDB : public NV_CrQDB {
 public:
  // Opens the data file at path and keeps the list's address.
  NV_TRQDB(NV_TRCat_List* list, const char* path);
  ~NV_TRQDB() override;

  NV_TRQDB(const NV_TRQDB&) = delete;
  NV_TRQDB& operator=(const NV_TRQDB&) = delete;

  using NV_CrQDB::add_question;
  using NV_CrQDB::get_in_category;
  using NV_CrQDB::update_question;
  using NV_QDB::num_in_category;

  // Adds a question to the named category and returns its qnum; 0 for an
  // unknown category (nothing is added) or a refused write.
  uint32_t add_question(const char* category, const char* text, const char* answer, int32_t points);
  // Rewrites question qnum and moves it to the named category if that
  // differs. An unknown category changes nothing.
  void update_question(uint32_t qnum, const char* category, const char* text, const char* answer,
                       int32_t points);
  // The returned copy holding question n of the named category, plain text
  // (an empty copy when it has no question n); null for an unknown category.
  NV_QRec* get_in_category(const char* category, uint32_t n);
  // The number of questions of the named category; 0 for an unknown one.
  uint32_t num_in_category(const char* category);

  // The category list the names are resolved in.
  NV_TRCat_List* categories() const { return list_; }

 private:
  NV_TRCat_List* list_;
};

#endif  // TRIVIANT_STORE_NV_TRQDB_H_
