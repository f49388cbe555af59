// The trivia game's check of a typed answer, lenient the way people type.
//
// Both the typed and the right answer (code page 437 bytes) are brought
// into one comparison form:
//   - letters fold to small ASCII letters: A to Z, the code page's accented
//     capitals (Ä, É, Ñ ...) and small letters (é = e, ü = u, ñ = n, æ =
//     ae, ß = ss); other letters of the code page (Greek) stay as they are;
//   - everything that is not a letter or a digit (punctuation, blanks, the
//     stored blank byte 255, box drawing) separates words and is dropped;
//   - one leading article ("the", "a", "an") is dropped, unless nothing (or
//     only another article) would be left: "The The" stays "the the";
//   - numbers written as words from zero to one hundred become digits, and
//     ordinals become digits with their suffix ("eleven" = 11, "eleventh" =
//     "11th", "twenty-first" = "21st").
// A typed answer is right when its numbers equal the right answer's numbers
// exactly and its letters differ from the right answer's letters by at most
// allowed_edits(length of the right answer's letters) edits (an insertion,
// deletion, substitution, or swap of two neighbours). A right answer that
// holds "?" (a character an import could not convert) or that has neither
// letters nor digits accepts nothing; an empty typed answer is never right.
#ifndef NV_MODULES_TRIVIA_ANSWER_CHECK_H_
#define NV_MODULES_TRIVIA_ANSWER_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trivia {

// The comparison form of one answer.
struct AnswerForm {
  std::string letters;               // every letter, folded, in order
  std::vector<std::string> numbers;  // every run of digits, in order
  bool empty() const { return letters.empty() && numbers.empty(); }
};

AnswerForm answer_form(std::string_view answer);

// The edits a typo may make in an answer whose letters are length long:
// none up to 4, one up to 8, two beyond.
int allowed_edits(size_t length);

// The right answer of a question, prepared once for many typed answers.
class AnswerKey {
 public:
  AnswerKey() = default;
  explicit AnswerKey(std::string_view right);

  // False when the answer accepts nothing (see above).
  bool usable() const { return usable_; }
  bool accepts(std::string_view typed) const;

 private:
  AnswerForm form_;
  int edits_ = 0;
  bool usable_ = false;
};

// AnswerKey(right).accepts(typed).
bool answer_matches(std::string_view typed, std::string_view right);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ANSWER_CHECK_H_
