// The trivia game's answer check, on answers as callers type them.
#include <gtest/gtest.h>

#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"

namespace {

struct Case {
  const char* typed;
  const char* right;
  bool matches;
};

// Typed answers (code page 437 bytes) against right answers from real
// question sets: the bsdgames quiz files and the Open Trivia Database.
TEST(AnswerCheck, RealCases) {
  const Case cases[] = {
      // letter case, with the code page's accented capitals
      {"reykjavik", "Reykjav\xa1k", true},
      {"REYKJAV\xa1K", "Reykjav\xa1k", true},
      {"\x90TAT", "\x82tat", true},
      {"MUNCHEN", "M\x81nchen", true},
      {"m\x9anchen", "M\x81nchen", true},
      {"ESPA\xa5"
       "A",
       "Espa\xa4"
       "a",
       true},
      {"Bjork", "Bj\x94rk", true},
      {"Anders Angstrom", "Anders \x8fngstr\x94m", true},
      {"aesop", "\x92sop", true},
      {"strasse",
       "Stra\xe1"
       "e",
       true},
      {"Cure", "Cur\x82", true},
      // punctuation and blanks
      {"mr spock", "Mr. Spock", true},
      {"MrSpock", "Mr. Spock", true},
      {"obrien", "O'Brien", true},
      {"  PARIS  ", "Paris", true},
      {"blue\xffwhale", "Blue whale", true},
      {"Spider-Man", "Spiderman", true},
      // leading articles on either side, but never down to nothing
      {"the pacific", "Pacific", true},
      {"Pacific", "The Pacific", true},
      {"an eagle", "Eagle", true},
      {"The", "The The", false},
      {"the the", "The The", true},
      {"the", "The", true},
      {"a", "A", true},
      {"the the beatles", "The Beatles", false},
      {"theatre", "Atre", false},
      // numbers as words or digits, and ordinals
      {"six", "6", true},
      {"8", "Eight", true},
      {"apollo eleven", "Apollo 11", true},
      {"Apollo 11", "Apollo Eleven", true},
      {"eleventh", "11th", true},
      {"11th", "Eleventh", true},
      {"twenty-first century", "21st Century", true},
      {"twenty one", "21", true},
      {"one hundred", "100", true},
      {"a hundred years", "100 Years", true},
      {"100th", "Hundredth", true},
      {"zero", "0", true},
      {"12", "Eleven", false},
      // an ordinal counts as its number, as a quizmaster hears it
      {"11", "11th", true},
      {"eleventh", "11", true},
      {"eleventh", "12", false},
      // typos: none up to 4 letters, one up to 8, two beyond; never numbers
      {"Sherlok Holmes", "Sherlock Holmes", true},
      {"Sherlok Holms", "Sherlock Holmes", true},
      {"Shrlk Holms", "Sherlock Holmes", false},
      {"Nepture", "Neptune", true},
      {"Neptnue", "Neptune", true},
      {"Nepturn", "Neptune", false},
      {"Rom", "Rome", false},
      {"Parris", "Paris", true},
      {"Lyon", "Lion", false},
      {"Apollo 12", "Apollo 11", false},
      {"Apolo 11", "Apollo 11", true},
      {"1441", "1440", false},
      {"Parisian", "Paris", false},
      // the placeholder an import leaves for a character it could not convert
      {"?", "?", false},
      {"Istanbul", "?stanbul", false},
      {"?stanbul", "?stanbul", false},
      // nothing typed
      {"", "Paris", false},
      {"   ", "Paris", false},
      {"...", "Paris", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trivia::answer_matches(c.typed, c.right), c.matches)
        << "\"" << c.typed << "\" for \"" << c.right << "\"";
  }
}

TEST(AnswerCheck, ComparisonForm) {
  trivia::AnswerForm f = trivia::answer_form("The Twenty-First of   May, 1440!");
  EXPECT_EQ(f.letters, "ofmay");
  EXPECT_EQ(f.numbers, (std::vector<std::string>{"21", "1440"}));
  EXPECT_TRUE(trivia::answer_form(" -- ").empty());
}

TEST(AnswerCheck, TyposGrowWithTheLength) {
  const std::pair<size_t, int> table[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {40, 2}};
  for (auto [length, edits] : table) EXPECT_EQ(trivia::allowed_edits(length), edits) << length;
}

TEST(AnswerCheck, AKeyThatAcceptsNothingSaysSo) {
  EXPECT_FALSE(trivia::AnswerKey("Reykjav?k").usable());
  EXPECT_FALSE(trivia::AnswerKey("***").usable());
  EXPECT_TRUE(trivia::AnswerKey("42").usable());
  trivia::AnswerKey key("Sherlock Holmes");
  EXPECT_TRUE(key.accepts("sherlock holmes"));
  EXPECT_TRUE(key.accepts("SHERLOCK  HOLMES."));
}

}  // namespace

// Forms that need no listing, and the accepted forms of a field.
TEST(AnswerCheck, FormsValuesAndNumerals) {
  const Case cases[] = {
      {"Lincoln", "Abraham Lincoln|Lincoln", true},
      {"Abe", "Abraham Lincoln|Lincoln", false},
      {"Burma", "Myanmar (Burma)", true},
      {"Myanmar", "Myanmar (Burma)", true},
      {"squid", "Octopus or squid", true},
      {"1000", "1,000", true},
      {"1,000", "1000", true},
      {"1,00", "100", false},
      {"40", "-40", false},
      {"-40", "-40", true},
      {"-40", "40", false},
      {"1939-1945", "1939 1945", true},
      {"2.50", "2.5", true},
      {"25", "2.5", false},
      {"3 million", "3,000,000", true},
      {"twenty nine", "29", true},
      {"thirteenth", "13", true},
      {"Henry 8", "Henry VIII", true},
      {"Henry VII", "Henry VIII", false},
      {"World War 1", "World War II", false},
      {"Second World War", "World War II", true},
      {"VIII", "8", false},  // a numeral on its own is a word
      {"Mt Etna", "Mount Etna", true},
      {"Saint Ives", "St. Ives", true},
      {"Romeo & Juliet", "Romeo and Juliet", true},
      {"USA", "U.S.A.", true},
      {"South Dakota", "North Dakota", false},
      {"Nroth Dakota", "North Dakota", false},
      {"Upper Volta", "Lower Volta", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trivia::answer_matches(c.typed, c.right), c.matches)
        << "\"" << c.typed << "\" for \"" << c.right << "\"";
  }
  EXPECT_EQ(trivia::AnswerKey("Abraham Lincoln|Lincoln").shown(), "Abraham Lincoln");
}

// A slip is refused when it is, or is as near to, another answer.
TEST(AnswerCheck, TyposNeverCrossIntoAnotherAnswer) {
  trivia::AnswerAliases aliases;
  std::string error;
  ASSERT_TRUE(aliases.add_text("; a comment\nUnited States = USA = America\n", &error)) << error;
  EXPECT_FALSE(aliases.add_text("Just one name\n", &error));
  EXPECT_EQ(error, "line 1: an alias needs two names separated by \"=\"");
  trivia::AnswerPool pool;
  for (const char* a : {"Australia", "Austria", "Monet|Claude Monet", "Manet", "Sweden", "Swede"})
    pool.add_answer(a, &aliases);
  struct Judged {
    const char* typed;
    const char* right;
    bool taken;
    trivia::Verdict::Reason reason;
  } cases[] = {
      {"Austria", "Australia", false, trivia::Verdict::kOtherAnswer},
      {"Australa", "Australia", true, trivia::Verdict::kTypo},
      {"Austrai", "Austria", true, trivia::Verdict::kTypo},
      {"Manet", "Monet|Claude Monet", false, trivia::Verdict::kOtherAnswer},
      {"Claude Monet", "Monet|Claude Monet", true, trivia::Verdict::kSame},
      {"Swedn", "Sweden", false, trivia::Verdict::kCloserToOther},
      {"Swedeen", "Sweden", true, trivia::Verdict::kTypo},
      {"america", "United States", true, trivia::Verdict::kSame},
  };
  for (const Judged& c : cases) {
    trivia::Verdict v = trivia::AnswerKey(c.right, &aliases, &pool).judge(c.typed);
    EXPECT_EQ(v.taken, c.taken) << c.typed << " for " << c.right << ": " << v.explain();
    EXPECT_EQ(v.reason, c.reason) << c.typed << " for " << c.right << ": " << v.explain();
  }
  // Without the pool the same slip is forgiven.
  EXPECT_TRUE(trivia::AnswerKey("Sweden").accepts("Swedn"));
}

// A shorter name inside a longer one never splits the longer one.
TEST(AnswerCheck, AliasesStandForTheFirstNameWhole) {
  trivia::AnswerAliases aliases;
  ASSERT_TRUE(
      aliases.add_text("United States of America = United States = USA\nWorld War II = WW2\n", nullptr));
  for (const char* typed : {"USA", "united states", "U.S.A.", "The United States of America"})
    EXPECT_TRUE(trivia::AnswerKey("United States of America", &aliases).accepts(typed)) << typed;
  EXPECT_TRUE(trivia::AnswerKey("USA Today", &aliases).accepts("United States Today"));
  EXPECT_TRUE(trivia::AnswerKey("Second World War", &aliases).accepts("WW2"));
  EXPECT_FALSE(trivia::AnswerKey("World War I", &aliases).accepts("WW2"));
}

// Every form added stays findable while the index grows (and moves its
// forms to a larger table a few at a time).
TEST(AnswerCheck, APoolFindsEveryFormAsItGrows) {
  trivia::AnswerPool pool;
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    for (int n = i + 26 * 26 * 26; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
    words.push_back(w);
    pool.add_answer(w, nullptr);
    for (int k : {0, i / 2, i}) {
      bool found = false;
      pool.near(words[k],
                [&](const trivia::AnswerPool::Entry& e) { return !(found = e.letters == words[k]); });
      ASSERT_TRUE(found) << words[k] << " after " << i + 1 << " forms";
    }
  }
  EXPECT_EQ(pool.size(), 5000u);
  pool.add_answer(words[17], nullptr);  // kept once
  EXPECT_EQ(pool.size(), 5000u);
}
