// The room's parts on their own: which lines are commands, texts fitted to
// a screen, and the Room with a host of the test's own (draws it can
// script, output it reads), on the game's message file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/trivia/game_texts.h"
#include "modules/trivia/room.h"
#include "modules/trivia/room_command.h"
#include "modules/trivia/text_wrap.h"
#include "tests/harness/scripted_host.h"

namespace {

using namespace trivia;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(RoomCommand, OnlySlashLinesAndWholeCommandWordsAreCommands) {
  struct Case {
    const char* line;
    const char* verb;  // null: not a command
    const char* rest;
  };
  const Case cases[] = {
      {"leave", "leave", ""},
      {"  Leave ", "leave", ""},
      {"quit", "leave", ""},
      {"EXIT", "leave", ""},
      {"bye", "leave", ""},
      {"x", "leave", ""},
      {"/skip", "skip", ""},
      {"/ players", "players", ""},
      {"/leave it to me", "leave", "it to me"},
      {"hint", "hint", ""},
      {"repeat", "repeat", ""},
      {"category numbers", "category", "numbers"},
      {"category  3", "category", "3"},
      {"suggest science", "suggest", "science"},
      {"accept 1, 7", "accept", "1, 7"},
      {"/accept all", "accept", "all"},
      {"leave it to me", nullptr, nullptr},
      {"skip this one?", nullptr, nullptr},
      {"players are quiet today", nullptr, nullptr},
      {"x marks the spot", nullptr, nullptr},
      {"help me", nullptr, nullptr},
      {"accept it", nullptr, nullptr},
      {"accept", nullptr, nullptr},
      {"skipper", nullptr, nullptr},
      {"hello", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    RoomCommand got;
    const bool is = room_command(c.line, &got);
    ASSERT_EQ(is, c.verb != nullptr) << c.line;
    if (!is) continue;
    EXPECT_EQ(got.verb, c.verb) << c.line;
    EXPECT_EQ(got.rest, c.rest) << c.line;
    EXPECT_TRUE(got.known) << c.line;
  }
  RoomCommand unknown;
  ASSERT_TRUE(room_command("/dance now", &unknown));
  EXPECT_EQ(unknown.verb, "dance");
  EXPECT_FALSE(unknown.known);
}

TEST(TextWrap, BreaksAtBlanksOnlyAndKeepsColoursAndIndents) {
  // 39 columns on a 40-column screen; the colour sequences take none.
  const std::string text =
      "\x1b[1;35mThe trivia room\x1b[0;35m: everyone here gets the same question, and the first right answer "
      "wins it.\x1b[0m\n  \x1b[1;33mskip\x1b[0m           vote to skip the question (all players must "
      "vote)\n";
  EXPECT_EQ(wrap_text(text, 40),
            "\x1b[1;35mThe trivia room\x1b[0;35m: everyone here gets the\n"
            "same question, and the first right\n"
            "answer wins it.\x1b[0m\n"
            "  \x1b[1;33mskip\x1b[0m           vote to skip the\n"
            "  question (all players must vote)\n");
  // A line that fits, to the column, stays; a word longer than a line
  // stays whole on a line of its own.
  EXPECT_EQ(wrap_text(std::string(39, 'a'), 40), std::string(39, 'a'));
  EXPECT_EQ(wrap_text("ab " + std::string(45, 'c') + " d", 40), "ab\n" + std::string(45, 'c') + "\nd");
}

// A room host of the test: draws from a script (none when it runs out),
// output kept per channel, wins noted.
class ScriptHost : public RoomHost {
 public:
  void send(int channel, const std::string& text) override { out[channel] += text; }
  nv_trvnt_question draw(const std::string& scope) override {
    scopes.push_back(scope);
    nv_trvnt_question q{};
    if (questions == 0) return q;
    --questions;
    q.qnum = static_cast<int32_t>(scopes.size());
    q.points = 10;
    std::snprintf(q.category, sizeof q.category, "%s", scope == "GENERAL" ? "ICELAND" : scope.c_str());
    std::snprintf(q.answer, sizeof q.answer, "%s", answer.c_str());
    std::snprintf(q.text, sizeof q.text, "What is the capital of Iceland?");
    return q;
  }
  void record_win(const std::string& player, const std::string&, int, int streak) override {
    wins.push_back(player + " " + std::to_string(streak));
  }
  std::string take(int channel) {
    std::string s = out[channel];
    out[channel].clear();
    return s;
  }
  int questions = 1000;
  std::string answer = "Reykjavik";  // of every question drawn
  std::vector<std::string> scopes;   // of every draw, in order
  std::vector<std::string> wins;
  std::map<int, std::string> out;
};

class RoomParts : public ::testing::Test {
 protected:
  void SetUp() override {
    HostOptions o;
    o.load_module = false;
    o.game = true;  // only NV_TRGAM.MCV is written
    site = std::make_unique<ScriptedHost>(o);
    ASSERT_TRUE(site->start()) << site->error();
    ASSERT_TRUE(texts.open("NV_TRGAM.MCV"));
    room = std::make_unique<Room>(&host, &texts, options);
    room->tick(now);
  }
  void advance(int seconds) {
    for (int i = 0; i < seconds; ++i) room->tick(now += 1000);
  }
  std::unique_ptr<ScriptedHost> site;
  GameTexts texts;
  GameOptions options;
  ScriptHost host;
  std::unique_ptr<Room> room;
  int64_t now = 0;
};

TEST_F(RoomParts, AnEmptyRoomAsksNothing) {
  room->join(1, "Ann");
  ASSERT_EQ(host.scopes.size(), 1u);
  room->say(1, "Reykjavik");
  room->leave(1);  // during the pause after a win
  advance(600);
  EXPECT_EQ(host.scopes.size(), 1u);
  room->join(2, "Bob");
  EXPECT_EQ(host.scopes.size(), 2u);
  room->vote_skip(2);
  room->leave(2);
  advance(600);
  EXPECT_EQ(host.scopes.size(), 2u);
}

TEST_F(RoomParts, ARoomWithNothingToAskSaysSoOnceAndStartsWhenThereIsSomething) {
  host.questions = 0;
  room->join(1, "Ann");
  EXPECT_THAT(host.take(1), HasSubstr("There are no questions to ask in GENERAL right now."));
  advance(3 * options.pause_seconds);
  EXPECT_EQ(host.scopes.size(), 4u);  // tried again after every pause
  room->join(2, "Bob");
  EXPECT_THAT(host.take(2), HasSubstr("as soon as there are some"));
  EXPECT_THAT(host.take(1), Not(HasSubstr("There are no questions")));
  host.questions = 1;
  advance(options.pause_seconds);
  EXPECT_EQ(room->phase(), Room::Phase::kAsking);
  EXPECT_THAT(host.take(1), HasSubstr("What is the capital of Iceland?"));
}

TEST_F(RoomParts, APickLastsTheQuestionsItSaysThenGeneralComesBack) {
  room->join(1, "Ann");
  room->pick_category(1, "NUMBERS");
  EXPECT_THAT(host.take(1), HasSubstr("Ann picks NUMBERS for the next 5 questions."));
  for (int i = 0; i < 6; ++i) {
    room->vote_skip(1);
    advance(options.pause_seconds);
  }
  const std::vector<std::string> expected = {"GENERAL", "NUMBERS", "NUMBERS", "NUMBERS",
                                             "NUMBERS", "NUMBERS", "GENERAL"};
  EXPECT_EQ(host.scopes, expected);
  EXPECT_THAT(host.take(1), HasSubstr("The pick of NUMBERS is over: back to GENERAL."));
}

TEST_F(RoomParts, OnlyAnotherPlayersWinBreaksAStreak) {
  room->join(1, "Ann");
  room->join(2, "Bob");
  auto next = [&] { advance(options.pause_seconds); };
  room->say(1, "reykjavik");
  next();
  room->vote_skip(1);
  room->vote_skip(2);  // a skip breaks nothing
  next();
  advance(options.round_seconds);  // nor does a time-up
  next();
  room->say(1, "reykjavik");
  next();
  host.take(1);
  room->say(2, "reykjavik");
  EXPECT_EQ(host.wins, (std::vector<std::string>{"Ann 1", "Ann 2", "Bob 1"}));
  EXPECT_THAT(host.take(1), HasSubstr("Bob broke Ann's streak of 2."));
  next();
  host.take(2);
  room->say(1, "reykjavik");  // Bob's streak of one ends without a word
  EXPECT_THAT(host.take(2), Not(HasSubstr("broke")));
}

TEST_F(RoomParts, AHintShowsTheNextClueForEveryoneAndLowersThePoints) {
  room->join(1, "Ann");
  room->join(2, "Bob");
  host.take(1);
  room->hint(2);
  const std::string seen = host.take(1);
  EXPECT_THAT(seen, HasSubstr("Bob asks for a hint."));
  EXPECT_THAT(seen, HasSubstr("8 points now"));
  EXPECT_EQ(room->points_now(), 8);
  room->hint(2);
  room->hint(2);
  EXPECT_EQ(room->points_now(), 4);
  host.take(2);
  room->hint(2);  // 60 seconds, a clue every 15: three clues at most
  EXPECT_THAT(host.take(2), HasSubstr("There are no more clues for this question."));
  EXPECT_EQ(room->points_now(), 4);
  // The timed clues go on from there, without showing one twice.
  host.take(1);
  advance(45);
  EXPECT_THAT(host.take(1), Not(HasSubstr("Clue")));
  room->repeat(1);
  EXPECT_THAT(host.take(1), HasSubstr("What is the capital of Iceland?"));
}

// An answer of several forms is shown by its first, when won and when the
// time runs out.
TEST_F(RoomParts, TheWinAndTheTimeUpShowTheFirstForm) {
  host.answer = "Abraham Lincoln|Lincoln";
  room->join(1, "Ann");
  host.take(1);
  room->say(1, "lincoln");
  std::string seen = host.take(1);
  EXPECT_THAT(seen, HasSubstr("Ann got it: Abraham Lincoln"));
  EXPECT_THAT(seen, Not(HasSubstr("Lincoln|")));
  advance(options.pause_seconds);
  advance(options.round_seconds);
  seen = host.take(1);
  EXPECT_THAT(seen, HasSubstr("The answer was: \x1b[1;37mAbraham Lincoln\x1b[0m\n"));
}

TEST_F(RoomParts, HintsTogetherTakeNoMoreThanThreeQuartersOfThePoints) {
  GameOptions dear = options;
  dear.clue_percent = 40;
  room->set_options(dear);
  room->join(1, "Ann");
  room->hint(1);
  EXPECT_EQ(room->points_now(), 6);
  room->hint(1);
  room->hint(1);
  EXPECT_EQ(room->points_now(), 3);  // 10 less three quarters, not 1
  host.take(1);
  room->say(1, "reykjavik");
  EXPECT_THAT(host.take(1), HasSubstr("+3 points"));
}

TEST_F(RoomParts, AnAccountSitsOnceAndAPlayerAloneHearsAWrongAnswerIsNotIt) {
  EXPECT_TRUE(room->join(1, "Ann"));
  EXPECT_FALSE(room->join(2, "ANN"));
  EXPECT_THAT(host.take(2), HasSubstr("You are in the room already, on another line."));
  EXPECT_EQ(room->seats().size(), 1u);
  room->say(1, "Oslo");
  EXPECT_THAT(host.take(1), HasSubstr("No, that is not it."));
  room->join(3, "Bob");
  host.take(1);
  room->say(1, "Oslo");
  EXPECT_THAT(host.take(1), Not(HasSubstr("not it")));
  EXPECT_THAT(host.take(3), HasSubstr("Oslo"));
}

}  // namespace
