// Kinds of question, guesses and fair clues.
#include "modules/trivia/question_judge.h"

#include <algorithm>

#include "modules/trivia/cp437_letters.h"

namespace trivia {

namespace {

// Sorts a question into one of three kinds when the judge is built, and that kind then decides how
// lines are matched, how often a player may guess and what a clue looks like. The constructor
// tries true or false first, then listed choices, and otherwise prepares the order in which
// letters open. After that only take() changes state, by recording who has guessed; wins(),
// verdict() and clue() can be called at any time without spending a guess.
std::string folded(std::string_view s) {
  std::string out;
  for (unsigned char c : s)
    if (const char* f = cp437_fold(c)) out += f;
  return out;
}

// 1 for a word that says true, 0 for one that says false, -1 otherwise.
int truth_of(std::string_view line) {
  const std::string w = folded(line);
  if (w == "true" || w == "t" || w == "yes" || w == "y") return 1;
  if (w == "false" || w == "f" || w == "no" || w == "n") return 0;
  return -1;
}

// Takes the list after the last "Choices: " in the text, so an earlier mention in the question
// does no harm. "Paris, Rome, Oslo." gives three choices: the final period is stripped and empty
// entries are skipped.
std::vector<std::string> listed_choices(std::string_view text) {
  std::vector<std::string> out;
  const size_t at = text.rfind("Choices: ");
  if (at == std::string_view::npos) return out;
  std::string_view list = text.substr(at + 9);
  while (!list.empty() && (list.back() == ' ' || list.back() == '.')) list.remove_suffix(1);
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(", ", pos);
    if (comma == std::string_view::npos) comma = list.size();
    if (comma > pos) out.emplace_back(list.substr(pos, comma - pos));
    // After the last entry this lands past the end of the list, which ends the loop.
    pos = comma + 2;
  }
  return out;
}

}  // namespace

// The cut is capped at 75 percent and its points are rounded down. With base 10 and 25 percent,
// two clues leave 5 points; four clues take 7 and leave 3.
int clue_points(int base, int percent, int clues) {
  const int cut = std::min(75, std::max(0, percent) * std::max(0, clues));
  return std::max(1, base - base * cut / 100);
}

QuestionJudge::QuestionJudge(std::string_view text, std::string_view answer, const AnswerAliases* aliases,
                             const AnswerPool* pool)
    : key_(answer, aliases, pool) {
  const std::string shown_answer = key_.shown();
  const std::string shown_folded = folded(shown_answer);
  if (shown_folded == "true" || shown_folded == "false" || shown_folded == "yes" || shown_folded == "no") {
    kind_ = Kind::kTrueFalse;
    truth_ = shown_folded == "true" || shown_folded == "yes";
    return;
  }
  std::vector<std::string> choices = listed_choices(text);
  // One choice is no choice, and beyond 26 the letters A to Z run out.
  if (choices.size() >= 2 && choices.size() <= 26) {
    auto pool_of_choices = std::make_unique<AnswerPool>();
    for (const std::string& c : choices) pool_of_choices->add_answer(c, aliases);
    int right = -1;
    // Takes the first choice that matches the stored answer as the same; when none does, the
    // question is treated as open.
    for (size_t i = 0; i < choices.size(); ++i)
      if (right < 0 && AnswerKey(choices[i], aliases).judge(shown_answer).reason == Verdict::kSame)
        right = static_cast<int>(i);
    if (right >= 0) {
      kind_ = Kind::kChoices;
      choices_ = std::move(choices);
      right_choice_ = right;
      choice_pool_ = std::move(pool_of_choices);
      // The keys get the address of the finished pool, which choice_pool_ must keep alive as long
      // as they are used.
      for (const std::string& c : choices_) choice_keys_.emplace_back(c, aliases, choice_pool_.get());
      return;
    }
  }
  // Open: clues open the first letter of each word first, then the others
  // spread over the answer, at most half of each word's letters.
  const std::string& a = shown_answer;
  // For "New York", word_length becomes 3 and 4, and word_of maps each letter to word 0 or 1.
  // Entries for other characters stay 0 and are not used.
  std::vector<size_t> word_of(a.size(), 0);
  std::vector<size_t> word_length;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!cp437_letter_or_digit(static_cast<unsigned char>(a[i]))) continue;
    if (i == 0 || !cp437_letter_or_digit(static_cast<unsigned char>(a[i - 1]))) word_length.push_back(0);
    word_of[i] = word_length.size() - 1;
    word_length.back()++;
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < a.size(); ++i)
    if (cp437_letter_or_digit(static_cast<unsigned char>(a[i]))) order.push_back(i);
  auto word_start = [&](size_t i) {
    return i == 0 || !cp437_letter_or_digit(static_cast<unsigned char>(a[i - 1]));
  };
  // The order depends on positions alone, so a later clue keeps the letters of an earlier one
  // open. The multiplication scatters neighbouring positions; equal keys keep their order in the
  // answer.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    if (word_start(x) != word_start(y)) return word_start(x);
    return (x * 37) % 101 < (y * 37) % 101;
  });
  std::vector<size_t> opened(word_length.size(), 0);
  for (size_t i : order) {
    const size_t w = word_of[i];
    // Checks the count after opening one more letter. A word of 4 opens 2, a word of 3 opens 1,
    // and a word of one letter opens none. "New York" ends up with N, Y and r, in that order.
    if (opened[w] * 2 + 2 > word_length[w]) continue;  // at most half of the word
    opened[w]++;
    reveal_.push_back(i);
  }
}

int QuestionJudge::choice_of(std::string_view line) const {
  std::string_view l = line;
  while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
  while (!l.empty() && (l.back() == ' ' || l.back() == ')' || l.back() == '.')) l.remove_suffix(1);
  if (l.size() == 1) {
    // Setting this bit turns a capital into its small letter, so "B" and "b" both give index 1. A
    // letter beyond the choices goes on to the text match.
    const char c = static_cast<char>(l[0] | 0x20);
    if (c >= 'a' && c < 'a' + static_cast<int>(choices_.size())) return c - 'a';
  }
  int found = -1;
  for (size_t i = 0; i < choice_keys_.size(); ++i) {
    if (!choice_keys_[i].accepts(line)) continue;
    // An ambiguous line counts as chat, so it does not cost the player a guess.
    if (found >= 0) return -1;  // two choices: no choice
    found = static_cast<int>(i);
  }
  return found;
}

bool QuestionJudge::is_guess(std::string_view line) const {
  switch (kind_) {
    case Kind::kTrueFalse: return truth_of(line) >= 0;
    case Kind::kChoices: return choice_of(line) >= 0;
    default: return false;
  }
}

// An unrecognised line gives -1 from truth_of() or choice_of(), which never equals the right
// value, since right_choice_ is at least 0 for a choices question.
bool QuestionJudge::wins(std::string_view line) const {
  switch (kind_) {
    case Kind::kTrueFalse: return truth_of(line) == (truth_ ? 1 : 0);
    case Kind::kChoices: return choice_of(line) == right_choice_;
    default: return key_.accepts(line);
  }
}

Verdict QuestionJudge::verdict(std::string_view line) const {
  if (kind_ == Kind::kOpen) return key_.judge(line);
  Verdict v;
  v.form = shown();
  v.taken = wins(line);
  v.reason = v.taken ? Verdict::kSame : Verdict::kFar;
  return v;
}

// The order of the checks matters. Chat returns before the player is recorded, so it spends
// nothing, and the record is checked before the line is judged, so a second guess cannot win even
// when right. Open questions skip the record and allow any number of tries.
QuestionJudge::Outcome QuestionJudge::take(int player, std::string_view line) {
  if (!one_guess()) return wins(line) ? Outcome::kWins : Outcome::kNoGuess;
  if (!is_guess(line)) return Outcome::kNoGuess;
  if (!guessed_.insert(player).second) return Outcome::kSpent;
  return wins(line) ? Outcome::kWins : Outcome::kWrongGuess;
}

std::string QuestionJudge::clue(int clues, int max_clues) const {
  if (kind_ == Kind::kTrueFalse) {
    const bool yes_no = folded(shown()) == "yes" || folded(shown()) == "no";
    return yes_no ? "YES or NO" : "TRUE or FALSE";
  }
  if (kind_ == Kind::kChoices) {
    std::string out;
    for (size_t i = 0; i < choices_.size(); ++i)
      out += (i ? ", " : "") + std::string(1, static_cast<char>('A' + i)) + " " + choices_[i];
    return out;
  }
  const std::string& a = shown();
  size_t open_count = 0;
  if (clues > 0 && max_clues > 0)
    open_count = std::min(reveal_.size(), (reveal_.size() * static_cast<size_t>(std::min(clues, max_clues)) +
                                           static_cast<size_t>(max_clues) - 1) /
                                              static_cast<size_t>(max_clues));
  std::vector<bool> open(a.size(), false);
  for (size_t i = 0; i < open_count; ++i) open[reveal_[i]] = true;
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(a[i]);
    if (!out.empty()) out += ' ';
    // Spaces and punctuation are shown from the start. Code 255 is the no-break space of code page
    // 437 and is written as a plain space.
    if (!cp437_letter_or_digit(c) || open[i]) out += c == 255 ? ' ' : static_cast<char>(c);
    else out += '_';
  }
  return out;
}

}  // namespace trivia
