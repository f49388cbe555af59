// The list framework: entering and leaving, key decoding, movement over a
// counted list, and the bytes each move sends.
#include <string>

#include "tests/triviant/screens/test_framework_fixture.h"

namespace fwtest {
namespace {

// Drives a ListEditor through the runtime with the bytes a terminal sends, and compares the bytes
// that come back, or the editor's fields, with exact expectations. open() builds and starts the
// editor, keys() raises one event per byte, and take() hands over the collected output and empties
// it, so a test of a single move first calls take() to drop what came before. The helpers below
// rebuild the output from the cursor positions, entry texts and clearing codes that the editor
// sends, which makes the order of drawing part of what is tested.
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kPageDown = "\x1b[G";
const std::string kPageUp = "\x1b[I";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[K";

std::string times(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// Entry i drawn on window line at, plain or highlighted.
std::string plain(int at, int i) {
  const std::string row = "\x1b[" + std::to_string(at + 7) + ";1H";
  return row + "e" + std::to_string(i) + row;
}
std::string lit(int at, int i) {
  const std::string row = "\x1b[" + std::to_string(at + 7) + ";1H";
  return row + "\x1b[7mE" + std::to_string(i) + "\x1b[0m" + row;
}
std::string cleared_rows() {
  std::string out;
  for (int row = 8; row <= 22; ++row) out += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
  return out;
}
// The page from entry top, n entries.
std::string page(int top, int n) {
  std::string out = cleared_rows();
  for (int i = 0; i < n; ++i) out += plain(i + 1, top + i);
  return out;
}
std::string status_line(int n) {
  // The status row lies outside the scroll region 8 to 22, so the region is widened to the whole
  // screen for it and set back, with the cursor saved and restored around both.
  return "\x1b[s\x1b[1;24r\x1b[24;10Hstatus " + std::to_string(n) + "\x1b[8;22r\x1b[u";
}

TEST_F(Framework, StartDrawsTheWholeScreenAndSwitchesToCharacterMode) {
  open(2);
  // Entry 0 is drawn twice: page(0, 2) puts e0 and e1 on rows 8 and 9, then lit(1, 0) writes E0
  // over e0.
  EXPECT_EQ(take(), "\x13\x1b[1;24r\x1b[H\x1b[0;1;37m\x1b[2JTITLE\x1b[8;22r\x1b[1;1H" + page(0, 2) +
                        lit(1, 0) + status_line(2));
  EXPECT_EQ(nvrt::mode(channel), 1);
  EXPECT_EQ(usrptr->substt, 500);
  EXPECT_EQ(usrptr->flags & 0x2001, 0x2001);
  EXPECT_EQ(editor->line, 1);
  EXPECT_EQ(editor->bottom, 1);
}

TEST_F(Framework, CtrlXLeavesToLineModeAndQueuesEvent3) {
  open(3);
  take();
  keys("\x18");
  EXPECT_EQ(take(), "\x1b[1;24r\x1b[2J\x1b[24;1H");
  EXPECT_EQ(nvrt::mode(channel), 0);
  EXPECT_EQ(usrptr->flags & 0x2001, 0);
  EXPECT_EQ(events, std::vector<int>{3});
  EXPECT_EQ(editor->calls, std::vector<std::string>{"leave"});
}

struct Move {
  const char* name;
  int count;
  std::string keys;
  int top, cur, bottom, line;
};
// GoogleTest finds this by argument lookup and prints the case name in failures, not the bytes of
// the struct.
void PrintTo(const Move& c, std::ostream* os) { *os << c.name; }

class Movement : public Framework, public ::testing::WithParamInterface<Move> {};

TEST_P(Movement, EndsAt) {
  const Move& m = GetParam();
  open(m.count);
  keys(m.keys);
  EXPECT_EQ(editor->top, m.top);
  EXPECT_EQ(editor->cur, m.cur);
  EXPECT_EQ(editor->bottom, m.bottom);
  EXPECT_EQ(editor->line, m.line);
  EXPECT_TRUE(editor->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Framework, Movement,
    ::testing::Values(
        Move{"StartOnAShortList", 5, "", 0, 0, 4, 1},
        Move{"DownScrollsPastLine15", 20, times(kDown, 15), 1, 15, 15, 15},
        Move{"UpPastLine1ShiftsTheWindow", 20, times(kDown, 15) + times(kUp, 15), 0, 0, 14, 1},
        Move{"DownOnTheLastEntryStays", 3, times(kDown, 5), 0, 2, 2, 3},
        Move{"UpOnTheFirstEntryStays", 3, kUp, 0, 0, 2, 1},
        Move{"PageDownKeepsTheWindowLine", 40, times(kDown, 3) + kPageDown, 15, 18, 29, 4},
        Move{"PageDownFromEntry10Of20", 20, times(kDown, 10) + kPageDown, 15, 19, 19, 5},
        Move{"PageDownOnTheLastPage", 20, kPageDown + kPageDown, 15, 19, 19, 5},
        Move{"PageDownAtTheEndStays", 20, kPageDown + kPageDown + kPageDown, 15, 19, 19, 5},
        Move{"PageUpOnTheFirstPage", 20, times(kDown, 3) + kPageUp, 0, 0, 14, 1},
        Move{"PageUpFromTheLastPage", 20, kPageDown + kPageUp, 0, 0, 14, 1},
        Move{"EndOnALongList", 20, kEnd, 5, 19, 19, 15}, Move{"HomeAfterEnd", 20, kEnd + kHome, 0, 0, 14, 1},
        Move{"EndOnAShortList", 5, kEnd, 0, 4, 4, 5}, Move{"HomeOnAShortList", 5, kEnd + kHome, 0, 0, 4, 1},
        Move{"CtrlCPagesDown", 20, "\x03", 15, 15, 19, 1}, Move{"CtrlRPagesUp", 20, "\x03\x12", 0, 0, 14, 1},
        Move{"SecondEscRestartsTheSequence", 5, kDown + "\x1b\x1b[A", 0, 0, 4, 1},
        Move{"RepeatedBracketKeepsTheSequence", 5, kDown + "\x1b[[A", 0, 0, 4, 1},
        // The keys of today's terminals: no digit of them reaches on_key.
        Move{"TildePageDown", 40, times(kDown, 3) + "\x1b[6~", 15, 18, 29, 4},
        Move{"TildePageUp", 20, "\x1b[6~\x1b[5~", 0, 0, 14, 1},
        Move{"TildeEnd", 20, "\x1b[4~", 5, 19, 19, 15}, Move{"TildeEndOfRxvt", 20, "\x1b[8~", 5, 19, 19, 15},
        Move{"XtermEnd", 20, "\x1b[F", 5, 19, 19, 15}, Move{"TildeHome", 20, kEnd + "\x1b[1~", 0, 0, 14, 1},
        Move{"TildeHomeOfRxvt", 20, kEnd + "\x1b[7~", 0, 0, 14, 1},
        Move{"ModifiersAfterTheParameter", 20, kEnd + "\x1b[1;5H" + "\x1b[6;2~", 15, 15, 19, 1},
        Move{"UnknownTildeKeyDoesNothing", 20, kDown + "\x1b[2~\x1b[15~\x1b[99999~", 0, 1, 14, 2},
        // A terminal in application cursor mode: ESC O and the letter.
        Move{"Ss3Down", 20, times("\x1bOB", 15), 1, 15, 15, 15},
        Move{"Ss3Up", 20, times("\x1bOB", 3) + "\x1bOA", 0, 2, 14, 3},
        Move{"Ss3End", 20, "\x1bOF", 5, 19, 19, 15}, Move{"Ss3Home", 20, "\x1bOF\x1bOH", 0, 0, 14, 1},
        Move{"Ss3RightAndLeftDoNothing", 20, "\x1bOB\x1bOC\x1bOD", 0, 1, 14, 2}),
    [](const ::testing::TestParamInfo<Move>& info) { return std::string(info.param.name); });

TEST_F(Framework, DownOnLine15ScrollsWithOneLineFeed) {
  open(20);
  keys(times(kDown, 14));
  take();
  keys(kDown);
  // Entry 14 loses its highlight first, which leaves the cursor on row 22, the bottom of the
  // scroll region. There the line feed scrolls the window up by one, and the new entry goes on the
  // freed row.
  EXPECT_EQ(take(), plain(15, 14) + "\n" + lit(15, 15));
  EXPECT_EQ(editor->line, 15);
}

TEST_F(Framework, OneLineMoveRedrawsOnlyTheTwoLines) {
  open(20);
  take();
  keys(kDown);
  EXPECT_EQ(take(), plain(1, 0) + lit(2, 1));
  keys(kUp);
  EXPECT_EQ(take(), plain(2, 1) + lit(1, 0));
}

TEST_F(Framework, UpOnLine1WithEntriesAboveRedrawsThePage) {
  open(20);
  keys(times(kDown, 15) + times(kUp, 14));
  take();
  keys(kUp);
  EXPECT_EQ(take(), plain(1, 1) + page(0, 15) + lit(1, 0));
}

TEST_F(Framework, MovesPastTheEndsRedrawTheSameLine) {
  open(3);
  keys(times(kDown, 2));
  take();
  keys(kDown);
  EXPECT_EQ(take(), plain(3, 2) + lit(3, 2));
  keys(kHome + kUp);
  take();
  keys(kUp);
  EXPECT_EQ(take(), plain(1, 0) + lit(1, 0));
}

TEST_F(Framework, PageMovesClearAndRedrawTheWindow) {
  open(20);
  take();
  keys(kPageDown);
  // The window is cleared, then drawn (which clears it again).
  EXPECT_EQ(take(), plain(1, 0) + cleared_rows() + page(15, 5) + lit(1, 15));
  keys(kPageDown + kPageDown);
  take();
  keys(kPageDown);
  EXPECT_EQ(take(), plain(5, 19) + lit(5, 19));
}

TEST_F(Framework, EndWithTheLastEntryShownRedrawsThePage) {
  open(5);
  take();
  keys(kEnd);
  EXPECT_EQ(take(), plain(1, 0) + page(0, 5) + lit(5, 4));
  keys(kEnd);
  EXPECT_EQ(take(), plain(5, 4) + lit(5, 4));
}

TEST_F(Framework, HomeOnTheFirstPageOnlyMovesTheHighlight) {
  open(20);
  keys(times(kDown, 4));
  take();
  keys(kHome);
  EXPECT_EQ(take(), plain(5, 4) + lit(1, 0));
}

TEST_F(Framework, KeysTheDispatcherLeavesToTheEditor) {
  open(5);
  keys(kDown);
  // A "[" without ESC is swallowed and the letter is an ordinary key.
  keys("[A");
  // ESC and then a byte in no row of the table: the state stays for on_key.
  keys("\x1bx");
  keys("\x1b[z");
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"key A", "key x", "key z"}));
  // The state seen with each key: 0 without ESC, 1 after ESC, 3 after ESC and the bracket.
  EXPECT_EQ(editor->keys_state, (std::vector<int16_t>{0, 0x0001, 0x0003}));
  EXPECT_EQ(editor->cur, 1);
}

TEST_F(Framework, AnOAfterNoEscAndAByteAfterEscOAreKeys) {
  open(5);
  keys("O");
  keys("\x1bOx");
  keys("\x1bO\x1b[B");  // a new ESC after ESC O starts afresh
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"key O", "key x"}));
  EXPECT_EQ(editor->cur, 1);
}

TEST_F(Framework, DelDoesNotBreakAPendingSequence) {
  open(5);
  keys(kDown);
  keys("\x1b\x7f[A");
  EXPECT_EQ(editor->calls, std::vector<std::string>{"delete"});
  EXPECT_EQ(editor->cur, 0);
}

TEST_F(Framework, TheDeleteKeyIsDelAndDigitsOutsideASequenceAreKeys) {
  open(5);
  keys("\x1b[3~");
  keys("5~");
  keys("\x1b[3;5~");
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"delete", "key 5", "key ~", "delete"}));
}

TEST_F(Framework, EnterCtrlSAndCtrlLEndASequence) {
  open(5);
  keys("\x1b\r\x1b[\x13");
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"enter", "ctrl-s"}));
  EXPECT_EQ(editor->esc_state, 0);
  keys("\x1b[");
  take();
  keys("\x0c");
  EXPECT_EQ(editor->esc_state, 0);
  const std::string redraw = take();
  // rfind from position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(redraw.rfind("\x13\x1b[1;24r", 0), 0u) << redraw;
  // After the redraw "A" is an ordinary key again.
  keys("A");
  EXPECT_EQ(editor->calls.back(), "key A");
}

TEST_F(Framework, AnEventWithoutACharacterRedraws) {
  open(3);
  keys(kDown);
  take();
  // Called outside an event, so nothing sends the output; flush() does that below.
  editor->on_input();
  EXPECT_EQ(flush(), "\x13\x1b[1;24r\x1b[H\x1b[0;1;37m\x1b[2JTITLE\x1b[8;22r\x1b[1;1H" + page(0, 3) +
                         lit(2, 1) + status_line(3));
}

}  // namespace
}  // namespace fwtest
