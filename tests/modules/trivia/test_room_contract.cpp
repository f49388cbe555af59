// The trivia room's promises as callers meet them, each a slip a developer
// could make: a vote of a player who left, the best streak, the number of
// clues, the no-repeat share and its new cycle, an accepted pack beside an
// existing one, and what a terminal is sent of a question's control bytes.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/cat_host.h"
#include "tests/modules/trivia/room_fixture.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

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

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A player who leaves takes the vote along: the ones still there must all
// vote.
TEST_F(RoomTest, AVoteToSkipLeavesWithThePlayer) {
  int a = enter(), b = enter(), c = enter();
  host->type(a, "skip");
  host->type(a, "leave");
  for (int ch : {b, c}) out(ch);
  host->type(b, "skip");
  const std::string seen = out(c);
  EXPECT_THAT(seen, HasSubstr("Caller2 votes to skip (1 of 2)."));
  EXPECT_THAT(seen, Not(HasSubstr("Skipped.")));
  host->type(c, "skip");
  EXPECT_THAT(out(b), HasSubstr("Skipped."));
}

// The best streak is the longest run of questions won, not the latest.
TEST_F(RoomTest, TheBestStreakIsTheLongestNotTheLatest) {
  int sysop = enter(true);
  int other = enter();
  for (int i = 0; i < 2; ++i) {
    host->type(sysop, "reykjavik");
    host->advance(5);
  }
  host->type(other, "reykjavik");  // ends the sysop's run of two
  host->advance(5);
  host->type(sysop, "reykjavik");
  out(sysop);
  host->type(sysop, "scores");
  EXPECT_THAT(out(sysop), HasSubstr("(3 right answers, best streak 2)"));
}

// With a round of 60 seconds and a clue every 15, clues come at 15, 30 and
// 45 seconds and no more; each shows one letter more of the answer
// ("Reykjavík", nine letters), and even the last shows no more than half.
TEST_F(RoomTest, ThreeCluesInARoundOfSixtySecondsTheLastHidingLetters) {
  int a = enter();
  out(a);
  std::vector<size_t> hidden;
  for (int at = 1; at < 60; ++at) {
    host->advance(1);
    const std::string seen = out(a);
    const size_t clue = seen.find("Clue: ");
    if (clue == std::string::npos) continue;
    EXPECT_TRUE(at == 15 || at == 30 || at == 45) << "a clue at " << at << " seconds";
    const std::string mask = seen.substr(clue, seen.find('\n', clue) - clue);
    hidden.push_back(count_of(mask, "_"));
  }
  EXPECT_EQ(hidden, (std::vector<size_t>{7, 6, 5}));
  host->advance(1);
  EXPECT_THAT(out(a), HasSubstr("Time is up!"));
}

// 80% of NUMBERS' ten questions: a cycle asks eight different ones, and
// the ninth question begins a new cycle. Twenty-four questions, by skipping.
TEST_F(RoomTest, EachCycleAsksTheShareWithoutARepeatAndThenBeginsAgain) {
  int a = enter();
  host->type(a, "category numbers");
  host->type(a, "skip");
  host->advance(5);
  std::vector<int> asked;
  for (int i = 0; i < 24; ++i) {
    const int n = number_asked(out(a));
    ASSERT_NE(n, 0) << "question " << i;
    asked.push_back(n);
    host->type(a, "category numbers");  // a pick lasts a few questions
    host->type(a, "skip");
    host->advance(5);
  }
  // The first cycle asks eight different questions. When the memory
  // clears, the last five asked (half the pool) still wait, so no question
  // comes back within six draws of its last; and the ninth draw begins the
  // new cycle, since the two left unasked are not all it may give.
  EXPECT_EQ(std::set<int>(asked.begin(), asked.begin() + 8).size(), 8u) << ::testing::PrintToString(asked);
  for (size_t at = 0; at + 6 <= asked.size(); ++at) {
    EXPECT_EQ(std::set<int>(asked.begin() + at, asked.begin() + at + 6).size(), 6u)
        << "draws " << at << " to " << at + 5 << ": " << ::testing::PrintToString(asked);
  }
  const std::set<int> first_cycle(asked.begin(), asked.begin() + 8);
  bool from_first_cycle = false;
  for (size_t at = 8; at < 11; ++at) from_first_cycle |= first_cycle.count(asked[at]) != 0;
  EXPECT_TRUE(from_first_cycle) << ::testing::PrintToString(asked);
}

// An accepted suggestion never takes the name of a pack that is there: the
// pack stays as it was, and the suggestion gets the next free name.
TEST_F(RoomTest, AnAcceptedPackLeavesAnExistingOneAlone) {
  host->write_file("SG000001.QDB", "a pack of the sysop's own");
  int caller = enter();
  host->type(caller, "suggest");
  host->type(caller, "empty");
  host->type(caller, "Which planet has the most known moons?");
  host->type(caller, "Saturn");
  int sysop = enter(true);
  host->type(sysop, "accept 1");
  EXPECT_THAT(out(sysop), HasSubstr("Suggestion 1 accepted into SG000002.QDB"));
  EXPECT_EQ(host->read_file("SG000001.QDB"), "a pack of the sysop's own");
  EXPECT_TRUE(host->exists("SG000002.QDB"));
}

// The question service hands texts on as stored; the room shows them
// without their control bytes, each a blank.
class RawTextRoomTest : public RoomTest {
 protected:
  void SetUp() override {
    std::string categories, database;
    {
      CatHost bare;
      ASSERT_TRUE(bare.make_question_file());
      {
        NV_TRCat_List list("NV_TRCAT.DB");
        list.add_category("raw", 1);
        NV_TRQDB db(&list, "NV_TRQDB.DAT");
        db.add_question("RAW", "Which\x1b[2J byte\tis\x07this\x7f?", "X\x1b[31mY", 10);
      }
      categories = bare.read_file("NV_TRCAT.DB");
      database = bare.read_file("NV_TRQDB.DAT");
    }
    options.game = true;
    host = std::make_unique<ScriptedHost>(options);
    host->write_file("NV_TRCAT.DB", categories);
    host->write_file("NV_TRQDB.DAT", database);
    start();
  }
};

TEST_F(RawTextRoomTest, ControlBytesOfAQuestionReachNoTerminal) {
  int a = enter();
  host->advance(15);  // a clue
  host->advance(45);  // the time is up: the answer is shown
  const std::string seen = host->all_output(a);
  EXPECT_THAT(seen, HasSubstr("Which [2J byte is this ?"));
  EXPECT_THAT(seen, HasSubstr("The answer was: \x1b[1;37mX [31mY"));
  for (const char* raw : {"Which\x1b[2J", "byte\tis", "is\x07this", "this\x7f?", "X\x1b[31mY"})
    EXPECT_THAT(seen, Not(HasSubstr(raw))) << ::testing::PrintToString(std::string(raw));
}

}  // namespace
}  // namespace roomtest
