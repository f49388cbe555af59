// Numbers typed as words, against answers written in digits and the other
// way round: tens with their units, and the ordinals of the teens.
#include <gtest/gtest.h>

#include <string>

#include "modules/trivia/answer_check.h"

namespace trivia {
namespace {

struct Case {
  const char* right;
  const char* typed;
  bool accepted;
};

TEST(AnswerNumbers, TensWithUnitsAndTheTeensOrdinalsReadRight) {
  const Case cases[] = {
      {"29", "twenty nine", true},    {"29", "Twenty-Nine", true},  {"twenty nine", "29", true},
      {"29", "twenty", false},        {"29", "nine", false},        {"209", "twenty nine", false},
      {"20 9", "twenty nine", false}, {"13th", "thirteenth", true}, {"thirteenth", "13th", true},
      {"13th", "thirteen", true},  // an ordinal is its number
      {"30th", "thirteenth", false},  {"13", "thirteenth", true},   {"3rd", "thirteenth", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerKey(c.right).accepts(c.typed), c.accepted) << c.right << " / " << c.typed;
  }
}

}  // namespace
}  // namespace trivia
