// The host's defences on its own clock, advanced by hand: failed-login
// penalties, the login and idle timeouts, the cap per address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/address_limit.h"
#include "server/duration_text.h"
#include "server/login_guard.h"
#include "server/session_timeouts.h"

namespace {

using nvhost::LoginGuard;
using nvhost::PenaltySettings;
using nvhost::SessionTimeouts;

constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;

PenaltySettings small_penalties() {
  PenaltySettings p;
  p.free_failures = 3;
  p.base_ms = 10 * kSecond;
  p.max_ms = 80 * kSecond;
  p.window_ms = 10 * kMinute;
  return p;
}

// Each failure of one address at a time, and the refusal it earns.
struct Step {
  int64_t at;
  int64_t refused;
};

TEST(LoginGuard, RefusalsDoubleUpToTheCeiling) {
  LoginGuard guard(small_penalties());
  const std::vector<Step> steps = {
      {0, 0},
      {1 * kSecond, 0},
      {2 * kSecond, 0},              // the free failures
      {3 * kSecond, 10 * kSecond},   // then 10 s
      {13 * kSecond, 20 * kSecond},  // tried again once let in: doubled
      {33 * kSecond, 40 * kSecond},
      {73 * kSecond, 80 * kSecond},  // the ceiling
      {153 * kSecond, 80 * kSecond},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(guard.address_refused_ms("203.0.113.5", s.at), 0) << "at " << s.at;
    EXPECT_EQ(guard.failed("203.0.113.5", "Sysop", s.at), s.refused) << "at " << s.at;
    EXPECT_EQ(guard.address_refused_ms("203.0.113.5", s.at), s.refused) << "at " << s.at;
  }
  // The refusal runs out on time.
  EXPECT_EQ(guard.address_refused_ms("203.0.113.5", 153 * kSecond + 80 * kSecond - 1), 1);
  EXPECT_EQ(guard.address_refused_ms("203.0.113.5", 153 * kSecond + 80 * kSecond), 0);
}

TEST(LoginGuard, QuietWindowsForgiveOneFailureEach) {
  LoginGuard guard(small_penalties());
  for (int i = 0; i < 4; i++) guard.failed("198.51.100.7", "Player", i * kSecond);
  // Refused until 13 s; each 10 quiet minutes after that forgive one failure.
  int64_t quiet = 13 * kSecond;
  EXPECT_EQ(guard.address_failures("198.51.100.7", quiet + 10 * kMinute - 1), 4);
  EXPECT_EQ(guard.address_failures("198.51.100.7", quiet + 10 * kMinute), 3);
  // Back at three: the next failure earns the first refusal again, not a doubled one.
  EXPECT_EQ(guard.failed("198.51.100.7", "Player", quiet + 10 * kMinute), 10 * kSecond);
  // After long good behaviour nothing is left.
  EXPECT_EQ(guard.address_failures("198.51.100.7", quiet + 10 * kMinute + 10 * kSecond + 40 * kMinute), 0);
  EXPECT_EQ(guard.failed("198.51.100.7", "Player", 2 * 3600 * kSecond), 0);
}

TEST(LoginGuard, ANameUnderPenaltyRefusesTheAddressesThatFailOnIt) {
  LoginGuard guard(small_penalties());
  // Four addresses guess at the sysop, one try each: the name earns its
  // refusal at the fourth, which that address shares.
  const char* guessers[] = {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"};
  for (int i = 0; i < 4; i++) guard.failed(guessers[i], "Sysop", 0);
  EXPECT_EQ(guard.name_refused_ms("SYSOP", 0), 10 * kSecond);
  EXPECT_EQ(guard.address_refused_ms("192.0.2.1", 0), 0);
  EXPECT_EQ(guard.address_refused_ms("192.0.2.4", 0), 10 * kSecond);
  // A fifth address fails on the name (in any letter case) once: refused too.
  EXPECT_EQ(guard.failed("192.0.2.5", "sysop", kSecond), 20 * kSecond);
  // Nobody else is touched: another address, another name.
  EXPECT_EQ(guard.address_refused_ms("192.0.2.9", kSecond), 0);
  EXPECT_EQ(guard.failed("192.0.2.6", "Player", kSecond), 0);
  // Loopback is an address like any other.
  for (int i = 0; i < 3; i++) guard.failed("127.0.0.1", "Guest", 2 * kSecond);
  EXPECT_EQ(guard.failed("127.0.0.1", "Guest", 2 * kSecond), 10 * kSecond);
}

TEST(LoginGuard, TablesStayBounded) {
  PenaltySettings p = small_penalties();
  p.max_records = 8;
  LoginGuard guard(p);
  for (int i = 0; i < 4; i++) guard.failed("192.0.2.200", "name", 0);
  for (int i = 0; i < 100; i++)
    guard.failed(std::string("10.0.0.").append(std::to_string(i)), std::string("n").append(std::to_string(i)),
                 kSecond);
  // The latest guessers and the address under refusal are kept.
  EXPECT_EQ(guard.address_failures("10.0.0.99", kSecond), 1);
  EXPECT_GT(guard.address_refused_ms("192.0.2.200", kSecond), 0);
  int kept = 0;
  for (int i = 0; i < 100; i++) kept += guard.address_failures("10.0.0." + std::to_string(i), kSecond);
  EXPECT_LE(kept, 8);
}

TEST(DurationText, RoundsUpInTheUnitShown) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {1, "1 second"},
      {1000, "1 second"},
      {1001, "2 seconds"},
      {60 * kSecond, "60 seconds"},
      {119 * kSecond, "119 seconds"},
      {120 * kSecond, "2 minutes"},
      {30 * kMinute, "30 minutes"},
      {2 * 60 * kMinute, "2 hours"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(nvhost::duration_text(ms), text) << ms;
}

struct TimeoutRecorder : SessionTimeouts::Host {
  void tell(int channel, const std::string& line) override {
    told.push_back(std::to_string(channel) + ": " + line);
  }
  void hang_up(int channel) override { hung_up.push_back(channel); }
  std::vector<std::string> told;
  std::vector<int> hung_up;
};

class Timeouts : public ::testing::Test {
 protected:
  TimeoutRecorder host;
  SessionTimeouts timeouts{nvhost::TimeoutSettings{}, &host};
};

TEST_F(Timeouts, AConnectionThatDoesNotLogInIsToldAndHungUp) {
  timeouts.opened(3, 5 * kSecond);
  timeouts.opened(4, 30 * kSecond);
  EXPECT_EQ(timeouts.next_due(), 65 * kSecond);
  timeouts.run(65 * kSecond - 1);
  EXPECT_TRUE(host.hung_up.empty());
  timeouts.run(65 * kSecond);
  EXPECT_EQ(host.told, (std::vector<std::string>{"3: No login within 60 seconds. Goodbye."}));
  EXPECT_EQ(host.hung_up, (std::vector<int>{3}));
  // Logging in stops the clock of the other one.
  timeouts.logged_in(4, 40 * kSecond);
  timeouts.run(95 * kSecond);
  EXPECT_EQ(host.hung_up.size(), 1u);
}

// Typing a name and passwords does not buy more time to log in.
TEST_F(Timeouts, TypingBeforeTheLoginDoesNotRestartTheLoginTimeout) {
  timeouts.opened(2, 0);
  timeouts.activity(2, 50 * kSecond);
  EXPECT_EQ(timeouts.next_due(), 60 * kSecond);
  timeouts.run(60 * kSecond);
  EXPECT_EQ(host.hung_up, (std::vector<int>{2}));
}

// Many channels, each with its own time: run() takes the ones due, in
// order, and next_due() follows the earliest that is left.
TEST_F(Timeouts, ChannelsComeDueInTheOrderOfTheirTimes) {
  for (int ch = 0; ch < 50; ch++) timeouts.opened(ch, (49 - ch) * kSecond);
  timeouts.activity(10, 0);  // not logged in: no effect
  EXPECT_EQ(timeouts.next_due(), 60 * kSecond);
  timeouts.run(60 * kSecond + 2 * kSecond);
  EXPECT_EQ(host.hung_up, (std::vector<int>{49, 48, 47}));
  EXPECT_EQ(timeouts.next_due(), 63 * kSecond);
  timeouts.closed(46);
  EXPECT_EQ(timeouts.next_due(), 64 * kSecond);
}

TEST_F(Timeouts, AnIdleUserIsWarnedAMinuteBeforeAndThenLoggedOff) {
  timeouts.opened(1, 0);
  timeouts.logged_in(1, 10 * kSecond);
  // Input moves the idle time on.
  timeouts.activity(1, 20 * kMinute);
  EXPECT_EQ(timeouts.next_due(), 49 * kMinute);
  timeouts.run(49 * kMinute - 1);
  EXPECT_TRUE(host.told.empty());
  timeouts.run(49 * kMinute);
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(
      host.told[0],
      "1: You have typed nothing for 29 minutes. You will be logged off in 60 seconds unless you type.");
  EXPECT_TRUE(host.hung_up.empty());
  // Warned once only; typing after the warning starts the wait anew.
  timeouts.run(49 * kMinute + kSecond);
  EXPECT_EQ(host.told.size(), 1u);
  timeouts.activity(1, 49 * kMinute + 30 * kSecond);
  timeouts.run(50 * kMinute);
  EXPECT_TRUE(host.hung_up.empty());
  timeouts.run(78 * kMinute + 30 * kSecond);
  EXPECT_EQ(host.told.size(), 2u);
  EXPECT_TRUE(host.hung_up.empty());
  timeouts.run(79 * kMinute + 30 * kSecond);
  EXPECT_EQ(host.hung_up, (std::vector<int>{1}));
  EXPECT_EQ(host.told.back(), "1: Logged off after 30 minutes without input. Goodbye.");
  EXPECT_EQ(timeouts.next_due(), -1);
}

TEST_F(Timeouts, TheCallsTimeLimitEndsItWhateverIsTyped) {
  timeouts.opened(2, 0);
  timeouts.logged_in(2, 0);
  timeouts.limit(2, 5 * kMinute);
  EXPECT_EQ(timeouts.next_due(), 5 * kMinute);
  timeouts.activity(2, 5 * kMinute - 1);
  timeouts.run(5 * kMinute - 1);
  EXPECT_TRUE(host.hung_up.empty());
  timeouts.run(5 * kMinute);
  EXPECT_EQ(host.told,
            (std::vector<std::string>{"2: Your time on this call is up. Back to your board; goodbye."}));
  EXPECT_EQ(host.hung_up, (std::vector<int>{2}));
}

TEST_F(Timeouts, ZeroMeansNoLimitAndClosedChannelsAreForgotten) {
  TimeoutRecorder none_host;
  SessionTimeouts none(nvhost::TimeoutSettings{0, 0, 60 * kSecond}, &none_host);
  none.opened(1, 0);
  none.opened(2, 0);
  none.logged_in(2, 0);
  EXPECT_EQ(none.next_due(), -1);
  none.run(365LL * 24 * 60 * kMinute);
  EXPECT_TRUE(none_host.told.empty());

  timeouts.opened(7, 0);
  timeouts.closed(7);
  timeouts.run(10 * kMinute);
  EXPECT_TRUE(host.told.empty());
}

TEST(AddressLimit, RefusesPastTheCapUntilOneCloses) {
  nvhost::AddressLimit limit(2);
  std::string line;
  EXPECT_TRUE(limit.admit("127.0.0.1", &line));
  EXPECT_TRUE(limit.admit("127.0.0.1", &line));
  EXPECT_TRUE(limit.admit("127.0.0.2", &line));
  EXPECT_FALSE(limit.admit("127.0.0.1", &line));
  EXPECT_EQ(line,
            "Sorry, your address already has 2 connections to this system, the most it may have. "
            "Please close one first.");
  limit.release("127.0.0.1");
  EXPECT_TRUE(limit.admit("127.0.0.1", &line));
  nvhost::AddressLimit none(0);
  for (int i = 0; i < 300; i++) EXPECT_TRUE(none.admit("127.0.0.1", &line));
}

}  // namespace
