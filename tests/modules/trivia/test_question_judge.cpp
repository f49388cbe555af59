// The kinds of question, one guess each, and clues that never give the
// answer away.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "formats/quiz_source.h"
#include "modules/trivia/answer_forms.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/name_lists.h"
#include "modules/trivia/question_judge.h"

namespace {

using trivia::QuestionJudge;
using Outcome = QuestionJudge::Outcome;

// The shown letters of a clue, typed with its gaps dropped: "B _ _ e   w _ _ _ e" is "Be we".
std::string typed_from_clue(const std::string& clue) {
  std::string out;
  // A clue sets one blank between cells, so even indexes hold the cells and odd ones the
  // separators. In the example, index 8 is itself a blank cell, the gap between the two words; it
  // is kept, and the typed text still has two words.
  for (size_t i = 0; i < clue.size(); i += 2) {
    if (clue[i] != '_') out += clue[i];
  }
  return out;
}

TEST(QuestionJudge, TrueOrFalseShowsNoLettersAndGivesOneGuess) {
  for (const char* answer : {"TRUE", "FALSE"}) {
    QuestionJudge j("True or false: the Moon has no air.", answer, nullptr, nullptr);
    EXPECT_EQ(j.kind(), QuestionJudge::Kind::kTrueFalse);
    // Every clue count gives the same text, since opening even one letter of TRUE or FALSE would
    // settle the question.
    for (int clues = 0; clues <= 3; ++clues) EXPECT_EQ(j.clue(clues, 3), "TRUE or FALSE");
  }
  // One judge serves all the takes below and remembers a spent guess per player number. Player 1
  // using up the guess does not touch players 2 and 3, and the win of player 2 does not close the
  // question for player 3.
  QuestionJudge j("True or false: the Moon has no air.", "TRUE", nullptr, nullptr);
  EXPECT_EQ(j.take(1, "nice one"), Outcome::kNoGuess);  // chat
  EXPECT_EQ(j.take(1, "f"), Outcome::kWrongGuess);
  EXPECT_EQ(j.take(1, "true"), Outcome::kSpent);  // both answers typed: the second counts for nothing
  EXPECT_EQ(j.take(2, "Yes"), Outcome::kWins);
  EXPECT_EQ(j.take(3, "T"), Outcome::kWins);
  // The pair of words follows the answer: "No" gives YES or NO, where "TRUE" above gave TRUE or
  // FALSE.
  QuestionJudge no("Is a tomato a vegetable?", "No", nullptr, nullptr);
  EXPECT_EQ(no.clue(1, 3), "YES or NO");
  EXPECT_EQ(no.take(1, "n"), Outcome::kWins);
}

TEST(QuestionJudge, ChoicesShowNoMaskAndTakeTheLetterOrTheText) {
  // The choices are read out of the question's own text and lettered in the order listed, so
  // Jupiter, the second, is B.
  QuestionJudge j("Which planet is largest? Choices: Saturn, Jupiter, Neptune, Mars", "Jupiter", nullptr,
                  nullptr);
  ASSERT_EQ(j.kind(), QuestionJudge::Kind::kChoices);
  EXPECT_EQ(j.clue(0, 3), "A Saturn, B Jupiter, C Neptune, D Mars");
  EXPECT_EQ(j.clue(3, 3), "A Saturn, B Jupiter, C Neptune, D Mars");
  EXPECT_EQ(j.take(1, "b)"), Outcome::kWins);
  // A choice typed as text is matched with some tolerance: one missing letter still wins.
  EXPECT_EQ(j.take(2, "jupitr"), Outcome::kWins);
  EXPECT_EQ(j.take(3, "Saturn"), Outcome::kWrongGuess);
  EXPECT_EQ(j.take(3, "B"), Outcome::kSpent);
  EXPECT_EQ(j.take(4, "e"), Outcome::kNoGuess);  // no fifth choice
  EXPECT_EQ(j.take(4, "it is big"), Outcome::kNoGuess);
  // An answer that is none of the listed choices: an open question.
  QuestionJudge open("Choices: red, blue", "Green", nullptr, nullptr);
  EXPECT_EQ(open.kind(), QuestionJudge::Kind::kOpen);
}

TEST(QuestionJudge, CluesShowAtMostHalfOfEveryWord) {
  // The samples cover a byte outside ASCII, two words, a single letter, digits and an answer of
  // several forms. The escape \xa1 ends before the k because k is no hex digit, so Reykjavik is
  // nine bytes here.
  for (const char* answer : {"Reykjav\xa1k", "Ulaanbaatar", "Blue whale", "Ox", "A", "1440", "Tutankhamun",
                             "Abraham Lincoln|Lincoln", "Antidisestablishmentarianism"}) {
    QuestionJudge j("?", answer, nullptr, nullptr);
    EXPECT_EQ(j.clue(0, 3).find_first_not_of("_ "), std::string::npos) << answer;
    const std::string last = j.clue(3, 3);
    // A count above the maximum shows no more than the last clue does.
    EXPECT_EQ(j.clue(9, 3), last) << answer;
    // Each word: its first letter, and half of its letters at the most.
    const std::string shown = trivia::shown_answer(answer);
    size_t word_start = 0;
    // The loop goes one step past the end so that the last word, which no blank follows, is closed
    // and checked too.
    for (size_t i = 0; i <= shown.size(); ++i) {
      if (i < shown.size() && shown[i] != ' ') continue;
      size_t letters = i - word_start, open = 0;
      for (size_t k = word_start; k < i; ++k) open += last[2 * k] != '_';
      // The division rounds down: nine letters open four, "Ox" opens one and "A" none. The check
      // is for equality, so a clue that shows too little fails as well.
      EXPECT_EQ(open, letters / 2) << answer << ": " << last;
      // A word of one letter stays hidden, as half of one rounds to zero, so its first letter
      // cannot be asked for.
      if (letters >= 2) {
        EXPECT_NE(last[2 * word_start], '_') << answer << ": " << last;
      }
      word_start = i + 1;
    }
    EXPECT_FALSE(j.wins(typed_from_clue(last))) << answer;
  }
  QuestionJudge one("?", "Reykjav\xa1k", nullptr, nullptr);
  // The first of three clues opens two of the nine letters; the last one opens four.
  EXPECT_EQ(one.clue(1, 3), "R _ _ k _ _ _ _ _");
}

TEST(QuestionJudge, PointsAfterTheLastClueStayWorthPlayingFor) {
  EXPECT_EQ(trivia::clue_points(10, 20, 0), 10);
  // Each clue takes its percentage of the full points, not of what is left: 10 less three times 2
  // is 4.
  EXPECT_EQ(trivia::clue_points(10, 20, 3), 4);
  // Two clues at 50% would leave nothing, so the floor of a quarter holds: 10 of 40.
  EXPECT_EQ(trivia::clue_points(40, 50, 2), 10);
  EXPECT_EQ(trivia::clue_points(40, 90, 9), 10);
  EXPECT_EQ(trivia::clue_points(1, 90, 3), 1);
}

// Typing the last clue's letters, gaps dropped, wins few questions of the
// demo pool (data/questions.csv).
TEST(QuestionJudge, TheLastClueTypedWinsFewOfTheDemoPool) {
  std::ifstream in(NV_SOURCE_DIR "/data/questions.csv", std::ios::binary);
  std::string line;
  std::getline(in, line);
  trivia::AnswerPool pool;
  trivia::add_shipped_names(&pool, nullptr);
  std::vector<std::pair<std::string, std::string>> questions;
  while (std::getline(in, line)) {
    // category,question,answer,points with the question maybe quoted
    size_t last = line.rfind(','), before = line.rfind(',', last - 1);
    // The line is split from its right end because the question may hold commas. The last two
    // commas frame the answer, which therefore must not contain one itself.
    std::string answer = line.substr(before + 1, last - before - 1);
    questions.emplace_back(line.substr(0, before), answer);
    pool.add_answer(answer, nullptr);
  }
  // A file that cannot be opened yields no questions, and the share checked below would then pass
  // with 0 of 0.
  ASSERT_GE(questions.size(), 300u);
  int won = 0;
  for (const auto& [text, answer] : questions) {
    QuestionJudge j(text, answer, nullptr, &pool);
    if (j.wins(typed_from_clue(j.clue(3, 3)))) ++won;
  }
  std::cout << "the last clue typed wins " << won << " of " << questions.size() << " demo questions\n";
  // At most one in twenty may be won, so 300 questions allow 15. Multiplying avoids the rounding
  // of an integer division.
  EXPECT_LE(won * 20, static_cast<int>(questions.size()));
}

// And of a pool imported from the quiz game's files (every pair of
// categories of the fixture's subjects).
TEST(QuestionJudge, TheLastClueTypedWinsFewOfAQuizFormatPool) {
  std::vector<std::pair<std::string, std::string>> questions;
  const std::pair<const char*, const char*> picks[] = {{"sea", "ocean"},           {"ocean", "sea"},
                                                       {"sea", "deepest point"},   {"deepest point", "sea"},
                                                       {"monarch", "house"},       {"monarch", "successor"},
                                                       {"successor", "monarch"},   {"predecessor", "monarch"},
                                                       {"monarch", "predecessor"}, {"house", "monarch"}};
  for (const auto& [ask, answers] : picks) {
    nvqdb::QuizSelection pick{NV_SOURCE_DIR "/tests/tools/data/quiz", "", ask, answers};
    nvqdb::SourceInfo info;
    std::vector<std::string> errors;
    ASSERT_TRUE(nvqdb::scan_quiz_source(
        [] { return std::make_unique<std::ifstream>(NV_SOURCE_DIR "/tests/tools/data/quiz/index"); }, pick,
        [&](nvqdb::SourceQuestion&& q) { questions.emplace_back(q.question, q.answer); }, &info, &errors))
        << ask << " " << answers << ": " << (errors.empty() ? "" : errors[0]);
  }
  ASSERT_GE(questions.size(), 50u);
  trivia::AnswerPool pool;
  // The pool is filled completely before the first judge is made, so each question is judged
  // against the same set of answers.
  for (const auto& [text, answer] : questions) pool.add_answer(answer, nullptr);
  int won = 0;
  for (const auto& [text, answer] : questions) {
    QuestionJudge j(text, answer, nullptr, &pool);
    if (j.wins(typed_from_clue(j.clue(3, 3)))) ++won;
  }
  std::cout << "the last clue typed wins " << won << " of " << questions.size() << " quiz-format questions\n";
  EXPECT_LE(won * 20, static_cast<int>(questions.size()));
}

}  // namespace
