// The question service that other modules call by plain name, over the
// objects that it is handed.
//
// Every reply is built in one module-wide block, cleared at the start of
// each request and copied whole to the caller, so that bytes no field fills
// are zero. The host's single thread is the only caller.
#include "triviant/service/nv_service.h"

#include <cstring>

#include "host/text.h"
#include "triviant/service/nv_randq.h"
#include "triviant/service/nv_rnd.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

nv_trvnt_question reply_block;
char next_category[NV_TRVNT_CATEGORY_CHARS + 1];
int next_position = -1;  // the index of the last answer of get_next_category

// Fills the reply block from a question; the header record (qnum 0) and an
// empty copy are no question. Called only while the database is open.
void fill_reply(const NV_ServiceObjects& s, const NV_QRec* rec) {
  if (rec == nullptr || rec->qnum == 0) return;
  reply_block.qnum = static_cast<int32_t>(rec->qnum);
  reply_block.points = rec->points;
  const NV_CatEntry* entry = s.catlist->entry_by_catno(rec->catno);
  if (entry != nullptr) stzcpy(reply_block.category, entry->name, sizeof(reply_block.category));
  stzcpy(reply_block.answer, rec->answer, sizeof(reply_block.answer));
  stzcpy(reply_block.text, rec->text, sizeof(reply_block.text));
}

bool database_open(const NV_ServiceObjects& s) {
  return s.active == 1 && s.qdb != nullptr && s.catlist != nullptr;
}

}  // namespace

int32_t service_num_questions(const NV_ServiceObjects& s) {
  if (!database_open(s)) return 0;
  return static_cast<int32_t>(s.qdb->num_in_category("GENERAL"));
}

nv_trvnt_question service_get_question(const NV_ServiceObjects& s, int32_t qnum) {
  memset(&reply_block, 0, sizeof(reply_block));
  if (database_open(s) && qnum > 0) fill_reply(s, s.qdb->get_question(static_cast<uint32_t>(qnum)));
  return reply_block;
}

short service_category_exists(const NV_ServiceObjects& s, const char* category) {
  if (s.catlist == nullptr || category == nullptr) return 0;
  return s.catlist->find_catno(category) != -1 ? 1 : 0;
}

nv_trvnt_question service_get_random_question(const NV_ServiceObjects& s, const char* category) {
  memset(&reply_block, 0, sizeof(reply_block));
  if (database_open(s) && service_category_exists(s, category)) {
    // The count and the question (for GENERAL also the check for changes)
    // in one read transaction.
    NV_Btv::ReadBracket reads(s.qdb);
    if (sameas(category, "GENERAL")) {
      if (s.randq != nullptr) {
        // Brought up to date on every request (it is rebuilt whenever the
        // list or the store has changed since), so that questions added or
        // deleted since the last one count at once.
        s.randq->rebuild();
        fill_reply(s, s.randq->pick());
      }
    } else if (s.rnd != nullptr) {
      uint32_t count = s.qdb->num_in_category(category);
      if (count != 0) {
        uint32_t k = s.rnd->draw() % count + 1;
        fill_reply(s, s.qdb->get_in_category(category, k));
      }
    }
  }
  return reply_block;
}

char* service_get_next_category(const NV_ServiceObjects& s, const char* category) {
  // The caller may pass back the very buffer of the last answer.
  char kept[sizeof(next_category)];
  const char* wanted = category;
  if (category == next_category) {
    memcpy(kept, next_category, sizeof(kept));
    wanted = kept;
  }
  memset(next_category, 0, sizeof(next_category));
  if (s.catlist == nullptr || category == nullptr) return next_category;
  // The name is compared as given: blanks match only in their stored form.
  // A walk passes back the last answer, which is looked for first.
  const int i = s.catlist->position_of(wanted, next_position);
  const NV_CatEntry* next = i >= 0 ? s.catlist->entry_at(i + 1) : nullptr;
  if (next != nullptr) {
    stzcpy(next_category, next->name, sizeof(next_category));
    next_position = i + 1;
  }
  return next_category;
}
