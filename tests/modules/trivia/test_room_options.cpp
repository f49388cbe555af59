// The room's options and texts from its message file, at the start and
// after a reload.
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "runtime/nvrt.h"
#include "tests/modules/trivia/room_fixture.h"

namespace roomtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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
