// What the room keeps across a restart of the host: the no-repeat memory
// and the scores.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/modules/trivia/room_fixture.h"

namespace roomtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The number of the NUMBERS question that the output shows (0: none).
int number_asked(const std::string& output) {
  std::smatch m;
  static const std::regex re("Number question ([0-9]+):");
  return std::regex_search(output, m, re) ? std::stoi(m[1]) : 0;
}

TEST_F(RoomTest, NoQuestionComesBackBeforeTheShareIsAskedEvenAcrossARestart) {
  std::vector<int> asked;
  auto play_numbers = [&](int questions) {
    int a = enter();
    host->type(a, "category numbers");
    host->type(a, "skip");
    host->advance(5);
    for (int i = 0; i < questions; ++i) {
      int n = number_asked(out(a));
      ASSERT_NE(n, 0) << "question " << i;
      asked.push_back(n);
      host->type(a, "skip");
      host->advance(5);
    }
    host->type(a, "leave");
  };
  play_numbers(4);
  stop();
  start();
  play_numbers(4);
  // 80% of 10 questions: the first eight are all different.
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(std::set<int>(asked.begin(), asked.end()).size(), 8u) << ::testing::PrintToString(asked);
  EXPECT_TRUE(host->exists("NV_TRGAM.DB"));
}

TEST_F(RoomTest, ScoresLastAcrossARestart) {
  int a = enter(true);  // the sysop: the one name a test can log in with twice
  host->type(a, "reykjavik");
  host->advance(5);
  host->advance(15);
  host->type(a, "Reykjavik");  // after one clue: 8 points
  EXPECT_THAT(out(a), HasSubstr("(+8 points, streak 2, in 15.0 seconds)"));
  stop();
  start();
  int b = enter();
  host->type(b, "scores");
  const std::string scores = out(b);
  EXPECT_THAT(scores, HasSubstr("Top ten of all time"));
  EXPECT_THAT(scores, HasSubstr("Top ten of 2026-12"));
  EXPECT_THAT(scores, HasSubstr("Sysop                18 points, 2 right answers"));
  EXPECT_THAT(scores, HasSubstr("You: \x1b[1;37m0 points"));
  EXPECT_THAT(scores, Not(HasSubstr("by category")));

  int again = enter(true);
  host->type(again, "scores");
  const std::string mine = out(again);
  EXPECT_THAT(mine, HasSubstr("You: \x1b[1;37m18 points\x1b[0;36m all time (2 right answers, best streak 2), "
                              "\x1b[1;37m18 points\x1b[0;36m this month,\n0 points this visit."));
  EXPECT_THAT(mine, HasSubstr("Your right answers by category: ICELAND 2"));
}

}  // namespace
}  // namespace roomtest
