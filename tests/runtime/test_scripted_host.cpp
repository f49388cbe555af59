// The scripted host with the probe module: loading, dispatch of lines, keys
// and events, timers, the rendered screen, notices and mail.
#include "tests/harness/scripted_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/background.h"
#include "host/modules.h"

using ::testing::HasSubstr;

namespace {

const char* kProbeMessages =
    "; the probe module's texts\n"
    "option 2 number -1 32767 = 7\n"
    "message 10 {\n"
    "\\e[1;33mProbe\\e[0m %d:%s|\n"
    "}\n"
    "message 20 {\n"
    "Dear sysop: %s %d\n"
    "From the probe\n"
    "}\n";

HostOptions probe_options() {
  HostOptions o;
  o.message_file = kProbeMessages;
  o.library = NV_BUILD_DIR "/lib/libnv_rtprobe.so";
  return o;
}

class ScriptedHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.start()) << host.error(); }
  // A user inside the probe module at substate 10, its entry output taken.
  int at_menu() {
    int ch = host.connect();
    host.enter(ch, "x");
    host.output(ch);
    return ch;
  }
  ScriptedHost host{probe_options()};
};

TEST_F(ScriptedHostTest, EntersTheModuleAndRendersItsOutput) {
  int ch = host.connect();
  ASSERT_GE(ch, 0);
  host.enter(ch, "go now");
  EXPECT_EQ(host.output(ch), "\x1b[1;33mProbe\x1b[0m 2:go now|");
  EXPECT_EQ(host.output(ch), "");
  EXPECT_EQ(host.screen(ch).row(1), "Probe 2:go now|");
  EXPECT_TRUE(host.screen(ch).bold(1, 1));
  EXPECT_EQ(host.screen(ch).fg(1, 1), 3);
  EXPECT_FALSE(host.screen(ch).bold(1, 7));
  EXPECT_EQ(host.screen(ch).cursor_row(), 1);
  EXPECT_EQ(host.screen(ch).cursor_col(), 16);
  EXPECT_THAT(host.notices(), ::testing::ElementsAre("Probe: Initializing"));
}

TEST_F(ScriptedHostTest, LeavingTheModuleReturnsToTheTopLevel) {
  int ch = at_menu();
  host.type(ch, "AB X C");
  EXPECT_EQ(host.output(ch), "[A][B][bye]");
  EXPECT_EQ(host.returns_to_host(ch), 1);
  EXPECT_EQ(host.user_record(ch)->state, 0);
}

TEST_F(ScriptedHostTest, KeysInCharacterModeCarryOneByteEach) {
  int ch = at_menu();
  host.type(ch, "C");
  EXPECT_EQ(host.mode(ch), 1);
  host.output(ch);
  host.keys(ch, "\x1b[A");
  EXPECT_EQ(host.output(ch), "[key 1 27 0][key 1 91 0][key 1 65 0]");
  // A line typed in character mode arrives key by key, and its Enter too,
  // as nvhost hands it on.
  host.type(ch, "ab");
  EXPECT_EQ(host.output(ch), "[key 1 97 0][key 1 98 0][key 1 13 0]");
}

// Keys typed right behind the key that leaves character mode are the next
// line, as nvhost takes them, not keys of a screen that is gone.
TEST_F(ScriptedHostTest, TypeAheadBehindTheKeyThatLeavesCharacterModeIsALine) {
  int ch = at_menu();
  host.type(ch, "C");
  host.output(ch);
  host.keys(ch, "qAB\r");
  EXPECT_EQ(host.mode(ch), 0);
  EXPECT_THAT(host.output(ch), HasSubstr("[A][B]"));
}

TEST_F(ScriptedHostTest, StatusThreeThroughTheDefaultHandlerGivesAnEmptyLine) {
  int ch = at_menu();
  host.type(ch, "C");
  host.output(ch);
  host.keys(ch, "q");
  EXPECT_EQ(host.output(ch), "[key 1 113 0][status 3][empty]");
  EXPECT_EQ(host.mode(ch), 0);
}

TEST_F(ScriptedHostTest, QueuedEventsComeInOrderAfterTheRoutine) {
  int ch = at_menu();
  host.type(ch, "JA");
  // 242 is queued while 240 is handled: it comes after 241.
  EXPECT_EQ(host.output(ch), "[A][event 240][event 241][event 242]");
}

TEST_F(ScriptedHostTest, TimersRunWhenTheClockIsAdvanced) {
  int ch = at_menu();
  uint32_t start = hrtval();
  host.type(ch, "T");
  host.advance_ms(1999);
  EXPECT_EQ(host.output(ch), "");
  host.advance_ms(1);
  EXPECT_EQ(host.output(ch), "tick 1 at " + std::to_string(start + 2 * 65536u) + "\n");
}

TEST_F(ScriptedHostTest, MailGoesToTheSysopMailbox) {
  int ch = at_menu();
  host.type(ch, "M");
  EXPECT_EQ(host.output(ch), "[mail 1]");
  std::string box = host.mailbox();
  EXPECT_THAT(box, HasSubstr("\nFrom: Probe Module\nTo: Sysop\nSubject: Probe\n"));
  EXPECT_THAT(box, HasSubstr("\n\nDear sysop: one 2\n>From the probe\n\n"));
  EXPECT_EQ(box.rfind("From Probe_Module ", 0), 0u);
}

TEST_F(ScriptedHostTest, OptionsAreReadFromTheFileAsItIsNow) {
  int ch = at_menu();
  host.type(ch, "O");
  EXPECT_EQ(host.output(ch), "[opt 7]");
  std::string edited = kProbeMessages;
  edited.replace(edited.find("= 7"), 3, "= 12");
  host.write_file("NV_TRVNT.MCV", edited);
  host.type(ch, "O");
  EXPECT_EQ(host.output(ch), "[opt 12]");
}

TEST_F(ScriptedHostTest, ExportsReloadAndShutdown) {
  auto reloads = host.symbol<int (*)()>("probe_reloads");
  ASSERT_NE(reloads, nullptr);
  EXPECT_TRUE(host.reload());
  EXPECT_TRUE(host.reload());
  EXPECT_EQ(reloads(), 2);
  host.connect();
  host.cleanup();
  host.shutdown();
  EXPECT_THAT(host.notices(),
              ::testing::ElementsAre("Probe: Initializing", "Probe: Clean up", "Probe: Shutting down"));
  EXPECT_THAT(host.host_log(), HasSubstr("notice Probe: Shutting down\n"));
}

int works = 0;
int works_seen_later = -1;
void count_job(void* arg) { ++*static_cast<int*>(arg); }
void timer_starts_a_job() { nv_rtbackground(count_job, nullptr, &works); }
void timer_looks() { works_seen_later = works; }

// Background jobs run after each timer routine and at the end of an
// advance, or, held, only when the test runs them.
TEST(ScriptedHostBackground, JobsRunAtAnAdvanceOrWhenTheTestRunsThem) {
  for (bool held : {false, true}) {
    HostOptions o = probe_options();
    o.hold_background = held;
    ScriptedHost host(o);
    ASSERT_TRUE(host.start()) << host.error();
    works = 0;
    nv_rtbackground(count_job, nullptr, &works);
    EXPECT_EQ(works, 0) << held;
    host.advance_ms(1);
    EXPECT_EQ(works, held ? 0 : 1);
    EXPECT_EQ(host.run_background(), held ? 1u : 0u);
    EXPECT_EQ(works, 1);
    // A job a timer started has run before the next timer of the advance.
    rtkick(1, timer_starts_a_job);
    rtkick(2, timer_looks);
    host.advance(3);
    EXPECT_EQ(works_seen_later, held ? 1 : 2);
    EXPECT_EQ(host.run_background(), held ? 1u : 0u);
  }
}

TEST(ScriptedHostStart, AModuleThatDoesNotLoadFailsTheStart) {
  HostOptions o = probe_options();
  o.library = "lib/missing.so";
  ScriptedHost host(o);
  EXPECT_FALSE(host.start());
  EXPECT_THAT(host.error(), HasSubstr("missing.so"));
}

TEST(Screen, RendersCodePage437AndLineEndsAsTheTelnetHostSends) {
  Screen s(4, 20);
  s.feed(
      "A\xff"
      "B\n\xc9\xcd\xbb\r\n\x1b[7mR");
  EXPECT_EQ(s.row(1), "A\u00a0B");
  EXPECT_EQ(s.row(2), "\u2554\u2550\u2557");
  EXPECT_EQ(s.row(3), "R");
  EXPECT_TRUE(s.reverse(3, 1));
  EXPECT_FALSE(s.reverse(2, 1));
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(s.text(), "A\u00a0B\n\u2554\u2550\u2557\nR\n");
}

TEST(Screen, SavesAndRestoresTheCursorTheAnsiSysWay) {
  Screen s;
  // The status line convention: save, whole-screen region, write, region
  // 8 to 22 (which homes the cursor), restore; cut anywhere between feeds.
  std::string seq = "\x1b[5;7H\x1b[s\x1b[1;24r\x1b[24;10Hstatus\x1b[8;22r\x1b[u";
  for (size_t cut = 0; cut <= seq.size(); ++cut) {
    Screen t;
    t.feed(seq.substr(0, cut));
    t.feed(seq.substr(cut));
    EXPECT_EQ(t.cursor_row(), 5) << cut;
    EXPECT_EQ(t.cursor_col(), 7) << cut;
    EXPECT_EQ(t.row(24), "         status") << cut;
  }
  // Inside the restored region, a line feed on row 22 scrolls rows 8 to 22.
  s.feed("\x1b[8;22r\x1b[8;1Htop\x1b[22;1Hbottom\x1b[s\x1b[1;24r\x1b[24;1Hst\x1b[8;22r\x1b[u\n");
  EXPECT_EQ(s.row(8), "");
  EXPECT_EQ(s.row(21), "bottom");
  EXPECT_EQ(s.row(24), "st");
}

}  // namespace
