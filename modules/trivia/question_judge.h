// How the room judges one question: what kind it is, what wins, which
// lines are guesses, and what its clues show.
//
// Three kinds of question:
//   - open: any accepted form wins (answer_check.h); clues show letters of
//     the shown answer, never more than half of the letters (or digits) of
//     any word, the first letter of each word first;
//   - true or false: the shown answer is TRUE, FALSE, YES or NO; "true",
//     "yes", "t", "y" and "false", "no", "f", "n" are the guesses; the clue
//     shows no letters, only "TRUE or FALSE" (or "YES or NO");
//   - choices: the text lists its choices after "Choices: ", separated by
//     ", ", and the answer is one of them; a choice's letter ("b", "b)",
//     "b.") or its text is a guess; the clue shows the choices with their
//     letters in place of a mask ("A Paris, B Rome, C Oslo").
// On a true-or-false or choices question each player has one guess: take()
// tells the room when a guess was the player's second.
#ifndef NV_MODULES_TRIVIA_QUESTION_JUDGE_H_
#define NV_MODULES_TRIVIA_QUESTION_JUDGE_H_

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"

namespace trivia {

class QuestionJudge {
 public:
  enum class Kind { kOpen, kTrueFalse, kChoices };
  enum class Outcome {
    kWins,        // the line wins the question
    kWrongGuess,  // a guess, wrong: the player's one guess is spent
    kSpent,       // a guess after the player's one guess
    kNoGuess,     // chat, or a wrong answer on an open question
  };

  QuestionJudge() = default;
  // text: the question's text; answer: the stored answer field. aliases
  // and pool may be null and must outlive the judge.
  QuestionJudge(std::string_view text, std::string_view answer, const AnswerAliases* aliases,
                const AnswerPool* pool);

  Kind kind() const { return kind_; }
  bool usable() const { return key_.usable(); }
  // The answer as the room shows it (its first form).
  const std::string& shown() const { return key_.shown(); }
  // True when the line would win, whoever typed it.
  bool wins(std::string_view line) const;
  // What wins() found, and why (answer_check.h): on an open question the
  // answer check's verdict; on the others, the form shown and whether the
  // line names it.
  Verdict verdict(std::string_view line) const;
  // Judges a line of a player (any number naming the player).
  Outcome take(int player, std::string_view line);
  // The clue after clues of max_clues clues.
  std::string clue(int clues, int max_clues) const;

 private:
  bool one_guess() const { return kind_ != Kind::kOpen; }
  bool is_guess(std::string_view line) const;
  // The choice a line names (its letter or its text), or -1.
  int choice_of(std::string_view line) const;

  Kind kind_ = Kind::kOpen;
  AnswerKey key_;
  bool truth_ = false;  // true or false: the right guess
  std::vector<std::string> choices_;
  int right_choice_ = -1;
  std::unique_ptr<AnswerPool> choice_pool_;  // the choices, so that one never takes another
  std::vector<AnswerKey> choice_keys_;
  std::vector<size_t> reveal_;  // positions of the shown answer, in the order clues open them
  std::set<int> guessed_;
};

// The points of a question after clues, each taking percent of base away:
// never less than a quarter of base, nor less than 1.
int clue_points(int base, int percent, int clues);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_QUESTION_JUDGE_H_
