// The trivia room's round on the scripted host, with one, two and three
// callers: one shared question, the first right answer, clues and points on
// the host's clock, the time running out, true-or-false guesses, streaks.
#include <string>

#include "tests/modules/trivia/room_fixture.h"

namespace roomtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(RoomTest, TheSameQuestionReachesEveryCallerAndTheFirstRightAnswerWins) {
  int a = enter();
  EXPECT_THAT(out(a), HasSubstr(kIcelandQuestion));
  int b = enter();
  int c = enter();
  const std::string seen_b = out(b), seen_c = out(c);
  EXPECT_THAT(seen_b, HasSubstr(kIcelandQuestion));
  EXPECT_THAT(seen_c, HasSubstr(kIcelandQuestion));
  EXPECT_THAT(seen_c, HasSubstr("In the room: \x1b[1;37mCaller1, Caller2, Caller3"));
  EXPECT_THAT(out(a), HasSubstr("Caller3 joins the room."));

  // A wrong answer is chat for the others; the right one wins for all to see.
  host->type(b, "Oslo");
  EXPECT_THAT(out(a), HasSubstr("<Caller2>\x1b[0m Oslo"));
  EXPECT_THAT(out(b), Not(HasSubstr("Oslo")));
  host->type(b, "reykjavik");
  for (int ch : {a, b, c}) EXPECT_THAT(out(ch), HasSubstr("Caller2 got it: Reykjav\xa1k")) << ch;

  // A later right answer is told that it was taken, and wins nothing.
  host->type(c, "REYKJAV\xa1K");
  const std::string late = out(c);
  EXPECT_THAT(late, HasSubstr("Right, but Caller2 got it first."));
  EXPECT_THAT(out(a), Not(HasSubstr("Caller3")));
  host->type(c, "scores");
  const std::string scores = out(c);
  EXPECT_THAT(scores, HasSubstr("Caller2"));
  EXPECT_THAT(scores, Not(HasSubstr("Caller3 ")));
  EXPECT_THAT(scores, HasSubstr("10 points, 1 right answer"));

  // The next question comes after the pause, to all of them.
  host->advance(5);
  for (int ch : {a, b, c}) EXPECT_THAT(out(ch), HasSubstr("Question 2")) << ch;

  // A dropped line leaves the room.
  host->hangup(b);
  EXPECT_THAT(out(a), HasSubstr("Caller2 leaves the room."));
  host->type(a, "players");
  const std::string players = out(a);
  EXPECT_THAT(players, HasSubstr("Caller3"));
  EXPECT_THAT(players, Not(HasSubstr("Caller2")));
}

TEST_F(RoomTest, CluesComeAtTheSetTimesAndThePointsFall) {
  int a = enter();
  int b = enter();
  EXPECT_THAT(out(a), HasSubstr("[Question 1 | 60 seconds left | 10 points now]"));
  out(b);
  host->advance(14);
  EXPECT_THAT(out(a), Not(HasSubstr("Clue")));
  host->advance(1);
  const std::string first = out(a);
  EXPECT_THAT(first, HasSubstr("Clue: \x1b[1;33mR _"));
  EXPECT_THAT(first, HasSubstr("[Question 1 | 45 seconds left | 8 points now]"));
  EXPECT_THAT(out(b), HasSubstr("8 points now"));
  host->advance(15);
  EXPECT_THAT(out(a), HasSubstr("[Question 1 | 30 seconds left | 6 points now]"));
  // Enter alone shows the status line.
  host->advance(3);
  host->type(b, "");
  EXPECT_THAT(out(b), HasSubstr("[Question 1 | 27 seconds left | 6 points now]"));
  host->type(a, "Reykjavik");
  EXPECT_THAT(out(b), HasSubstr("(+6 points, streak 1, in 33.0 seconds)"));
}

TEST_F(RoomTest, WhenTheTimeRunsOutTheAnswerIsShown) {
  int a = enter();
  out(a);
  host->advance(59);
  EXPECT_THAT(out(a), Not(HasSubstr("Time is up")));
  host->advance(1);
  EXPECT_THAT(out(a), HasSubstr("Time is up!\x1b[0;31m The answer was: \x1b[1;37mReykjav\xa1k"));
  // Too late now: the answer is chat.
  host->type(a, "Reykjavik");
  EXPECT_THAT(out(a), Not(HasSubstr("got it")));
  host->advance(5);
  EXPECT_THAT(out(a), HasSubstr("Question 2"));
}

TEST_F(RoomTest, ACallerAlonePlaysTheSameRounds) {
  int a = enter();
  EXPECT_THAT(out(a), HasSubstr("Question 1"));
  host->type(a, "skip");
  EXPECT_THAT(out(a), HasSubstr("Skipped."));
  host->advance(5);
  EXPECT_THAT(out(a), HasSubstr("Question 2"));
  host->type(a, "reykjavik");
  EXPECT_THAT(out(a), HasSubstr("Caller1 got it"));
}

TEST_F(RoomTest, ACallerAloneIsToldAWrongAnswerIsNotIt) {
  int a = enter();
  out(a);
  host->type(a, "Oslo");
  EXPECT_THAT(out(a), HasSubstr("No, that is not it."));
}

// A true-or-false question: no letters as its clue, one guess each, and a
// wrong guess is no chat for the others.
TEST_F(RoomTest, OneGuessEachOnATrueOrFalseQuestion) {
  int a = enter();
  int b = enter();
  host->type(a, "category truth");
  host->type(a, "skip");
  host->type(b, "skip");
  host->advance(5);
  const std::string asked = out(b);
  EXPECT_THAT(asked, HasSubstr("Iceland has no standing army."));
  EXPECT_THAT(asked, HasSubstr("Clue: \x1b[1;33mTRUE or FALSE"));
  out(a);
  for (const char* guess : {"false", "true"}) {
    host->type(b, guess);
    EXPECT_THAT(out(b), HasSubstr("Not this time: each player has one guess on this question.")) << guess;
    EXPECT_THAT(out(a), Not(HasSubstr(guess))) << guess;
  }
  host->type(a, "maybe");  // no guess: chat
  EXPECT_THAT(out(b), HasSubstr("maybe"));
  host->type(a, "yes");
  EXPECT_THAT(out(b), HasSubstr("Caller1 got it: TRUE"));
}

TEST_F(RoomTest, AStreakBreaksOnlyWhenAnotherPlayerWins) {
  int a = enter(), b = enter();
  host->type(a, "reykjavik");
  host->advance(5);
  host->type(a, "skip");
  host->type(b, "skip");
  host->advance(5);
  host->type(a, "reykjavik");
  EXPECT_THAT(out(b), HasSubstr("(+10 points, streak 2, in 0.0 seconds)"));
  host->advance(5);
  host->advance(12);
  host->type(b, "Reykjavik");
  for (int ch : {a, b}) {
    const std::string seen = out(ch);
    EXPECT_THAT(seen, HasSubstr("Caller2 got it: Reykjav\xa1k"));
    EXPECT_THAT(seen, HasSubstr("in 12.0 seconds"));
    EXPECT_THAT(seen, HasSubstr("Caller2 broke Caller1's streak of 2."));
  }
}

}  // namespace
}  // namespace roomtest
