// The other answers a typo must not cross into: every accepted form of the
// question pool and the names of the shipped lists (name_lists.h), in their
// comparison form (answer_check.h).
//
// The pool is an index of forms by their letters: each form is kept under
// its letters and under its letters with one letter left out, so that every
// form within one edit of a typed answer (and many within two) is found
// with one lookup per letter of the typed answer, whatever the size of the
// pool. Forms with the same letters and numbers are kept once; the pool
// keeps at most 16,777,214 forms, and none once the memory for a larger
// index cannot be had (the rest are not kept). Each letter of a
// form costs 4 bytes of index, at most 3/4 full; when it fills, a table of
// twice the size takes the forms over a few at a time, and the forms' texts
// are kept in blocks of their own, so that no addition takes long (none
// copies what was kept).
#ifndef NV_MODULES_TRIVIA_ANSWER_POOL_H_
#define NV_MODULES_TRIVIA_ANSWER_POOL_H_

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trivia {

class AnswerAliases;
struct AnswerForm;

class AnswerPool {
 public:
  struct Entry {
    std::string_view letters;
    std::string_view numbers;  // the numbers' values, "," after each
    std::string_view name;     // the form as written (code page 437)
  };

  // Adds every accepted form of a stored answer field (answer_forms.h).
  void add_answer(std::string_view field, const AnswerAliases* aliases);
  // Adds one form under a name; forms without letters are not kept (a
  // number has no typos to cross).
  void add_form(const AnswerForm& form, std::string_view name);
  size_t size() const { return entries_.size(); }

  // Calls visit with every kept form whose letters are letters, or one
  // edit from them, or one letter left out of both; visit returns false to
  // stop.
  void near(std::string_view letters, const std::function<bool(const Entry&)>& visit) const;

 private:
  struct Stored {
    uint32_t at;  // block * kTextBlock + offset in it: letters, numbers, name
    uint16_t letters, numbers, name;
  };
  // The texts' blocks: a form's texts (at most 3 * 0xffff bytes) are never
  // across two.
  static constexpr uint32_t kTextBlock = 1u << 20;
  static constexpr size_t kTextBlocks = (size_t{1} << 32) / kTextBlock;  // what `at` reaches
  Entry entry(uint32_t id) const;
  void insert(uint32_t fingerprint, uint32_t id);
  // Puts a kept form's fingerprints in the index.
  void insert_form(uint32_t id);
  template <class Visit>
  void probe(uint32_t fingerprint, const Visit& visit) const;
  // Makes room for more fingerprints: a table twice the size when this
  // one would be more than three quarters full.
  void grow(size_t more);
  // Moves up to forms of the forms still in old_ into slots_.
  void move_some(size_t forms);

  std::vector<std::unique_ptr<char[]>> text_;
  uint32_t text_used_ = 0;  // bytes of the last block taken
  std::deque<Stored> entries_;
  // A table of slots, each a fingerprint's top 8 bits << 24 | id + 1, 0
  // for a free one. Its memory comes zeroed from the system (calloc), so
  // that a large table costs nothing until it is filled.
  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  struct Table {
    std::unique_ptr<uint32_t[], Free> slot;
    size_t size = 0;
  };
  static Table table_of(size_t size);
  Table slots_;
  size_t used_ = 0;  // slots of slots_ taken
  // The smaller table while its forms move: forms moved_ to moving_end_ - 1
  // are found there only.
  Table old_;
  uint32_t moved_ = 0, moving_end_ = 0;
  bool full_ = false;  // a larger table could not be had: no more forms are kept
};

// The numbers of a form as the pool keeps them.
std::string pool_numbers(const AnswerForm& form);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ANSWER_POOL_H_
