// The pool's index: fingerprints of letters and of letters less one, in
// one open-addressing table.
#include "modules/trivia/answer_pool.h"

#include <algorithm>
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
  return static_cast<uint32_t>(h);
}

// A slot holds the top 8 bits of a fingerprint and the form's number plus
// one in the low 24 bits; 0 is a free slot. The home slot comes from the
// fingerprint's low bits.
constexpr uint32_t kIdBits = 24;
constexpr uint32_t kMaxForms = (1u << kIdBits) - 1;
uint32_t tag_of(uint32_t fingerprint) { return fingerprint >> kIdBits; }
size_t slot_of(uint32_t fingerprint, size_t mask) { return (fingerprint * 2654435761u) & mask; }

// Whether letters[i] starts a run of equal letters (leaving out any one of
// a run gives the same text: it is kept once).
bool run_start(std::string_view letters, size_t i) { return i == 0 || letters[i] != letters[i - 1]; }

}  // namespace

std::string pool_numbers(const AnswerForm& form) {
  std::string out;
  for (const std::string& n : form.numbers) out += n + ",";
  return out;
}

AnswerPool::Entry AnswerPool::entry(uint32_t id) const {
  const Stored& s = entries_[id];
  const char* at = text_[s.at / kTextBlock].get() + s.at % kTextBlock;
  return Entry{{at, s.letters}, {at + s.letters, s.numbers}, {at + s.letters + s.numbers, s.name}};
}

AnswerPool::Table AnswerPool::table_of(size_t size) {
  Table t;
  t.slot.reset(static_cast<uint32_t*>(std::calloc(size, sizeof(uint32_t))));
  t.size = t.slot != nullptr ? size : 0;
  return t;
}

template <class Visit>
void AnswerPool::probe(uint32_t fp, const Visit& visit) const {
  const uint32_t tag = tag_of(fp);
  // The table being emptied holds the forms not moved yet.
  const Table* tables[2] = {&slots_, &old_};
  for (const Table* table : tables) {
    if (table->size == 0) continue;
    const uint32_t from = table == &old_ ? moved_ : 0;
    const size_t mask = table->size - 1;
    for (size_t i = slot_of(fp, mask);; i = (i + 1) & mask) {
      const uint32_t v = table->slot[i];
      if (v == 0) break;
      const uint32_t id = (v & kMaxForms) - 1;
      if (v >> kIdBits == tag && id >= from && !visit(id)) return;
    }
  }
}

void AnswerPool::insert(uint32_t fp, uint32_t id) {
  const size_t mask = slots_.size - 1;
  size_t i = slot_of(fp, mask);
  while (slots_.slot[i] != 0) i = (i + 1) & mask;
  slots_.slot[i] = tag_of(fp) << kIdBits | (id + 1);
  ++used_;
}

void AnswerPool::insert_form(uint32_t id) {
  const std::string_view letters = entry(id).letters;
  insert(fingerprint(letters, letters.size()), id);
  for (size_t i = 0; i < letters.size(); ++i)
    if (run_start(letters, i)) insert(fingerprint(letters, i), id);
}

void AnswerPool::move_some(size_t forms) {
  while (forms-- > 0 && moved_ < moving_end_) insert_form(moved_++);
  if (moved_ == moving_end_) old_ = Table();
}

void AnswerPool::grow(size_t more) {
  if (slots_.size != 0 && (used_ + more) * 4 <= slots_.size * 3) return;
  move_some(moving_end_);  // a move still going on ends first
  // A slot keeps too little of a fingerprint to move it: the forms are
  // put in a table twice the size, a few at every form added, while
  // lookups read both tables.
  Table larger = table_of(slots_.size == 0 ? 1024 : slots_.size * 2);
  if (larger.size == 0) {
    full_ = true;  // no memory for more: the pool keeps what it has
    return;
  }
  old_ = std::move(slots_);
  slots_ = std::move(larger);
  used_ = 0;
  moved_ = 0;
  moving_end_ = static_cast<uint32_t>(entries_.size());
}

void AnswerPool::add_form(const AnswerForm& form, std::string_view name) {
  if (full_ || form.letters.empty() || form.letters.size() > 0xffff || entries_.size() >= kMaxForms - 1)
    return;
  const std::string numbers = pool_numbers(form);
  const std::string_view letters = form.letters;
  bool known = false;
  probe(fingerprint(letters, letters.size()), [&](uint32_t id) {
    Entry e = entry(id);
    known = e.letters == letters && e.numbers == numbers;
    return !known;
  });
  if (known) return;
  grow(letters.size() + 1);
  if (full_) return;
  const uint32_t id = static_cast<uint32_t>(entries_.size());
  const Stored stored{0, static_cast<uint16_t>(letters.size()), static_cast<uint16_t>(numbers.size()),
                      static_cast<uint16_t>(std::min<size_t>(name.size(), 0xffff))};
  const uint32_t bytes = uint32_t{stored.letters} + stored.numbers + stored.name;
  if (text_.empty() || text_used_ + bytes > kTextBlock) {
    if (text_.size() == kTextBlocks) {
      full_ = true;
      return;
    }
    text_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
    text_used_ = 0;
  }
  char* to = text_.back().get() + text_used_;
  to = std::copy_n(letters.data(), stored.letters, to);
  to = std::copy_n(numbers.data(), stored.numbers, to);
  std::copy_n(name.data(), stored.name, to);
  entries_.push_back(stored);
  entries_.back().at = static_cast<uint32_t>((text_.size() - 1) * kTextBlock + text_used_);
  text_used_ += bytes;
  insert_form(id);
  // Four forms moved for each one added: the move ends long before the
  // new table is three quarters full.
  move_some(4);
}

void AnswerPool::add_answer(std::string_view field, const AnswerAliases* aliases) {
  for (const std::string& f : accepted_forms(field)) add_form(answer_form(f, aliases), f);
}

void AnswerPool::near(std::string_view letters, const std::function<bool(const Entry&)>& visit) const {
  bool go_on = true;
  auto each = [&](uint32_t id) { return go_on = visit(entry(id)); };
  probe(fingerprint(letters, letters.size()), each);
  for (size_t i = 0; go_on && i < letters.size(); ++i)
    if (run_start(letters, i)) probe(fingerprint(letters, i), each);
}

}  // namespace trivia
