// The trivia game's check of a typed answer, judged the way a good
// quizmaster judges: the forms people type are taken, near misses that are
// really another answer are refused.
//
// Both the typed and the stored answer (code page 437 bytes) are brought
// into one comparison form, a list of words:
//   - letters fold to small ASCII letters (cp437_letters.h); everything that
//     is not a letter or a digit separates words; "&" is the word "and", "%"
//     the word "percent"; initials written with points are one word
//     ("U.S.A." = "usa", "J.R.R." = "jrr");
//   - numbers are values: thousands separators, a sign and decimals count
//     ("1,000" = "1000" = "one thousand", "-40" is not "40", "2.50" = "2.5",
//     "2.5 million" = "2500000"); number words ("twenty nine", "three
//     hundred and sixty five") and ordinals ("thirteenth", "13th") are their
//     values; a roman numeral after another word is its value ("Henry VIII"
//     = "Henry 8", "World War II" = "World War 2"); a "the" between a word
//     and a number goes ("Henry the Eighth" = "Henry 8");
//   - common abbreviations are their words ("Mt" = "mount", "St" = "saint",
//     "Dr" = "doctor", "Jr" = "junior" ...), and names of the alias list
//     (answer_aliases.h) are the name they stand for;
//   - one leading article ("the", "a", "an") is dropped, unless nothing (or
//     only another article) would be left: "The The" stays "the the".
// A typed answer is taken when its comparison form is that of one accepted
// form (answer_forms.h), word breaks aside ("MrSpock" = "Mr. Spock"). Else
// it may be a typo of a form: the same numbers, the same words that flip a
// meaning (north/south, upper/lower, left/right ...), and letters at most
// allowed_edits(letters of the form) edits away (an insertion, deletion,
// substitution or swap of two neighbours). A typo is refused when the
// typed text is another answer of the pool (answer_pool.h), or is as close
// to one as to the form. An answer that holds "?" (a character an import
// could not convert) or has neither letters nor digits accepts nothing; an
// empty typed answer is never right.
#ifndef NV_MODULES_TRIVIA_ANSWER_CHECK_H_
#define NV_MODULES_TRIVIA_ANSWER_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trivia {

class AnswerAliases;
class AnswerPool;

// The comparison words of a text: words in small letters, numbers as "#"
// and their value ("#1000", "#-40", "#2.5"). *placeholder (when given) is
// set when the text holds "?".
// abbreviated keeps abbreviations as they are written.
std::vector<std::string> comparison_words(std::string_view text, const AnswerAliases* aliases,
                                          bool* placeholder = nullptr, bool abbreviated = false);

// The comparison form of one answer.
struct AnswerForm {
  std::string letters;               // every letter, folded, in order
  std::vector<std::string> numbers;  // every number's value, in order
  std::string flips;                 // the words that flip a meaning, sorted, "\n" after each
  bool empty() const { return letters.empty() && numbers.empty(); }
  // letters and numbers in one text, for lookups.
  std::string key() const;
};

AnswerForm answer_form(std::string_view answer, const AnswerAliases* aliases = nullptr,
                       bool abbreviated = false);

// The edits a typo may make in an answer whose letters are length long:
// none up to 4, one up to 8, two beyond.
int allowed_edits(size_t length);

// Optimal string alignment distance of a and b, or limit + 1 when it is
// larger than limit.
int edit_distance(std::string_view a, std::string_view b, int limit);

// What the check found, and why.
struct Verdict {
  enum Reason {
    kSame,           // taken: an accepted form
    kTypo,           // taken: a slip in an accepted form
    kNothing,        // refused: nothing typed, or the answer accepts nothing
    kNumber,         // refused: a number differs
    kFlip,           // refused: a word that flips the meaning differs
    kOtherAnswer,    // refused: another answer of the pool
    kCloserToOther,  // refused: at least as close to another answer
    kFar,            // refused: too far from every accepted form
  };
  bool taken = false;
  Reason reason = kNothing;
  std::string form;   // the accepted form it came nearest (code page 437)
  std::string other;  // for kOtherAnswer and kCloserToOther: that answer
  // "an accepted form", "a typo of Paris", "another answer: Austria" ...
  std::string explain() const;
};

// The answer of a question, prepared once for many typed answers.
class AnswerKey {
 public:
  AnswerKey() = default;
  // field: the stored answer with its accepted forms. aliases and pool may
  // be null (no aliases; no other answers); both must outlive the key.
  explicit AnswerKey(std::string_view field, const AnswerAliases* aliases = nullptr,
                     const AnswerPool* pool = nullptr);

  // False when the answer accepts nothing (see above).
  bool usable() const { return !forms_.empty(); }
  bool accepts(std::string_view typed) const { return judge(typed).taken; }
  Verdict judge(std::string_view typed) const;
  // The form shown to callers.
  const std::string& shown() const { return shown_; }

 private:
  struct Form {
    std::string text;
    AnswerForm form;
    int edits;
  };
  std::vector<Form> forms_;
  std::string shown_;
  const AnswerAliases* aliases_ = nullptr;
  const AnswerPool* pool_ = nullptr;
};

// AnswerKey(right).accepts(typed).
bool answer_matches(std::string_view typed, std::string_view right);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ANSWER_CHECK_H_
