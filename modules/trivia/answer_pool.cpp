// The pool's index: fingerprints of letters and of letters less one, in
// one open-addressing table.
#include "modules/trivia/answer_pool.h"

#include <string>

#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_forms.h"

namespace trivia {

namespace {

// FNV-1a of s with the byte at skip left out (skip past the end: none).
uint32_t fingerprint(std::string_view s, size_t skip) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == skip) continue;
    h ^= static_cast<unsigned char>(s[i]);
    h *= 1099511628211ull;
  }
  h ^= h >> 29;
  return static_cast<uint32_t>(h) | 1u;  // never 0, so a slot of 0 is free
}

size_t slot_of(uint32_t fingerprint, size_t mask) { return (fingerprint * 2654435761u) & mask; }

}  // namespace

std::string pool_numbers(const AnswerForm& form) {
  std::string out;
  for (const std::string& n : form.numbers) out += n + ",";
  return out;
}

AnswerPool::Entry AnswerPool::entry(uint32_t id) const {
  const Stored& s = entries_[id];
  std::string_view all(text_);
  return Entry{all.substr(s.at, s.letters), all.substr(s.at + s.letters, s.numbers),
               all.substr(s.at + s.letters + s.numbers, s.name)};
}

template <class Visit>
void AnswerPool::probe(uint32_t fp, const Visit& visit) const {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot_of(fp, mask);; i = (i + 1) & mask) {
    const uint64_t v = slots_[i];
    if (v == 0) return;
    if (static_cast<uint32_t>(v >> 32) == fp && !visit(static_cast<uint32_t>(v) - 1)) return;
  }
}

void AnswerPool::grow() {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (uint64_t v : old) {
    if (v == 0) continue;
    size_t i = slot_of(static_cast<uint32_t>(v >> 32), mask);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = v;
  }
}

void AnswerPool::insert(uint32_t fp, uint32_t id) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  size_t i = slot_of(fp, mask);
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = uint64_t{fp} << 32 | (id + 1);
  ++used_;
}

void AnswerPool::add_form(const AnswerForm& form, std::string_view name) {
  if (form.letters.empty() || form.letters.size() > 0xffff) return;
  const std::string numbers = pool_numbers(form);
  const std::string_view letters = form.letters;
  const uint32_t whole = fingerprint(letters, letters.size());
  bool known = false;
  probe(whole, [&](uint32_t id) {
    Entry e = entry(id);
    known = e.letters == letters && e.numbers == numbers;
    return !known;
  });
  if (known) return;
  const uint32_t id = static_cast<uint32_t>(entries_.size());
  name = name.substr(0, 0xffff);
  entries_.push_back(Stored{static_cast<uint32_t>(text_.size()), static_cast<uint16_t>(letters.size()),
                            static_cast<uint16_t>(numbers.size()), static_cast<uint16_t>(name.size())});
  text_.append(letters).append(numbers).append(name);
  insert(whole, id);
  for (size_t i = 0; i < letters.size(); ++i)
    if (i == 0 || letters[i] != letters[i - 1]) insert(fingerprint(letters, i), id);
}

void AnswerPool::add_answer(std::string_view field, const AnswerAliases* aliases) {
  for (const std::string& f : accepted_forms(field)) add_form(answer_form(f, aliases), f);
}

void AnswerPool::near(std::string_view letters, const std::function<bool(const Entry&)>& visit) const {
  bool go_on = true;
  auto each = [&](uint32_t id) { return go_on = visit(entry(id)); };
  probe(fingerprint(letters, letters.size()), each);
  for (size_t i = 0; go_on && i < letters.size(); ++i)
    if (i == 0 || letters[i] != letters[i - 1]) probe(fingerprint(letters, i), each);
}

}  // namespace trivia
