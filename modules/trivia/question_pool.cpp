// The room's view of the question pool, read in steps through the exports.
#include "modules/trivia/question_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace trivia {

uint8_t QuestionPool::intern(const char* category) {
  const std::string name(category, strnlen(category, sizeof nv_trvnt_question{}.category));
  auto it = ids_of_.find(name);
  if (it != ids_of_.end()) return it->second;
  if (names_.size() > 255) return 0;  // more names than the list can hold: not counted
  names_.push_back(name);
  sizes_.push_back(0);
  const uint8_t id = static_cast<uint8_t>(names_.size() - 1);
  ids_of_.emplace(name, id);
  return id;
}

void QuestionPool::touch(int32_t qnum) { dirty_.insert((qnum - 1) / kKeptChunk); }

void QuestionPool::restore(std::vector<uint8_t> ids, const std::vector<std::string>& names, bool known) {
  ids_of_.clear();
  names_ = {""};
  for (size_t i = 1; i < names.size() && i < 256; ++i) {
    names_.push_back(names[i]);
    ids_of_.emplace(names[i], static_cast<uint8_t>(i));
  }
  sizes_.assign(names_.size(), 0);
  pieces_.clear();
  for (size_t from = 0; from < ids.size(); from += kKeptChunk) {
    pieces_.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(from),
                         ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + kKeptChunk)));
    pieces_.back().reserve(kKeptChunk);
    for (uint8_t& id : pieces_.back()) {
      if (id >= names_.size()) id = 0;
      sizes_[id]++;
    }
  }
  total_ = static_cast<int32_t>(ids.size());
  known_ = known;
  behind_ = true;
  check_ = total_ > 0;
  dirty_.clear();
}

void QuestionPool::append(uint8_t id) {
  if (total_ % kKeptChunk == 0) {
    pieces_.emplace_back();
    pieces_.back().reserve(kKeptChunk);
  }
  pieces_.back().push_back(id);
  sizes_[id]++;
  ++total_;
}

void QuestionPool::drop_last() {
  sizes_[pieces_.back().back()]--;
  pieces_.back().pop_back();
  if (pieces_.back().empty()) pieces_.pop_back();
  --total_;
}

bool QuestionPool::matches_sample() {
  constexpr int32_t kSamples = 32;
  for (int32_t i = 0; i <= kSamples; ++i) {
    const int32_t qnum = std::max<int32_t>(1, static_cast<int32_t>(int64_t{total()} * i / kSamples));
    nv_trvnt_question q = service_->question(qnum);
    if (q.qnum == 0 || intern(q.category) != id_at(qnum)) return false;
  }
  return true;
}

uint8_t QuestionPool::id_of(const std::string& category) const {
  auto it = ids_of_.find(category);
  return it == ids_of_.end() ? 0 : it->second;
}

void QuestionPool::set(int32_t qnum, uint8_t id) {
  uint8_t& held = at(qnum);
  if (held != id) touch(qnum);
  sizes_[held]--;
  held = id;
  sizes_[held]++;
}

void QuestionPool::read(int budget, std::chrono::steady_clock::time_point until) {
  if (!service_->available()) return;  // closed: read on when it opens again
  if (check_) {
    // A pool kept from an earlier run stands when a sample of it agrees
    // with the database; else it is read afresh.
    check_ = false;
    if (!matches_sample()) restore({}, {}, false);
  }
  // Numbers that went away, from the end: the new last one is found by
  // halving (the numbers have no gaps).
  if (budget > 0 && total_ > 0) {
    --budget;
    if (service_->question(total()).qnum == 0) {
      int32_t there = 0, gone = total();  // question there is, question gone is not
      while (gone - there > 1) {
        const int32_t mid = there + (gone - there) / 2;
        (service_->question(mid).qnum != 0 ? there : gone) = mid;
      }
      if (!service_->available()) return;  // closed meanwhile: nothing is gone
      while (total() > there) {
        touch(total());
        drop_last();
      }
    }
  }
  // Questions after the last one read.
  behind_ = true;
  int fresh = 0;  // questions read on in this slice
  while (budget > 0) {
    --budget;
    nv_trvnt_question q = service_->question(total() + 1);
    if (q.qnum == 0) {
      known_ = service_->available();
      behind_ = !known_;
      break;
    }
    append(0);
    touch(total());
    set(total(), intern(q.category));
    if (++fresh >= kSliceLeast && std::chrono::steady_clock::now() >= until) return;
  }
  if (behind_) return;
  // The sweep over the numbers read.
  for (int i = 0; i < kSweep && budget > 0 && total_ > 0; ++i, --budget) {
    sweep_ = sweep_ >= total() ? 1 : sweep_ + 1;
    nv_trvnt_question q = service_->question(sweep_);
    if (q.qnum != 0) set(sweep_, intern(q.category));
  }
}

bool QuestionPool::step(int budget) {
  read(budget, std::chrono::steady_clock::time_point::max());
  return known_;
}

bool QuestionPool::slice(int batch, std::chrono::microseconds most) {
  read(batch, std::chrono::steady_clock::now() + most);
  return behind_ && service_->available();
}

int64_t QuestionPool::size(const std::string& category) const {
  if (!known_) return -1;
  const uint8_t id = id_of(category);
  return id == 0 ? 0 : sizes_[id];
}

}  // namespace trivia
