// The question service that other modules call by plain name.
//
// Every reply is built in one module-wide block, cleared at the start of
// each request and copied whole to the caller, so that bytes no field fills
// are zero. The host's single thread is the only caller.
#include <cstring>

#include "host/text.h"
#include "include/nv_trvnt.h"
#include "triviant/service/nv_randq.h"
#include "triviant/service/nv_rnd.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/core/nv_version.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

#define NV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

nv_trvnt_question reply_block;
char next_category[24];

// Fills the reply block from a question; the header record (qnum 0) and an
// empty copy are no question. Called only while the database is open.
void fill_reply(const NV_QRec* rec) {
  if (rec == nullptr || rec->qnum == 0) return;
  reply_block.qnum = static_cast<int32_t>(rec->qnum);
  reply_block.points = rec->points;
  const NV_CatEntry* entry = nv_catlist->entry_by_catno(rec->catno);
  if (entry != nullptr) stzcpy(reply_block.category, entry->name, sizeof(reply_block.category));
  stzcpy(reply_block.answer, rec->answer, sizeof(reply_block.answer));
  stzcpy(reply_block.text, rec->text, sizeof(reply_block.text));
}

bool database_open() { return active == 1 && nv_qdb != nullptr && nv_catlist != nullptr; }

}  // namespace

NV_EXPORT int32_t NV_trvnt_get_num_questions(void) {
  if (!database_open()) return 0;
  return static_cast<int32_t>(nv_qdb->num_in_category("GENERAL"));
}

NV_EXPORT int32_t NV_trvnt_old_get_question(void) { return 0; }

NV_EXPORT const char* NV_trvnt_get_version(void) { return kLogVersion; }

NV_EXPORT const char* NV_trvnt_get_copyright(void) { return kCopyright; }

NV_EXPORT short NV_trvnt_active(void) { return active; }

NV_EXPORT struct nv_trvnt_question NV_trvnt_get_question(int32_t qnum) {
  memset(&reply_block, 0, sizeof(reply_block));
  if (database_open() && qnum > 0) fill_reply(nv_qdb->get_question(static_cast<uint32_t>(qnum)));
  return reply_block;
}

NV_EXPORT short NV_trvnt_category_exists(const char* category) {
  if (nv_catlist == nullptr || category == nullptr) return 0;
  return nv_catlist->find_catno(category) != -1 ? 1 : 0;
}

NV_EXPORT struct nv_trvnt_question NV_trvnt_get_random_question(const char* category) {
  memset(&reply_block, 0, sizeof(reply_block));
  if (database_open() && NV_trvnt_category_exists(category)) {
    if (sameas(category, "GENERAL")) {
      if (nv_randq != nullptr) {
        // Brought up to date on every request (it is rebuilt whenever the
        // list or the store has changed since), so that questions added or
        // deleted since the last one count at once.
        nv_randq->rebuild();
        fill_reply(nv_randq->pick());
      }
    } else if (nv_rnd != nullptr) {
      uint32_t count = nv_qdb->num_in_category(category);
      if (count != 0) {
        uint32_t k = nv_rnd->draw() % count + 1;
        fill_reply(nv_qdb->get_in_category(category, k));
      }
    }
  }
  return reply_block;
}

NV_EXPORT char* NV_trvnt_get_next_category(const char* category) {
  memset(next_category, 0, sizeof(next_category));
  if (nv_catlist == nullptr || category == nullptr) return next_category;
  // The name is compared as given: blanks match only in their stored form.
  for (int i = 0; nv_catlist->entry_at(i) != nullptr; ++i) {
    if (sameas(nv_catlist->entry_at(i)->name, category)) {
      const NV_CatEntry* next = nv_catlist->entry_at(i + 1);
      if (next != nullptr) stzcpy(next_category, next->name, sizeof(next_category));
      break;
    }
  }
  return next_category;
}
