// The room's draws: through the exports, bounded redraws, cycles per scope.
#include "modules/trivia/question_draw.h"

#include <algorithm>
#include <set>

#include "host/text.h"
#include "modules/trivia/answer_check.h"

namespace trivia {

namespace {

bool is_general(const std::string& scope) { return sameas(scope.c_str(), "GENERAL") != 0; }

}  // namespace

int64_t QuestionDraw::pool_size(const std::string& scope) {
  if (!pool_->known()) return -1;
  if (!is_general(scope)) return pool_->size(scope);
  int64_t n = 0;
  for (const std::string& category : memory_->general_categories()) n += pool_->size(category);
  return n;
}

int QuestionDraw::kept_after_forget(int64_t pool, int64_t need) {
  return static_cast<int>(
      std::max<int64_t>(0, std::min<int64_t>({int64_t{AskedMemory::kRecent}, need - 1, pool / 2})));
}

nv_trvnt_question QuestionDraw::walk(const std::string& scope) {
  std::set<uint8_t> ids;
  if (is_general(scope)) {
    for (const std::string& c : memory_->general_categories()) ids.insert(pool_->id_of(c));
  } else {
    ids.insert(pool_->id_of(scope));
  }
  ids.erase(0);
  const int32_t total = pool_->total();
  if (ids.empty() || total == 0) return nv_trvnt_question{};
  walk_start_ = walk_start_ * 1103515245u + 12345u;
  const int32_t start = static_cast<int32_t>(walk_start_ % static_cast<uint32_t>(total));
  for (int32_t i = 0; i < total; ++i) {
    const int32_t qnum = (start + i) % total + 1;
    if (ids.count(pool_->id_at(qnum)) == 0 || memory_->asked(scope, qnum)) continue;
    nv_trvnt_question q = service_->question(qnum);
    if (q.qnum == 0 || pool_->id_of(q.category) != pool_->id_at(qnum)) continue;  // changed meanwhile
    if (AnswerKey(q.answer).usable()) return q;
  }
  return nv_trvnt_question{};
}

nv_trvnt_question QuestionDraw::draw(const std::string& scope, const DrawOptions& options) {
  const bool general = is_general(scope);
  const std::string name = general ? "GENERAL" : scope;
  const int64_t pool = pool_size(name);
  int keep = 0;
  if (pool > 0) {
    const int64_t need = std::max<int64_t>(1, (pool * options.share_percent + 99) / 100);
    keep = kept_after_forget(pool, need);
    if (memory_->count(name) >= need) memory_->forget(name, keep);
  }
  nv_trvnt_question chosen{}, last{};
  for (int i = 0; i <= options.redraws && chosen.qnum == 0; ++i) {
    nv_trvnt_question q = service_->random_question(name);
    if (q.qnum == 0) break;  // an empty or unknown scope
    if (general) memory_->note_general_category(q.category);
    if (!AnswerKey(q.answer).usable()) continue;
    last = q;
    if (!memory_->asked(name, q.qnum)) chosen = q;
  }
  if (chosen.qnum == 0 && last.qnum != 0) {
    chosen = walk(name);
    if (chosen.qnum == 0) {
      memory_->forget(name, keep);
      chosen = last;
    }
  }
  if (chosen.qnum != 0) memory_->remember({name, chosen.category}, chosen.qnum);
  return chosen;
}

}  // namespace trivia
