// The room's commands on the scripted host: votes to skip, chat (also
// chat that begins with a command word), hints and repeats, a second
// session of an account, the help on a narrow screen.
#include <regex>
#include <sstream>
#include <string>

#include "tests/modules/trivia/room_fixture.h"

namespace roomtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(RoomTest, ASkipNeedsEveryPlayersVoteAndChatReachesTheOthers) {
  int a = enter(), b = enter(), c = enter();
  // The output so far is read away, so that the checks below look at what comes after the three
  // have joined.
  for (int ch : {a, b, c}) out(ch);
  host->type(a, "skip");
  for (int ch : {a, b, c}) EXPECT_THAT(out(ch), HasSubstr("Caller1 votes to skip (1 of 3)."));
  host->type(c, "hello there");
  EXPECT_THAT(out(a), HasSubstr("<Caller3>\x1b[0m hello there"));
  EXPECT_THAT(out(b), HasSubstr("<Caller3>\x1b[0m hello there"));
  // The speaker gets no copy of the line from the room.
  EXPECT_THAT(out(c), Not(HasSubstr("hello there")));
  // The slash form and the capitals further down count as votes just like the plain word.
  host->type(b, "/skip");
  EXPECT_THAT(out(a), HasSubstr("(2 of 3)"));
  EXPECT_THAT(out(a), Not(HasSubstr("Skipped")));
  host->type(c, "SKIP");
  for (int ch : {a, b, c})
    EXPECT_THAT(out(ch), HasSubstr("Skipped.\x1b[0;33m The answer was: \x1b[1;37mReykjav")) << ch;

  // The third vote may also come from a player leaving.
  host->advance(5);
  host->type(a, "skip");
  host->type(b, "skip");
  out(a);
  // Two of three votes are in when the third player goes. The room must count again at that
  // moment: two of two is everyone, and the skip happens without another vote.
  host->type(c, "leave");
  EXPECT_THAT(out(c), HasSubstr("Thanks for playing!"));
  EXPECT_EQ(host->returns_to_host(c), 1);
  const std::string left = out(a);
  EXPECT_THAT(left, HasSubstr("Caller3 leaves the room."));
  EXPECT_THAT(left, HasSubstr("Skipped."));
}

TEST_F(RoomTest, ChatThatBeginsWithACommandWordStaysChat) {
  int a = enter(), b = enter(), c = enter();
  for (int ch : {a, b, c}) out(ch);
  for (const char* line : {"leave it to me", "skip this one?", "players are quiet today", "help me out"}) {
    host->type(b, line);
    for (int ch : {a, c}) EXPECT_THAT(out(ch), HasSubstr("<Caller2>\x1b[0m " + std::string(line))) << line;
    // Silence for the speaker shows that the line was not taken as a command, since help or
    // players would have answered here.
    EXPECT_EQ(out(b), "") << line;
  }
  host->type(a, "/players");
  const std::string players = out(a);
  EXPECT_THAT(players, HasSubstr("Players in the room"));
  EXPECT_THAT(players, HasSubstr("Caller2"));
  host->type(a, "/dance");
  EXPECT_THAT(out(a), HasSubstr("There is no command /dance; type help for the commands."));
  // A mistyped slash command is answered to its sender and not passed on as chat.
  EXPECT_THAT(out(b), Not(HasSubstr("dance")));
  // The help is whole, however long.
  host->type(a, "help");
  EXPECT_THAT(out(a), HasSubstr("leave the room (or quit, exit, bye, x)"));
  // Each word that leaves leaves.
  host->type(c, "quit");
  EXPECT_THAT(out(c), HasSubstr("Thanks for playing!"));
  EXPECT_EQ(host->returns_to_host(c), 1);
  host->type(b, "BYE");
  EXPECT_EQ(host->returns_to_host(b), 1);
  EXPECT_THAT(out(a), HasSubstr("Caller2 leaves the room."));
}

TEST_F(RoomTest, AHintAndARepeatOnRequest) {
  int a = enter(), b = enter();
  for (int ch : {a, b}) out(ch);
  host->type(b, "hint");
  const std::string hinted = out(a);
  // The hint is asked for by one player but announced, with its clue, to the whole room.
  EXPECT_THAT(hinted, HasSubstr("Caller2 asks for a hint."));
  EXPECT_THAT(hinted, HasSubstr("Clue: \x1b[1;33mR _"));
  // The points fall at once, while the 60 seconds stay whole because the host's clock has not
  // moved.
  EXPECT_THAT(hinted, HasSubstr("[Question 1 | 60 seconds left | 8 points now]"));
  host->type(a, "/repeat");
  EXPECT_THAT(out(a), HasSubstr(kIcelandQuestion));
  EXPECT_THAT(out(b), Not(HasSubstr(kIcelandQuestion)));
  host->type(a, "reykjavik");
  // The lowered points hold for whoever wins, not just for the player who asked for the hint.
  EXPECT_THAT(out(b), HasSubstr("(+8 points, streak 1"));
}

TEST_F(RoomTest, ASecondSessionOfAnAccountIsRefusedWithALine) {
  int first = enter(true);
  out(first);
  int second = enter(true);
  EXPECT_THAT(out(second), HasSubstr("You are in the room already, on another line."));
  EXPECT_EQ(host->returns_to_host(second), 1);
  // The refusal comes before any announcement, so the session already seated hears nothing of it.
  EXPECT_THAT(out(first), Not(HasSubstr("joins")));
  host->type(first, "players");
  const std::string players = out(first);
  // Equal first and last positions mean that the name is not listed twice.
  EXPECT_EQ(players.find("Sysop"), players.rfind("Sysop")) << players;
  // The first session plays on; the second one's hang-up leaves it be.
  host->hangup(second);
  host->type(first, "reykjavik");
  EXPECT_THAT(out(first), HasSubstr("Sysop got it"));
}

// The output without its colour sequences.
std::string plain(const std::string& text) {
  // Only sequences ending in m are removed. They take no column on a screen but would count in the
  // line lengths measured below.
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST_F(RoomTest, OnANarrowScreenLinesBreakBetweenWords) {
  int a = host->connect(40, 12, false);
  host->enter_game(a);
  host->type(a, "help");
  const std::string seen = plain(out(a));
  std::istringstream lines(seen);
  // The limit is one less than the 40 columns, which leaves the last column free.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 39u) << line;
  EXPECT_THAT(seen, HasSubstr("everyone here gets the\nsame question"));
  // A line that is broken carries its indent of two blanks over to the next one.
  EXPECT_THAT(seen, HasSubstr("leave the room (or\n  quit, exit, bye, x)"));
  // The rendered screen is checked besides the bytes sent, so the break also has to come out right
  // on the terminal.
  EXPECT_THAT(host->screen(a).text(), HasSubstr("  leave          leave the room (or\n"));
}

}  // namespace
}  // namespace roomtest
