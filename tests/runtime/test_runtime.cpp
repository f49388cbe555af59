// The runtime's dispatch, users, timers, clock, notices and mail, driven
// through the front-end API with modules registered by the test itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tests/runtime/rt_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the test modules saw, in order.
std::vector<std::string> seen;

void note(const std::string& what) { seen.push_back(what + "@" + std::to_string(usrnum)); }

short top_input() {
  note("top:" + std::string(input));
  return 1;
}
short echo_input() {
  note("in:" + std::to_string(margc) + ":" + std::string(input));
  return std::string(input) != "bye";
}
void echo_status() { note("st:" + std::to_string(status)); }
void echo_hangup() { note("hangup:" + std::string(usrptr->userid)); }
void other_hangup() { note("other-hangup"); }
void echo_shutdown() { note("shutdown"); }

module_record top = {"Top",   nullptr, top_input, nullptr, nullptr,
                     nullptr, nullptr, nullptr,   nullptr, nullptr};
module_record echo = {"Echo",  nullptr,     echo_input, echo_status, nullptr,
                      nullptr, echo_hangup, nullptr,    nullptr,     echo_shutdown};
module_record other = {"Other", nullptr,      nullptr, nullptr, nullptr,
                       nullptr, other_hangup, nullptr, nullptr, nullptr};

class DispatchTest : public RuntimeTest {
 protected:
  void SetUp() override {
    seen.clear();
    nvrt::set_top_level(&top);
    RuntimeTest::SetUp();
    echo_number = register_module(&echo);
    register_module(&other);
  }
  int login(const char* name) {
    account acc{};
    stzcpy(acc.userid, name, sizeof acc.userid);
    acc.scnwid = 80;
    acc.scnlen = 24;
    return nvrt::connect(acc);
  }
  int echo_number = 0;
};

TEST_F(DispatchTest, ModuleTableHoldsTheTopLevelAndTheRegisteredModules) {
  ASSERT_GE(nmods, 3);
  EXPECT_EQ(module[0], &top);
  EXPECT_EQ(module[echo_number], &echo);
  EXPECT_EQ(module[echo_number + 1], &other);
}

TEST_F(DispatchTest, LinesAreSplitIntoWordsForTheUsersModule) {
  int ch = login("ann");
  nvrt::enter_module(ch, echo_number, "  Go   north  ");
  EXPECT_THAT(seen, ElementsAre("in:2:  Go   north  @0"));
  EXPECT_EQ(margc, 2);
  EXPECT_STREQ(margv[0], "Go");
  EXPECT_STREQ(margv[1], "north");
  bgncnc();
  EXPECT_EQ(morcnc(), 'G');
  EXPECT_EQ(cncchr(), 'G');
  EXPECT_EQ(cncchr(), 'O');
  EXPECT_STREQ(cncall(), "north  ");
  EXPECT_EQ(endcnc(), 1);
  EXPECT_EQ(cncchr(), 0);
  nvrt::line(ch, std::string(300, 'x'));
  EXPECT_EQ(std::string(input).size(), 255u);
}

TEST_F(DispatchTest, InputReturningZeroHandsTheUserBackToTheTopLevel) {
  int ch = login("ann");
  nvrt::enter_module(ch, echo_number, "hi");
  usrptr->substt = 31;
  nvrt::line(ch, "bye");
  EXPECT_THAT(seen, ElementsAre("in:1:hi@0", "in:1:bye@0", "top:@0"));
  EXPECT_EQ(usroff(ch)->state, 0);
  EXPECT_EQ(usroff(ch)->substt, 0);
  seen.clear();
  nvrt::line(ch, "menu");
  EXPECT_THAT(seen, ElementsAre("top:menu@0"));
}

TEST_F(DispatchTest, TheNoParseBitHandsTheLineUnsplit) {
  int ch = login("ann");
  nvrt::enter_module(ch, echo_number, "x");
  usroff(ch)->flags |= USR_FLAG_NOPARSE;
  seen.clear();
  nvrt::line(ch, "two words");
  EXPECT_THAT(seen, ElementsAre("in:0:two words@0"));
  EXPECT_TRUE(usroff(ch)->flags & USR_FLAG_NOPARSE);  // the module saw it, and it stays
}

TEST_F(DispatchTest, InjectedEventsComeAfterTheRoutineInOrder) {
  int ch = login("ann");
  int ch2 = login("bob");
  nvrt::enter_module(ch, echo_number, "x");
  nvrt::enter_module(ch2, echo_number, "y");
  seen.clear();
  curusr(ch);
  btuinj(ch, 240);
  btuinj(ch2, 7);
  btuinj(ch, 3);
  btuinj(5, 9);  // not connected: dropped
  EXPECT_TRUE(seen.empty());
  nvrt::line(ch, "z");
  EXPECT_THAT(seen, ElementsAre("in:1:z@0", "st:240@0", "st:7@1", "st:3@0"));
}

TEST_F(DispatchTest, DefaultHandlerTurnsStatusThreeIntoAnEmptyLine) {
  int ch = login("ann");
  nvrt::enter_module(ch, echo_number, "x");
  seen.clear();
  curusr(ch);
  status = 3;
  dfsthn();
  EXPECT_THAT(seen, ElementsAre("in:0:@0"));
  status = 240;  // other events: nothing
  dfsthn();
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DispatchTest, KeysAreEventsOfOneByte) {
  int ch = login("ann");
  nvrt::enter_module(ch, echo_number, "x");
  btutrg(ch, 1);
  EXPECT_EQ(nvrt::mode(ch), 1);
  EXPECT_THAT(front.modes, ElementsAre(std::pair<int, int>(ch, 1)));
  seen.clear();
  nvrt::line(ch, "ab");  // character mode: one event per byte, and Enter's
  EXPECT_THAT(seen, ElementsAre("st:4@0", "st:4@0", "st:4@0"));
  char buf[BTUICT_MAX];
  EXPECT_EQ(btuict(ch, buf), 0);  // after the event, nothing is pending
}

TEST_F(DispatchTest, HangupCallsEveryModuleWithTheChannelCurrent) {
  int ch = login("ann");
  int ch2 = login("bob");
  nvrt::enter_module(ch2, echo_number, "x");
  btuinj(ch2, 240);  // dropped with the channel
  seen.clear();
  nvrt::hangup(ch2);
  EXPECT_THAT(seen, ElementsAre("hangup:bob@1", "other-hangup@1"));
  EXPECT_FALSE(nvrt::connected(ch2));
  EXPECT_TRUE(nvrt::connected(ch));
  // The freed channel is handed out again, fresh.
  EXPECT_EQ(login("cy"), ch2);
  EXPECT_EQ(usroff(ch2)->state, 0);
}

TEST_F(DispatchTest, ChannelsThatAreNotConnectedHaveZeroedStandIns) {
  user* u = usroff(3);
  ASSERT_NE(u, nullptr);
  u->state = 99;
  EXPECT_EQ(usroff(3)->state, 0);
  EXPECT_EQ(usroff(-1)->state, 0);
  EXPECT_EQ(uacoff(1000)->scnwid, 0);
  curusr(2);
  EXPECT_EQ(usrnum, 2);
  ASSERT_NE(usrptr, nullptr);
  ASSERT_NE(usaptr, nullptr);
  EXPECT_EQ(nvrt::connect(account{}), 0);
  for (int i = 1; i < settings.max_channels; ++i) EXPECT_EQ(nvrt::connect(account{}), i);
  EXPECT_EQ(nvrt::connect(account{}), -1);
}

TEST_F(DispatchTest, ScratchAreaFollowsTheCurrentUser) {
  int ch = login("ann");
  int ch2 = login("bob");
  dclvda(64);
  dclvda(16);  // the largest request wins
  EXPECT_EQ(vdasiz, 64);
  ASSERT_NE(vdatmp, nullptr);
  curusr(ch);
  ASSERT_NE(vdaptr, nullptr);
  stzcpy(vdaptr, "ann's", 64);
  curusr(ch2);
  EXPECT_STREQ(vdaptr, "");
  stzcpy(vdaptr, "bob's", 64);
  nvrt::enter_module(ch, echo_number, "x");
  EXPECT_STREQ(vdaptr, "ann's");
  curusr(-1);
  ASSERT_NE(vdaptr, nullptr);
}

std::vector<std::string> fired;
int rearms = 0;
void timer_a() {
  fired.push_back("a@" + std::to_string(nvrt::clock_ms() % 100000) + "/" + std::to_string(usrnum));
}
void timer_b() { fired.push_back("b@" + std::to_string(nvrt::clock_ms() % 100000)); }
void timer_again() {
  fired.push_back("again@" + std::to_string(nvrt::clock_ms() % 100000));
  if (++rearms < 3) rtkick(2, timer_again);
}

TEST_F(DispatchTest, TimersRunInOrderOfDueTimeAsTheClockAdvances) {
  fired.clear();
  rearms = 0;
  int ch = login("ann");
  curusr(ch);
  rtkick(5, timer_a);
  rtkick(0, timer_b);  // below 1: one second
  rtkick(2, timer_again);
  EXPECT_EQ(nvrt::next_timer_in_ms(), 1000);
  nvrt::advance_ms(999);
  EXPECT_TRUE(fired.empty());
  nvrt::advance_ms(10000);
  EXPECT_THAT(fired, ElementsAre("b@1000", "again@2000", "again@4000", "a@5000/-1", "again@6000"));
  EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
  EXPECT_EQ(nvrt::clock_ms(), kStartMs + 10999);
}

void slice_again() {
  fired.push_back("slice@" + std::to_string(nvrt::clock_ms() % 100000));
  if (++rearms < 4) nv_rtkick_ms(2, slice_again);
}

TEST_F(DispatchTest, AChainOfShortTimersRunsOneSliceARoundHoweverLateTheClockIs) {
  fired.clear();
  rearms = 0;
  nv_rtkick_ms(0, slice_again);  // below 1: one millisecond
  EXPECT_EQ(nvrt::next_timer_in_ms(), 1);
  nvrt::advance_ms(100);  // far behind: still one slice, and the next is due at once after
  EXPECT_THAT(fired, ElementsAre("slice@1"));
  EXPECT_EQ(nvrt::next_timer_in_ms(), 1);
  nvrt::advance_ms(1);
  nvrt::advance_ms(1);  // the one armed at 101 is due two milliseconds later
  EXPECT_THAT(fired, ElementsAre("slice@1", "slice@101"));
  nvrt::advance_ms(1);
  EXPECT_THAT(fired, ElementsAre("slice@1", "slice@101", "slice@103"));
  nvrt::advance_ms(1000);
  EXPECT_THAT(fired, ElementsAre("slice@1", "slice@101", "slice@103", "slice@105"));
  EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
}

TEST_F(DispatchTest, HrtvalCounts65536PerSecondOnTheSameClock) {
  uint32_t before = hrtval();
  nvrt::advance_ms(1500);
  EXPECT_EQ(static_cast<uint32_t>(hrtval() - before), 98304u);
  nvrt::set_clock(0);
  EXPECT_EQ(hrtval(), 0u);
  nvrt::set_clock(65536000LL * 1000 + 1000);  // wraps at 32 bits
  EXPECT_EQ(hrtval(), 65536u);
}

TEST_F(DispatchTest, DateAndTimeTexts) {
  nvrt::advance_ms((3 * 3600 + 4 * 60 + 5) * 1000LL);  // 15:04:05 UTC
  EXPECT_EQ(today(), ((2026 - 1980) << 9) | (12 << 5) | 22);
  EXPECT_STREQ(ncedat(today()), "12/22/26");
  EXPECT_STREQ(nctime(now()), "15:04:04");  // two-second steps
  EXPECT_STREQ(ncedat((20 << 9) | (1 << 5) | 2), "01/02/00");
}

TEST_F(DispatchTest, NoticesAreLoggedAndKeptAcrossShutdown) {
  shocst("NV: Triviant", "Initializing!");
  nv_debug_output("trace line\n");
  EXPECT_THAT(nvrt::notices(), ElementsAre("NV: Triviant: Initializing!"));
  std::string log = read("NVHOST.LOG");
  EXPECT_THAT(log, HasSubstr("2026-12-22 12:00:00 notice NV: Triviant: Initializing!\n"));
  EXPECT_THAT(log, HasSubstr("2026-12-22 12:00:00 debug trace line\n"));
  seen.clear();
  nvrt::shutdown();
  EXPECT_THAT(seen, ElementsAre("shutdown@-1"));
  EXPECT_THAT(nvrt::notices(), ElementsAre("NV: Triviant: Initializing!"));
  EXPECT_EQ(nmods, 0);
  // The runtime starts again in the same process, fresh.
  std::string error;
  ASSERT_TRUE(nvrt::start(settings, &front, &error)) << error;
  EXPECT_TRUE(nvrt::notices().empty());
  ASSERT_GE(nmods, 1);
  EXPECT_NE(module[0], &top);  // the top level is set anew for each start
  for (int i = 0; i < nmods; ++i) EXPECT_NE(module[i], &echo);
  EXPECT_FALSE(nvrt::connected(0));
}

TEST_F(DispatchTest, DescriptorsNameTheirModule) {
  write("NV_TRVNT.MDF", "; descriptor\n  Name =  Triviant  \nlibrary = lib/x.so\n");
  write("EMPTY.MDF", "; nothing\n");
  const char* name = gmdnam("nv_trvnt.mdf");
  EXPECT_STREQ(name, "Triviant");
  EXPECT_STREQ(gmdnam("EMPTY.MDF"), "");
  EXPECT_STREQ(gmdnam("MISSING.MDF"), "");
  write("NV_TRVNT.MDF", "name = Renamed\n");
  EXPECT_STREQ(gmdnam("NV_TRVNT.MDF"), "Renamed");
  EXPECT_STREQ(name, "Triviant");  // earlier answers stay valid
  std::string error;
  EXPECT_FALSE(nvrt::load_module("EMPTY.MDF", &error));
  EXPECT_THAT(error, HasSubstr("names no library"));
}

// The lines that front ends read: load order, the service and its active
// function, and who sees the module in the menu.
TEST_F(DispatchTest, DescriptorsDescribeLoadOrderServiceAndMenu) {
  write("Q.MDF",
        "name = Triviant\nlibrary = lib/q.so\n ORDER = 1 \nService = question\n"
        "active = NV_trvnt_active\nmenu = Sysop\nfuture = ignored\n");
  nvrt::ModuleDescriptor d;
  std::string error;
  ASSERT_TRUE(nvrt::read_descriptor("q.mdf", &d, &error)) << error;
  EXPECT_EQ(d.name, "Triviant");
  EXPECT_EQ(d.library, "lib/q.so");
  EXPECT_EQ(d.order, 1);
  EXPECT_EQ(d.service, "question");
  EXPECT_EQ(d.active, "NV_trvnt_active");
  EXPECT_TRUE(d.sysop_menu);

  // Without the lines, or with values that are no number or no "sysop".
  struct Case {
    const char* text;
    int order;
    bool sysop_menu;
  } cases[] = {
      {"name = Game\nlibrary = lib/g.so\n", 100, false},
      {"order = soon\nmenu = all\n", 100, false},
      {"order = 7x\n", 100, false},
      {"order = -3\nmenu = sysop\n", -3, true},
  };
  for (const Case& c : cases) {
    write("G.MDF", c.text);
    ASSERT_TRUE(nvrt::read_descriptor("G.MDF", &d, &error)) << c.text;
    EXPECT_EQ(d.order, c.order) << c.text;
    EXPECT_EQ(d.sysop_menu, c.sysop_menu) << c.text;
    EXPECT_TRUE(d.service.empty()) << c.text;
  }
  EXPECT_FALSE(nvrt::read_descriptor("MISSING.MDF", &d, &error));
  EXPECT_THAT(error, HasSubstr("MISSING.MDF"));
}

class MailTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    write("M.MCV",
          "message 64 {\nNo directory %s.\nFrom here on: %d\n}\nmessage 66 {\n>From %s\n>>From here\n}\n");
    ASSERT_NE(opnmsg("M.MCV"), nullptr);
  }
};

TEST_F(MailTest, DeliversAnMboxMessage) {
  ASSERT_EQ(
      NV_msg_send_mailmsg("Sysop", "Triviant DE30RO", "Cannot find question directory", 64, "D:\\TRIVIA", 3),
      1);
  ASSERT_EQ(NV_msg_send_mailmsg("SYSOP", "Triviant DE30RO", "Second", 64, "X", 4), 1);
  EXPECT_EQ(read("MAIL/sysop.mbox"),
            "From Triviant_DE30RO Tue Dec 22 12:00:00 2026\n"
            "From: Triviant DE30RO\n"
            "To: Sysop\n"
            "Subject: Cannot find question directory\n"
            "Date: Tue, 22 Dec 2026 12:00:00 +0000\n"
            "\n"
            "No directory D:\\TRIVIA.\n"
            ">From here on: 3\n"
            "\n"
            "From Triviant_DE30RO Tue Dec 22 12:00:00 2026\n"
            "From: Triviant DE30RO\n"
            "To: SYSOP\n"
            "Subject: Second\n"
            "Date: Tue, 22 Dec 2026 12:00:00 +0000\n"
            "\n"
            "No directory X.\n"
            ">From here on: 4\n"
            "\n");
}

TEST_F(MailTest, QuotedFromLinesOfTheBodyKeepTheirQuotes) {
  ASSERT_EQ(NV_msg_send_mailmsg("Sysop", "T", "S", 66, "x"), 1);
  EXPECT_THAT(read("MAIL/sysop.mbox"), HasSubstr("\n\n>>From x\n>>>From here\n\n"));
}

TEST_F(MailTest, RefusesAddresseesThatLeaveTheMailFolderAndCleansHeaders) {
  const char* bad[] = {"../Sysop", "a/b", "a\\b", "Sysop\nBcc: x", "..", ".hidden", ""};
  for (const char* to : bad) EXPECT_EQ(NV_msg_send_mailmsg(to, "T", "S", 64, "x", 1), 0) << to;
  EXPECT_FALSE(std::filesystem::exists(dir + "/Sysop.mbox"));
  EXPECT_TRUE(front.heard("refused: not a plain user name"));
  ASSERT_EQ(NV_msg_send_mailmsg("Sysop", "Evil\r\nBcc: all", "Hi\nX-Injected: 1", 64, "x", 1), 1);
  std::string box = read("MAIL/sysop.mbox");
  EXPECT_THAT(box, HasSubstr("From: Evil  Bcc: all\n"));
  EXPECT_THAT(box, HasSubstr("Subject: Hi X-Injected: 1\n"));
  EXPECT_EQ(box.find("\nBcc:"), std::string::npos);
  EXPECT_EQ(box.find("\nX-Injected"), std::string::npos);
  EXPECT_EQ(NV_msg_send_mailmsg("Sysop", "T", "S", 99, "x"), 0);  // no such message
}

TEST(Text, BoundedCopiesAndCaseRules) {
  char buf[6];
  EXPECT_STREQ(stzcpy(buf, "abcdefgh", sizeof buf), "abcde");
  stzcpy(buf, "ab", sizeof buf);
  EXPECT_STREQ(stzcat(buf, "cdefg", sizeof buf), "abcde");
  EXPECT_STREQ(stzcat(buf, "z", sizeof buf), "abcde");
  EXPECT_TRUE(sameas("General", "GENERAL"));
  EXPECT_FALSE(sameas("General", "GENERALS"));
  EXPECT_FALSE(sameas("\xe9", "\xc9"));  // only a to z change case
  char word[] = "d:\\trivia\xe9";
  EXPECT_STREQ(strupr(word), "D:\\TRIVIA\xe9");
  char* p = static_cast<char*>(alczer(32));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  galfree(p);
  galfree(nullptr);
}

}  // namespace
