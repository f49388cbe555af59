// The trivia game's lenient answer check.
#include <gtest/gtest.h>

#include "modules/trivia/answer_check.h"

namespace {

struct Case {
  const char* typed;
  const char* right;
  bool matches;
};

TEST(AnswerCheck, Table) {
  const Case cases[] = {
      {"paris", "Paris", true},
      {"  PARIS  ", "Paris", true},
      {"Paris", "  paris\t", true},
      {"the pacific", "Pacific", true},
      {"Pacific", "The Pacific", true},
      {"A pride", "a pride", true},
      {"pride", "A pride", true},
      {"an eagle", "Eagle", true},
      {"leonardo   da vinci", "Leonardo da Vinci", true},
      {"blue\xffwhale", "Blue whale", true},  // the stored blank counts as one
      {"Pari", "Paris", false},
      {"Parisian", "Paris", false},
      {"", "Paris", false},
      {"   ", "Paris", false},
      {"", "", false},
      {"the", "The", true},            // an article alone is the whole answer
      {"theatre", "atre", false},      // "the" only as a word
      {"Anchorage", "chorage", false}, // "an" only as a word
      {"a", "A", true},
      {"the the beatles", "The Beatles", false},  // one article only
      {"\xc9T\xc9", "\x90t\x90", false},          // only a to z change case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trivia::answer_matches(c.typed, c.right), c.matches)
        << "\"" << c.typed << "\" for \"" << c.right << "\"";
  }
}

TEST(AnswerCheck, NormalForm) {
  EXPECT_EQ(trivia::normalize_answer("  The   Milky\tWay "), "milky way");
  EXPECT_EQ(trivia::normalize_answer("AN  apple"), "apple");
  EXPECT_EQ(trivia::normalize_answer("1440"), "1440");
}

}  // namespace
