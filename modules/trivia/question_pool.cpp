// The room's view of the question pool, read in steps through the exports.
#include "modules/trivia/question_pool.h"

namespace trivia {

int64_t question_key(const nv_trvnt_question& q) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* text, size_t size) {
    for (size_t i = 0; i < size && text[i] != 0; ++i) {
      h ^= static_cast<unsigned char>(text[i]);
      h *= 1099511628211ull;
    }
    h ^= 0xff;
    h *= 1099511628211ull;
  };
  mix(q.category, sizeof q.category);
  mix(q.text, sizeof q.text);
  mix(q.answer, sizeof q.answer);
  return static_cast<int64_t>(h);
}

bool QuestionPool::step(int budget) {
  if (!reading_) {
    const bool last_there = total_ == 0 || service_->question(total_).qnum == total_;
    if (known_ && last_there && service_->question(total_ + 1).qnum == 0) return true;
    reading_ = true;
    next_ = 1;
    partial_.clear();
  }
  for (int i = 0; i < budget; ++i) {
    nv_trvnt_question q = service_->question(next_);
    if (q.qnum == 0) {
      if (!service_->available()) return known_;  // closed meanwhile: read again later
      reading_ = false;
      known_ = true;
      total_ = next_ - 1;
      pool_.swap(partial_);
      partial_.clear();
      return true;
    }
    partial_[q.category].push_back({q.qnum, question_key(q)});
    ++next_;
  }
  return known_;
}

int64_t QuestionPool::size(const std::string& category) const {
  if (!known_) return -1;
  auto it = pool_.find(category);
  return it == pool_.end() ? 0 : static_cast<int64_t>(it->second.size());
}

const std::vector<QuestionPool::Entry>& QuestionPool::entries(const std::string& category) const {
  static const std::vector<Entry> none;
  auto it = pool_.find(category);
  return it == pool_.end() ? none : it->second;
}

}  // namespace trivia
