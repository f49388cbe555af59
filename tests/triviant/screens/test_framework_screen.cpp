// What a sysop sees of the list framework: the rendered 80x24 screen.
#include <string>

#include "tests/harness/screen.h"
#include "tests/triviant/screens/test_framework_fixture.h"

namespace fwtest {
namespace {

// Feeds the editor's output into a terminal emulator that lives as long as the test and compares
// whole screen rows after groups of keys. A move may send no more than a line or two, so the
// output of open() has to be fed first and no later output may be dropped; show() sends keys and
// feeds the result in one step.
class FrameworkScreen : public Framework {
 protected:
  void show(std::string_view bytes) {
    keys(bytes);
    screen.feed(take());
  }
  // The entries shown on rows 8 to 22, "eN" plain or "EN" highlighted.
  std::vector<std::string> window() {
    std::vector<std::string> rows;
    for (int row = 8; row <= 22; ++row) rows.push_back(screen.row(row));
    return rows;
  }
  std::vector<std::string> expected(int top, int n, int lit) {
    std::vector<std::string> rows;
    // lit is an entry number, not a window line: expected(15, 5, 19) is e15 to e18, E19 and ten
    // empty rows.
    for (int i = 0; i < 15; ++i) {
      if (i >= n) rows.push_back("");
      else rows.push_back(std::string(top + i == lit ? "E" : "e").append(std::to_string(top + i)));
    }
    return rows;
  }
  Screen screen;
};

TEST_F(FrameworkScreen, ListHighlightAndStatusLine) {
  open(20);
  screen.feed(take());
  EXPECT_EQ(screen.row(1), "TITLE");
  EXPECT_EQ(window(), expected(0, 15, 0));
  EXPECT_TRUE(screen.reverse(8, 1));
  EXPECT_FALSE(screen.reverse(9, 1));
  EXPECT_EQ(screen.row(24), std::string(9, ' ') + "status 20");
}

TEST_F(FrameworkScreen, DownPastTheBottomScrollsOnlyTheWindow) {
  open(20);
  screen.feed(take());
  for (int i = 0; i < 16; ++i) show("\x1b[B");
  EXPECT_EQ(window(), expected(2, 15, 16));
  EXPECT_TRUE(screen.reverse(22, 1));
  // Title and status line stay where they were.
  EXPECT_EQ(screen.row(1), "TITLE");
  EXPECT_EQ(screen.row(24), std::string(9, ' ') + "status 20");
  EXPECT_EQ(screen.row(23), "");
}

TEST_F(FrameworkScreen, PagingHomeAndEnd) {
  open(20);
  screen.feed(take());
  show("\x1b[G");
  EXPECT_EQ(window(), expected(15, 5, 15));
  show("\x1b[G");
  EXPECT_EQ(window(), expected(15, 5, 19));
  show("\x1b[H");
  EXPECT_EQ(window(), expected(0, 15, 0));
  show("\x1b[K");
  EXPECT_EQ(window(), expected(5, 15, 19));
  show("\x1b[I");
  // Page Up goes back fifteen entries, from 19 to 4, and top stops at 0.
  EXPECT_EQ(window(), expected(0, 15, 4));
  show("\x12");
  EXPECT_EQ(window(), expected(0, 15, 0));
}

TEST_F(FrameworkScreen, UpPastTheTopRedrawsTheWindow) {
  open(20);
  screen.feed(take());
  for (int i = 0; i < 15; ++i) show("\x1b[B");
  ASSERT_EQ(window(), expected(1, 15, 15));  // scrolled by one: entry 0 is off the window
  for (int i = 0; i < 15; ++i) show("\x1b[A");
  EXPECT_EQ(window(), expected(0, 15, 0));
}

}  // namespace
}  // namespace fwtest
