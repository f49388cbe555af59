// The room's categories on the scripted host: the pool read in slices, the
// category list in pages on the caller's screen, a pick and the categories
// that give way to GENERAL.
#include <string>

#include "tests/modules/trivia/room_fixture.h"

namespace roomtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

}  // namespace
}  // namespace roomtest
