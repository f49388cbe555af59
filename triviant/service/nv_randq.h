// NV_RandQ: the weighted pick of a question for the category "GENERAL".
//
// The weight table holds one row per category that is marked for inclusion
// (ingen) and holds questions, in the order of the category list, with its
// question count and the running sum of the per-mille weights
// (count * 1000 / total, rounded down for each row on its own, so the last
// row's cumulative value may end below 1000). The table is only a cache of
// the counts at the last rebuild(); callers rebuild it right before a pick.
// A rebuild keeps the table as it is while neither the category list nor
// the question database has changed since it was built (their change
// counters, NV_TRCat_List::changes and NV_QDB::changes, stand where they
// stood): it then holds exactly what a fresh build would.
//
// A pick makes at most 10 attempts. Each draws r from 1 to 1000 and takes
// the first row whose cumulative value is at least r; an r above the last
// row fails the attempt. For the row taken, the category's current count n
// is asked again: 0 (emptied or deleted since the rebuild) gives no question
// at once; otherwise question (draw mod n) + 1 of the category is read.
//
// The object exists while the question database is open; it uses the
// category list and the database and owns neither.
#ifndef TRIVIANT_SERVICE_NV_RANDQ_H_
#define TRIVIANT_SERVICE_NV_RANDQ_H_

#include <cstdint>

#include "include/nv_trvnt.h"
#include "triviant/service/nv_rnd.h"
#include "triviant/store/nv_crqdb.h"

class NV_TRCat_List;
class NV_TRQDB;

// One row of the weight table.
struct NV_WeightRow {
  char name[NV_TRVNT_CATEGORY_CHARS + 1];  // the category's name as the list stores it
  uint32_t count;                          // its number of questions at the rebuild
  uint32_t cumulative;                     // per-mille weights of this row and all before it
};
static_assert(sizeof(NV_WeightRow) == 32, "weight row size");

class NV_RandQ {
 public:
  enum { kMaxRows = NV_TRVNT_MAX_CATEGORIES, kAttempts = 10 };

  // Keeps the list and the database; its own NV_Rnd reseeds the generator.
  // The table starts empty.
  NV_RandQ(NV_TRCat_List* list, NV_TRQDB* db);
  ~NV_RandQ();

  NV_RandQ(const NV_RandQ&) = delete;
  NV_RandQ& operator=(const NV_RandQ&) = delete;

  // Fills the weight table from the category list and the current counts:
  // one count per included category, no scan of the questions; nothing at
  // all while nothing has changed since the last fill.
  void rebuild();

  // The drawn question (the database's returned copy, plain text), or null
  // when none could be drawn.
  NV_QRec* pick();
  // The same pick with the draws taken from next(context), which returns
  // values as NV_Rnd::draw does.
  NV_QRec* pick_with(uint32_t (*next)(void* context), void* context);

  // The weight table as the last rebuild left it.
  int rows() const { return nrows_; }
  const NV_WeightRow& row(int i) const { return table_[i]; }

 private:
  NV_WeightRow table_[kMaxRows];
  int nrows_ = 0;
  NV_TRCat_List* list_;
  NV_TRQDB* db_;
  NV_Rnd rnd_;
  bool built_ = false;         // the table was filled at least once
  uint64_t list_changes_ = 0;  // the counters at that fill
  uint64_t store_changes_ = 0;
};

#endif  // TRIVIANT_SERVICE_NV_RANDQ_H_
