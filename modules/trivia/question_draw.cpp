// The room's draws: through the exports, bounded redraws, cycles per scope.
#include "modules/trivia/question_draw.h"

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

bool QuestionDraw::unasked(const std::string& scope, const nv_trvnt_question& q) {
  return !memory_->asked(scope, question_key(q));
}

nv_trvnt_question QuestionDraw::walk(const std::string& scope) {
  std::vector<std::string> categories;
  if (is_general(scope)) {
    for (const std::string& c : memory_->general_categories()) categories.push_back(c);
  } else {
    categories.push_back(scope);
  }
  for (const std::string& category : categories) {
    const std::vector<QuestionPool::Entry>& entries = pool_->entries(category);
    for (size_t i = 0; i < entries.size(); ++i) {
      const QuestionPool::Entry& e = entries[(walk_start_ + i) % entries.size()];
      if (memory_->asked(scope, e.key)) continue;
      nv_trvnt_question q = service_->question(e.qnum);
      if (q.qnum != 0 && question_key(q) == e.key && AnswerKey(q.answer).usable()) return q;
    }
  }
  return nv_trvnt_question{};
}

nv_trvnt_question QuestionDraw::draw(const std::string& scope, const DrawOptions& options) {
  const bool general = is_general(scope);
  const std::string name = general ? "GENERAL" : scope;
  const int64_t pool = pool_size(name);
  if (pool > 0) {
    const int64_t need = std::max<int64_t>(1, (pool * options.share_percent + 99) / 100);
    if (memory_->count(name) >= need) memory_->forget(name);
  }
  nv_trvnt_question chosen{}, last{};
  for (int i = 0; i <= options.redraws && chosen.qnum == 0; ++i) {
    nv_trvnt_question q = service_->random_question(name);
    if (q.qnum == 0) break;  // an empty or unknown scope
    if (general) memory_->note_general_category(q.category);
    if (!AnswerKey(q.answer).usable()) continue;
    last = q;
    if (unasked(name, q)) chosen = q;
  }
  if (chosen.qnum == 0 && last.qnum != 0) {
    walk_start_ = walk_start_ * 1103515245u + 12345u;
    chosen = walk(name);
    if (chosen.qnum == 0) {
      memory_->forget(name);
      chosen = last;
    }
  }
  if (chosen.qnum != 0) {
    std::set<std::string> scopes = {name, chosen.category};
    memory_->remember(scopes, question_key(chosen));
  }
  return chosen;
}

}  // namespace trivia
