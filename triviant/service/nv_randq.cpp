// The weighted pick for "GENERAL".
#include "triviant/service/nv_randq.h"

#include <cstring>

#include "host/text.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

// A rebuild turns the question counts of the included categories into cumulative per-mille
// weights; a pick then draws once to choose a row and again to choose a question within it.
// rebuild() has to come first, since a pick on an empty table fails every attempt and gives null.
uint32_t draw_from(void* context) { return static_cast<NV_Rnd*>(context)->draw(); }

}  // namespace

NV_RandQ::NV_RandQ(NV_TRCat_List* list, NV_TRQDB* db) : list_(list), db_(db) {
  memset(table_, 0, sizeof(table_));
}

NV_RandQ::~NV_RandQ() = default;

void NV_RandQ::rebuild() {
  NV_Btv::ReadBracket reads(db_);  // the check and the counts see one state
  const uint64_t store_changes = db_->changes();
  if (built_ && list_changes_ == list_->changes() && store_changes_ == store_changes) return;
  built_ = true;
  list_changes_ = list_->changes();
  store_changes_ = store_changes;
  nrows_ = 0;
  uint64_t sum = 0;
  for (int i = 0; i < list_->count() && nrows_ < kMaxRows; ++i) {
    const NV_CatEntry* entry = list_->entry_at(i);
    if (entry == nullptr || entry->ingen == 0) continue;
    uint32_t count = db_->num_in_category(entry->name);
    if (count == 0) continue;
    NV_WeightRow& row = table_[nrows_++];
    memset(&row, 0, sizeof(row));
    stzcpy(row.name, entry->name, sizeof(row.name));
    row.count = count;
    sum += count;
  }
  if (sum == 0) {
    nrows_ = 0;
    return;
  }
  uint32_t cumulative = 0;
  for (int i = 0; i < nrows_; ++i) {
    // The product is taken in 64 bits because a count above 4294967 times 1000 no longer fits in
    // 32. Three equal counts give 333, 666 and 999.
    cumulative += static_cast<uint32_t>(uint64_t{table_[i].count} * 1000 / sum);
    table_[i].cumulative = cumulative;
  }
}

NV_QRec* NV_RandQ::pick() { return pick_with(draw_from, &rnd_); }

NV_QRec* NV_RandQ::pick_with(uint32_t (*next)(void* context), void* context) {
  NV_Btv::ReadBracket reads(db_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    uint32_t r = next(context) % 1000 + 1;
    int chosen = 0;
    while (chosen < nrows_ && table_[chosen].cumulative < r) ++chosen;
    // With rows ending at 999, r = 1000 matches none, so a fresh r is drawn.
    if (chosen == nrows_) continue;
    // The category may have been emptied or deleted since the rebuild.
    uint32_t n = db_->num_in_category(table_[chosen].name);
    // Returning here also keeps the remainder below from dividing by zero.
    if (n == 0) return nullptr;
    uint32_t m = next(context) % n + 1;
    return db_->get_in_category(table_[chosen].name, m);
  }
  return nullptr;
}
