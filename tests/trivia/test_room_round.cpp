// The trivia room on the scripted host, with two and three callers: one
// shared question, first right answer, clues on the host's clock, skips,
// chat, the category pages and the no-repeat memory across a restart.
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "include/nv_trvnt.h"
#include "runtime/nvrt.h"
#include "tests/trivia/room_fixture.h"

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

TEST_F(RoomTest, ASkipNeedsEveryPlayersVoteAndChatReachesTheOthers) {
  int a = enter(), b = enter(), c = enter();
  for (int ch : {a, b, c}) out(ch);
  host->type(a, "skip");
  for (int ch : {a, b, c}) EXPECT_THAT(out(ch), HasSubstr("Caller1 votes to skip (1 of 3)."));
  host->type(c, "hello there");
  EXPECT_THAT(out(a), HasSubstr("<Caller3>\x1b[0m hello there"));
  EXPECT_THAT(out(b), HasSubstr("<Caller3>\x1b[0m hello there"));
  EXPECT_THAT(out(c), Not(HasSubstr("hello there")));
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
  host->type(c, "leave");
  EXPECT_THAT(out(c), HasSubstr("Thanks for playing!"));
  EXPECT_EQ(host->returns_to_host(c), 1);
  const std::string left = out(a);
  EXPECT_THAT(left, HasSubstr("Caller3 leaves the room."));
  EXPECT_THAT(left, HasSubstr("Skipped."));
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

// A library whose pool takes the game more than one slice to read.
class LargerRoomTest : public RoomTest {
 protected:
  void SetUp() override {
    c01_questions = 600;
    RoomTest::SetUp();
  }
};

TEST_F(LargerRoomTest, ThePoolIsReadInSlicesAMillisecondApartNotOneASecond) {
  host->advance(1);  // the game's timer with the question module open
  int a = enter(false, 40);
  for (int i = 0; i < 50; ++i) host->advance_ms(1);
  out(a);
  host->type(a, "category");
  EXPECT_THAT(out(a), HasSubstr("C01 (600 questions)\n"));
}

TEST_F(RoomTest, TheCategoryListPagesOnTheCallersScreenAndCountsRight) {
  int a = enter(false, 10);  // 6 categories a page: 17 in 3 pages
  out(a);
  host->type(a, "category");
  std::string page = out(a);
  EXPECT_THAT(page, HasSubstr("Categories\x1b[0m (page 1 of 3)"));
  EXPECT_THAT(page, HasSubstr("ICELAND (1 question)\n"));
  EXPECT_THAT(page, HasSubstr("NUMBERS (10 questions)\n"));
  EXPECT_THAT(page, HasSubstr("EMPTY (0 questions)\n"));
  EXPECT_THAT(page, HasSubstr("Enter for more"));
  EXPECT_THAT(page, Not(HasSubstr("C03")));
  // The whole page fits on the ten rows, its title and its prompt too.
  const std::string rendered = host->screen(a).text();
  EXPECT_THAT(rendered, HasSubstr("Categories (page 1 of 3)")) << rendered;
  EXPECT_THAT(rendered, HasSubstr("GENERAL (questions of every category)")) << rendered;
  EXPECT_THAT(rendered, HasSubstr("Number or name, Enter for more")) << rendered;
  host->type(a, "");
  host->type(a, "");
  page = out(a);
  EXPECT_THAT(page, HasSubstr("(page 3 of 3)"));
  EXPECT_THAT(page, HasSubstr("Number or name, X to stop: "));
  host->type(a, "nUmBeRs");
  EXPECT_THAT(out(a), HasSubstr("Caller1 picks NUMBERS for the next 5 questions."));
  host->type(a, "skip");
  host->advance(5);
  EXPECT_THAT(out(a), HasSubstr("Number question"));
  // A category without questions that can be answered gives way to GENERAL.
  for (const char* pick : {"category 4", "category broken"}) {  // EMPTY; an answer that matches nothing
    host->type(a, pick);
    host->type(a, "skip");
    host->advance(5);
    const std::string empty = out(a);
    EXPECT_THAT(empty, HasSubstr("There are no questions to ask in"));
    EXPECT_THAT(empty, Not(HasSubstr("Constantinople")));
    EXPECT_THAT(empty, HasSubstr(kIcelandQuestion));
  }
  host->type(a, "category nowhere");
  EXPECT_THAT(out(a), HasSubstr("There is no category \"nowhere\"."));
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

// The game's options come from its message file.
class RoomOptionsTest : public RoomTest {
 protected:
  RoomOptionsTest() {
    std::string mcv;
    std::ifstream in(NV_SOURCE_DIR "/data/NV_TRGAM.MCV", std::ios::binary);
    mcv.assign(std::istreambuf_iterator<char>(in), {});
    const std::pair<int, const char*> values[] = {{1, "20"}, {2, "5"}, {3, "50"}, {5, "2"}, {7, "40"}};
    for (auto [n, value] : values)
      mcv = std::regex_replace(mcv, std::regex("(\noption " + std::to_string(n) + " number [^=]*= )[^\n]*"),
                               "$01" + std::string(value));
    options.game_message_file = mcv;
  }
};

TEST_F(RoomOptionsTest, TimesAndPointsFollowTheOptions) {
  int a = enter();
  EXPECT_THAT(out(a), HasSubstr("[Question 1 | 20 seconds left | 40 points now]"));
  host->advance(5);
  EXPECT_THAT(out(a), HasSubstr("[Question 1 | 15 seconds left | 20 points now]"));
  host->advance(5);
  // Clues never take more than three quarters of the points.
  EXPECT_THAT(out(a), HasSubstr("[Question 1 | 10 seconds left | 10 points now]"));
  host->advance(10);
  EXPECT_THAT(out(a), HasSubstr("Time is up!"));
  host->advance(1);
  EXPECT_THAT(out(a), Not(HasSubstr("Question 2")));
  host->advance(1);
  EXPECT_THAT(out(a), HasSubstr("Question 2"));
}

}  // namespace
}  // namespace roomtest

namespace roomtest {
namespace {

TEST_F(RoomTest, ASuggestionAcceptedBecomesAPackThatTheModuleImports) {
  int caller = enter();
  host->type(caller, "suggest");
  EXPECT_THAT(out(caller), HasSubstr("Category of your question"));
  host->type(caller, "astronomy");  // no such category
  EXPECT_THAT(out(caller), HasSubstr("Not suggested: there is no category \"ASTRONOMY\""));
  host->type(caller, "empty");
  host->type(caller, "Which planet has the most known moons?");
  host->type(caller, "REYKJAV?K");  // a character that became "?" is refused
  EXPECT_THAT(out(caller), HasSubstr("Not suggested"));
  host->type(caller, "Saturn");
  EXPECT_THAT(out(caller), HasSubstr("Thank you! Suggestion 1 waits for the sysop."));
  host->type(caller, "suggest");
  host->type(caller, "x");
  EXPECT_THAT(out(caller), HasSubstr("Nothing was suggested."));
  host->type(caller, "accept 1");
  EXPECT_THAT(out(caller), HasSubstr("That command is for the sysop."));

  int sysop = enter(true);
  host->type(sysop, "review");
  EXPECT_THAT(out(sysop), HasSubstr("1\x1b[0m [EMPTY] Which planet has the most known moons? = "
                                    "\x1b[1;37mSaturn\x1b[0m (from Caller1)"));
  host->type(sysop, "accept 1 7");
  const std::string accepted = out(sysop);
  EXPECT_THAT(accepted, HasSubstr("There is no waiting suggestion 7."));
  EXPECT_THAT(accepted, HasSubstr("Suggestion 1 accepted into SG000001.QDB"));
  ASSERT_TRUE(host->exists("SG000001.QDB"));

  host->type(sysop, "review");
  EXPECT_THAT(out(sysop), HasSubstr("No suggestions are waiting."));
  host->type(sysop, "leave");

  // The module's picker offers the pack under its title, and imports it.
  host->enter(sysop, "H");
  host->type(sysop, "I");
  EXPECT_THAT(host->screen(sysop).text(), HasSubstr("SG000001.QDB    Suggestions 1 "));
  host->keys(sysop, "\r");
  host->keys(sysop, "Y");
  host->advance(20);
  auto random_question = host->symbol<nv_trvnt_question (*)(const char*)>("NV_trvnt_get_random_question");
  ASSERT_NE(random_question, nullptr);
  nv_trvnt_question q = random_question("EMPTY");
  EXPECT_STREQ(q.text, "Which planet has the most known moons?");
  EXPECT_STREQ(q.answer, "Saturn");
  EXPECT_TRUE(host->exists("SG000001.Q$$"));

  // The room sees the imported question in its pool.
  host->advance(1);
  host->type(caller, "category");
  EXPECT_THAT(out(caller), HasSubstr("EMPTY (1 question)\n"));
}

}  // namespace
}  // namespace roomtest

namespace roomtest {
namespace {

// The output without its colour sequences.
std::string plain(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST_F(RoomTest, ChatThatBeginsWithACommandWordStaysChat) {
  int a = enter(), b = enter(), c = enter();
  for (int ch : {a, b, c}) out(ch);
  for (const char* line : {"leave it to me", "skip this one?", "players are quiet today", "help me out"}) {
    host->type(b, line);
    for (int ch : {a, c}) EXPECT_THAT(out(ch), HasSubstr("<Caller2>\x1b[0m " + std::string(line))) << line;
    EXPECT_EQ(out(b), "") << line;
  }
  host->type(a, "/players");
  const std::string players = out(a);
  EXPECT_THAT(players, HasSubstr("Players in the room"));
  EXPECT_THAT(players, HasSubstr("Caller2"));
  host->type(a, "/dance");
  EXPECT_THAT(out(a), HasSubstr("There is no command /dance; type help for the commands."));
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

TEST_F(RoomTest, ASecondSessionOfAnAccountIsRefusedWithALine) {
  int first = enter(true);
  out(first);
  int second = enter(true);
  EXPECT_THAT(out(second), HasSubstr("You are in the room already, on another line."));
  EXPECT_EQ(host->returns_to_host(second), 1);
  EXPECT_THAT(out(first), Not(HasSubstr("joins")));
  host->type(first, "players");
  const std::string players = out(first);
  EXPECT_EQ(players.find("Sysop"), players.rfind("Sysop")) << players;
  // The first session plays on; the second one's hang-up leaves it be.
  host->hangup(second);
  host->type(first, "reykjavik");
  EXPECT_THAT(out(first), HasSubstr("Sysop got it"));
}

TEST_F(RoomTest, OnANarrowScreenLinesBreakBetweenWords) {
  int a = host->connect(40, 12, false);
  host->enter_game(a);
  host->type(a, "help");
  const std::string seen = plain(out(a));
  std::istringstream lines(seen);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 39u) << line;
  EXPECT_THAT(seen, HasSubstr("everyone here gets the\nsame question"));
  EXPECT_THAT(seen, HasSubstr("leave the room (or\n  quit, exit, bye, x)"));
  EXPECT_THAT(host->screen(a).text(), HasSubstr("  leave          leave the room (or\n"));
}

TEST_F(RoomTest, AHintAndARepeatOnRequest) {
  int a = enter(), b = enter();
  for (int ch : {a, b}) out(ch);
  host->type(b, "hint");
  const std::string hinted = out(a);
  EXPECT_THAT(hinted, HasSubstr("Caller2 asks for a hint."));
  EXPECT_THAT(hinted, HasSubstr("Clue: \x1b[1;33mR _"));
  EXPECT_THAT(hinted, HasSubstr("[Question 1 | 60 seconds left | 8 points now]"));
  host->type(a, "/repeat");
  EXPECT_THAT(out(a), HasSubstr(kIcelandQuestion));
  EXPECT_THAT(out(b), Not(HasSubstr(kIcelandQuestion)));
  host->type(a, "reykjavik");
  EXPECT_THAT(out(b), HasSubstr("(+8 points, streak 1"));
}

TEST_F(RoomTest, ACallerAloneIsToldAWrongAnswerIsNotIt) {
  int a = enter();
  out(a);
  host->type(a, "Oslo");
  EXPECT_THAT(out(a), HasSubstr("No, that is not it."));
}

TEST_F(RoomTest, ASuggestionIsRefusedWithItsReason) {
  int a = enter();
  host->advance(2);  // the pool is read
  out(a);
  host->type(a, "suggest iceland");
  host->type(a, std::string(400, 'q'));  // the line is cut at 255
  EXPECT_THAT(out(a), HasSubstr("Not suggested: a question has at most 254 characters"));
  host->type(a, "what is the CAPITAL of iceland");
  EXPECT_THAT(out(a), HasSubstr("Not suggested: that question is in the database already"));
  host->type(a, "suggest numbers");
  host->type(a, "What is two plus two?");
  host->type(a, "4");
  EXPECT_THAT(out(a), HasSubstr("Suggestion 1 waits"));
  host->type(a, "suggest numbers");
  host->type(a, "what is two plus two");
  EXPECT_THAT(out(a), HasSubstr("Not suggested: that question waits for the sysop already"));
}

class EmptyRoomTest : public RoomTest {
 protected:
  EmptyRoomTest() { with_questions = false; }
};

TEST_F(EmptyRoomTest, ARoomThatStartsWithoutQuestionsAsksWhenThereAreSome) {
  int caller = enter();
  const std::string first = out(caller);
  EXPECT_THAT(first, HasSubstr("There are no questions to ask in GENERAL right now."));
  EXPECT_THAT(first, HasSubstr("as soon as there are some"));
  host->advance(60);
  EXPECT_THAT(out(caller), Not(HasSubstr("There are no questions")));

  // The sysop brings a question in: a suggestion, accepted and imported.
  host->type(caller, "suggest iceland");
  host->type(caller, kIcelandQuestion);
  host->type(caller, "Reykjavik");
  EXPECT_THAT(out(caller), HasSubstr("Suggestion 1 waits"));
  int sysop = enter(true);
  host->type(sysop, "accept 1");
  ASSERT_THAT(out(sysop), HasSubstr("accepted into SG000001.QDB"));
  host->type(sysop, "leave");
  host->enter(sysop, "H");
  host->type(sysop, "I");
  host->keys(sysop, "\r");
  host->keys(sysop, "Y");
  host->advance(25);
  const std::string asked = out(caller);
  EXPECT_THAT(asked, HasSubstr("Question 1"));
  EXPECT_THAT(asked, HasSubstr(kIcelandQuestion));
  host->type(caller, "reykjavik");
  EXPECT_THAT(out(caller), HasSubstr("Caller1 got it"));
}

}  // namespace
}  // namespace roomtest

namespace roomtest {
namespace {

// SIGHUP reloads the game too: an edited text shows to whoever comes in
// next, an edited option counts for the room at once.
TEST_F(RoomTest, AReloadTakesTheEditedTextsAndOptions) {
  int a = enter();
  EXPECT_THAT(out(a), HasSubstr("The trivia room"));
  std::string mcv = host->read_file("NV_TRGAM.MCV");
  ASSERT_NE(mcv.find("The trivia room"), std::string::npos);
  mcv = std::regex_replace(mcv, std::regex("The trivia room"), "The quiz hall");
  mcv = std::regex_replace(mcv, std::regex("(\noption 1 number [^=]*= )[^\n]*"), "$0120");
  host->write_file("NV_TRGAM.MCV", mcv);
  ASSERT_TRUE(nvrt::reload_module("NV_TRGAM.MDF"));
  host->advance(60);  // the next round runs under the new round time
  EXPECT_THAT(out(a), HasSubstr("| 20 seconds left |"));
  int b = enter();
  EXPECT_THAT(out(b), HasSubstr("The quiz hall"));
}

}  // namespace
}  // namespace roomtest
