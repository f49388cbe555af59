// Logging in through the host's top level with the checks on libuv's thread
// pool: the checking phase, the pauses, the penalties across connections.
// The runtime's clock is set and advanced by hand; the pool's work is
// waited for by running the test's own loop until it has none.
#include <gtest/gtest.h>
#include <uv.h>

#include <map>
#include <string>
#include <vector>

#include "server/accounts.h"
#include "server/login_check.h"
#include "server/login_guard.h"
#include "server/top_level.h"
#include "tests/runtime/rt_fixture.h"

namespace {

using nvhost::LoginAttempt;
using nvhost::LoginCheck;
using nvhost::LoginGuard;
using nvhost::LoginVerdict;

// Drives logins, sign-ups and password changes from typed lines to the stored account. The top
// level hands each attempt to FakeHost, which adds the address and passes it to a LoginCheck; the
// verdict comes back through the test's loop to login_checked(). The LoginGuard belongs to the
// fixture, so penalties build up across connections, while accounts live in a directory that tests
// reopen to see what was really written. A test must run the loop before it looks for a verdict,
// and call resume() itself after a pause. The Checks tests use LoginCheck directly, on a clock of
// their own.
constexpr int64_t kSecond = 1000;
const std::string kSysopPassword = "sysop secret 9";

// Three failures are free and the fourth earns 10 s. The tests below count on these numbers, down
// to the refusal texts they compare.
nvhost::PenaltySettings test_penalties() {
  nvhost::PenaltySettings p;
  p.free_failures = 3;
  p.base_ms = 10 * kSecond;
  p.max_ms = 600 * kSecond;
  p.window_ms = 600 * kSecond;
  return p;
}

// The connection side of the host as the top level sees it, with the
// checks of a real LoginCheck.
struct FakeHost : nvhost::TopLevelHost {
  void set_secret(int, bool) override {}
  // Only recorded: no timer runs here, so input stays paused until the test calls
  // top_level::resume().
  void pause_input(int channel, int ms) override { pauses.push_back({channel, ms}); }
  // Counts every attempt handed over, including those that the guard then refuses without looking
  // at the password.
  void check_login(int channel, LoginAttempt attempt) override {
    checks++;
    // The address comes from the test's map, and it is the key under which the guard books
    // failures.
    attempt.address = address[channel];
    // The callback keeps the channel number and runs later, from the loop, not inside this call.
    check->check(std::move(attempt),
                 [channel](const LoginVerdict& v) { nvhost::top_level::login_checked(channel, v); });
  }
  void drop(int channel) override { drops.push_back(channel); }
  void logged_in(int channel, const nvhost::Account& acc) override { logins[channel] = acc.name; }
  std::string peer(int channel) override { return address[channel] + ":4000"; }
  void log(const std::string& line) override { logged.push_back(line); }

  LoginCheck* check = nullptr;
  int checks = 0;
  std::map<int, std::string> address;
  std::vector<std::pair<int, int>> pauses;
  std::vector<int> drops;
  std::map<int, std::string> logins;
  std::vector<std::string> logged;
};

class LoginFlow : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // The account is written to disk before the LoginCheck exists; both work on the same
    // directory, so the store object itself need not live on.
    nvhost::AccountStore store(dir);
    std::string error;
    ASSERT_TRUE(store.add("Sysop", kSysopPassword, true, nvhost::TermSetting::kAuto, &error)) << error;
    uv_loop_init(&loop);
    // The guard's times come from the runtime's clock, so nvrt::advance_ms() is enough to let a
    // refusal run out.
    check = std::make_unique<LoginCheck>(
        &loop, dir, &guard, [] { return nvrt::clock_ms(); },
        [this](const std::string& line) { host.logged.push_back(line); });
    host.check = check.get();
    nvhost::TopLevelSettings ts;
    ts.dir = dir;
    ts.login_delay_ms = 1000;
    nvhost::top_level::install(&host, ts);
  }
  void TearDown() override {
    // Channels are hung up first, while host.check still points to a live object; after
    // check.reset() that pointer must not be used.
    for (int ch = 0; ch < settings.max_channels; ch++) {
      if (nvrt::connected(ch)) nvrt::hangup(ch);
    }
    check.reset();
    // Work still on the thread pool has to finish here, since uv_loop_close() refuses a loop with
    // requests outstanding.
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
    RuntimeTest::TearDown();
  }

  int connect(const std::string& address) {
    account acc{};
    acc.scnwid = 80;
    acc.scnlen = 24;
    int ch = nvrt::connect(acc);
    // Must come before greet(): peer() and check_login() read the map with operator[], which would
    // quietly give an empty address for an unknown channel.
    host.address[ch] = address;
    nvhost::top_level::greet(ch);
    return ch;
  }
  // Types a name and a password; the verdict is not in yet.
  void type_login(int ch, const std::string& name, const std::string& password) {
    nvrt::line(ch, name);
    nvrt::line(ch, password);
  }
  // UV_RUN_DEFAULT returns when no request or active handle is left, so every check started so far
  // has been answered by then.
  void wait_checks() { uv_run(&loop, UV_RUN_DEFAULT); }
  void log_in(int ch, const std::string& name, const std::string& password) {
    type_login(ch, name, password);
    wait_checks();
  }

  uv_loop_t loop{};
  LoginGuard guard{test_penalties()};
  std::unique_ptr<LoginCheck> check;
  FakeHost host;
};

TEST_F(LoginFlow, WhileThePasswordIsCheckedNothingTypedIsTaken) {
  int ch = connect("192.0.2.10");
  type_login(ch, "Sysop", kSysopPassword);
  EXPECT_EQ(host.checks, 1);
  // Lines that come before the answer are not kept for the menu.
  nvrt::line(ch, "G");
  // If this line were queued or taken as a new attempt, checks would rise to 2; a queued G would
  // show as a goodbye after the welcome.
  nvrt::line(ch, kSysopPassword);
  EXPECT_EQ(host.checks, 1);
  EXPECT_TRUE(host.logins.empty());
  wait_checks();
  EXPECT_EQ(host.logins[ch], "Sysop");
  std::string out = front.take(ch);
  EXPECT_NE(out.find("Welcome, Sysop."), std::string::npos) << out;
  EXPECT_EQ(out.find("Goodbye, Sysop"), std::string::npos) << out;
  EXPECT_TRUE(host.drops.empty());
}

TEST_F(LoginFlow, FailedLoginPausesDoubleAndTheThirdHangsUp) {
  int ch = connect("192.0.2.11");
  log_in(ch, "Sysop", "wrong one");
  // Without this the channel is still paused after the first failure, and the second try could not
  // be typed.
  nvhost::top_level::resume(ch);
  log_in(ch, "Sysop", "wrong two");
  // The pause starts at login_delay_ms, 1000, and doubles to 2000 for the second failure of the
  // same connection.
  EXPECT_EQ(host.pauses, (std::vector<std::pair<int, int>>{{ch, 1000}, {ch, 2000}}));
  nvhost::top_level::resume(ch);
  log_in(ch, "Sysop", "wrong three");
  // The third failure hangs up instead of pausing, so the list of pauses stays at two.
  EXPECT_EQ(host.pauses.size(), 2u);
  EXPECT_EQ(host.drops, (std::vector<int>{ch}));
  std::string out = front.take(ch);
  EXPECT_NE(out.find("Too many failed tries: goodbye."), std::string::npos) << out;
  EXPECT_NE(host.logged.back().find("failed login from 192.0.2.11:4000 (3 of 3)"), std::string::npos);
}

TEST_F(LoginFlow, PenaltiesOutliveTheConnectionAndRunOutOnTheClock) {
  int ch = connect("198.51.100.20");
  // These three use up the free failures of the address; the connection's own limit of three is a
  // separate count.
  for (int i = 0; i < 3; i++) {
    log_in(ch, "Sysop", "guess");
    nvhost::top_level::resume(ch);
  }
  nvrt::hangup(ch);
  // Reconnecting gives no fresh tries: the fourth failure is refused 10 s.
  ch = connect("198.51.100.20");
  // First try on this connection but fourth failure of the address, so it earns base_ms, 10 s.
  log_in(ch, "Sysop", "guess");
  std::string out = front.take(ch);
  EXPECT_NE(out.find("Too many failed logins from your address. Please try again in 10 seconds."),
            std::string::npos)
      << out;
  EXPECT_EQ(host.drops.back(), ch);
  nvrt::hangup(ch);
  bool logged = false;
  for (const std::string& l : host.logged)
    logged = logged || l == "login penalty: 198.51.100.20 refused for 10 seconds after 4 failed logins";
  EXPECT_TRUE(logged);

  // While refused, the right password is not even checked.
  EXPECT_EQ(check->refusal("198.51.100.20"),
            "Too many failed logins from your address. Please try again in 10 seconds.");
  ch = connect("198.51.100.20");
  // The refusal goes by address, so even the correct password must not lead to logged_in().
  log_in(ch, "Sysop", kSysopPassword);
  EXPECT_TRUE(host.logins.empty());
  EXPECT_NE(front.take(ch).find("Please try again in"), std::string::npos);
  nvrt::hangup(ch);

  // Once the refusal has run out the address may try again.
  nvrt::advance_ms(10 * kSecond);
  EXPECT_EQ(check->refusal("198.51.100.20"), "");
  ch = connect("198.51.100.20");
  log_in(ch, "Sysop", kSysopPassword);
  EXPECT_EQ(host.logins[ch], "Sysop");
}

// A penalty on a name must not lock its owner out. It strikes addresses that fail on the name,
// while a correct password from an address not under refusal still gets in.
TEST_F(LoginFlow, TheRightPasswordFromElsewhereBeatsANamePenalty) {
  // Guessers from four addresses put the name under penalty.
  for (int i = 1; i <= 4; i++) {
    int ch = connect("203.0.113." + std::to_string(i));
    // One failure per address stays within the free three, but the name collects four. The
    // lower-case spelling counts against the same name that is asked for as Sysop below.
    log_in(ch, "sysop", "guess");
    nvrt::hangup(ch);
  }
  ASSERT_GT(guard.name_refused_ms("Sysop", nvrt::clock_ms()), 0);
  // A fifth guesser is refused after its one try.
  int ch = connect("203.0.113.5");
  // This address has failed only once; the refusal it meets comes from the name.
  log_in(ch, "Sysop", "guess");
  EXPECT_NE(front.take(ch).find("Please try again in"), std::string::npos);
  nvrt::hangup(ch);
  // The sysop at home gets in.
  ch = connect("192.0.2.99");
  log_in(ch, "Sysop", kSysopPassword);
  EXPECT_EQ(host.logins[ch], "Sysop");
}

// Types lines and returns what the channel got meanwhile.
std::string say(Recorder* front, int ch, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) nvrt::line(ch, l);
  return front->take(ch);
}

bool heard(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(LoginFlow, ACallerSignsUpWithACheckedNameAndThePasswordTwice) {
  int ch = connect("192.0.2.30");
  EXPECT_NE(front.take(ch).find("or \x1b[1;33mnew\x1b[0m to make an account"), std::string::npos);
  EXPECT_NE(say(&front, ch, {"NEW"}).find("A new account on Norvane BBS."), std::string::npos);
  // Each line moves the dialogue one step on, so the order matters. seven77 is one character short
  // and eight888 just long enough; after two passwords that differ the dialogue returns to the
  // first password question, which is why eight888 gets "Again: " a second time.
  struct Case {
    std::string typed, answer;
  } cases[] = {
      {"bad/name", "That cannot be a name: a name holds only letters"},
      {"new", "That cannot be a name: \"new\" is the word for signing up"},
      {"Newbie", "Password (at least 8 characters): "},
      {"seven77", "Not taken: a password has at least 8 characters."},
      {"eight888", "Again: "},
      {"eight889", "The two passwords differ."},
      {"eight888", "Again: "},
  };
  for (const Case& c : cases) {
    std::string out = say(&front, ch, {c.typed});
    EXPECT_NE(out.find(c.answer), std::string::npos) << c.typed << ": " << out;
  }
  // This second, matching password completes the sign-up, but the account is made on the pool: no
  // login may be seen before the loop has run.
  nvrt::line(ch, "eight888");
  EXPECT_TRUE(host.logins.empty()) << "logged in before the account was made";
  wait_checks();
  EXPECT_EQ(host.logins[ch], "Newbie");
  std::string out = front.take(ch);
  EXPECT_NE(out.find("Your account is ready.\n\nWelcome, Newbie."), std::string::npos) << out;
  EXPECT_TRUE(heard(host.logged, "new account Newbie signed up from 192.0.2.30")) << host.logged.back();

  nvhost::Account made;
  nvhost::AccountStore store(dir);
  // Found under a lower-case spelling, although the account was made as Newbie.
  ASSERT_TRUE(store.find("newbie", &made));
  EXPECT_FALSE(made.sysop);
  EXPECT_EQ(made.signed_up.size(), 16u) << made.signed_up;  // "2027-01-02 10:57"
  EXPECT_TRUE(nvhost::check_password("eight888", made.hash));
  EXPECT_FALSE(nvhost::check_password("eight889", made.hash));
}

// Shows that signing up draws on the same count per address as failed logins, so it can neither be
// used to probe names for free nor to make accounts without end.
TEST_F(LoginFlow, SignUpsEarnThePenaltiesOfLogins) {
  // A name that is taken (in any letter case) is a failed login.
  int ch = connect("192.0.2.31");
  say(&front, ch, {"new", "SYSOP", "long enough", "long enough"});
  wait_checks();
  std::string out = front.take(ch);
  EXPECT_NE(out.find("The name SYSOP is taken."), std::string::npos) << out;
  EXPECT_EQ(host.pauses, (std::vector<std::pair<int, int>>{{ch, 1000}}));
  EXPECT_EQ(guard.address_failures("192.0.2.31", nvrt::clock_ms()), 1);
  nvhost::Account sysop;
  // A sign-up under a taken name must leave the stored password alone, not replace it with the one
  // just typed.
  EXPECT_TRUE(nvhost::AccountStore(dir).verify("Sysop", kSysopPassword, &sysop)) << "the sysop's password";
  nvrt::hangup(ch);

  // Every new account counts against its address: after two more the
  // address is refused, and its next sign-up makes nothing.
  for (const char* name : {"First", "Second", "Third"}) {
    // The taken name counted one; First, Second and Third bring the address to four, one past the
    // free failures. Third itself is still made and logged in, and the refusal holds from then on.
    ch = connect("192.0.2.31");
    say(&front, ch, {"new", name, "long enough", "long enough"});
    wait_checks();
    EXPECT_EQ(host.logins[ch], name);
    nvrt::hangup(ch);
  }
  EXPECT_NE(check->refusal("192.0.2.31"), "");
  ch = connect("192.0.2.31");
  say(&front, ch, {"new", "Fourth", "long enough", "long enough"});
  wait_checks();
  EXPECT_NE(front.take(ch).find("Please try again in"), std::string::npos);
  nvhost::Account none;
  // The caller being told no is not enough: the store is read again to show that nothing was
  // written.
  EXPECT_FALSE(nvhost::AccountStore(dir).find("Fourth", &none));
  EXPECT_EQ(host.drops.back(), ch);
}

TEST_F(LoginFlow, ABoardWithoutSignUpSaysSo) {
  nvhost::TopLevelSettings ts;
  ts.dir = dir;
  ts.board.sign_up = false;
  ts.board.sign_up_hint = "Type new to sign up.\n";
  // Installs the top level again over the one from SetUp(), before connecting, so that the
  // greeting already follows the new settings.
  nvhost::top_level::install(&host, ts);
  int ch = connect("192.0.2.32");
  // The hint is set but must stay hidden, as it would invite callers to something the board
  // refuses.
  EXPECT_EQ(front.take(ch).find("Type new"), std::string::npos);
  std::string out = say(&front, ch, {"new"});
  EXPECT_NE(out.find("This board takes no new accounts here"), std::string::npos) << out;
  EXPECT_NE(out.find("Name: "), std::string::npos) << out;
  EXPECT_EQ(out.find("Your name"), std::string::npos) << out;
}

TEST_F(LoginFlow, ACallerChangesTheirOwnPassword) {
  int ch = connect("192.0.2.33");
  log_in(ch, "Sysop", kSysopPassword);
  front.take(ch);
  nvhost::AccountStore store(dir);
  nvhost::Account acc;
  // Enter at the first question keeps the password.
  EXPECT_NE(say(&front, ch, {"P", ""}).find("Password not changed."), std::string::npos);
  // The two new ones must agree and follow the rule.
  std::string out = say(&front, ch, {"p", kSysopPassword, "short", "brand new pw", "brand new pv"});
  EXPECT_NE(out.find("Not taken: a password has at least 8 characters."), std::string::npos) << out;
  EXPECT_NE(out.find("The two passwords differ; password not changed."), std::string::npos) << out;
  EXPECT_NE(out.find("Your choice: "), std::string::npos) << out;
  // A wrong current password is a failed login, with its pause.
  say(&front, ch, {"P", "not the password", "brand new pw", "brand new pw"});
  wait_checks();
  EXPECT_NE(front.take(ch).find("The current password is wrong."), std::string::npos);
  EXPECT_EQ(host.pauses.size(), 1u);
  EXPECT_EQ(guard.address_failures("192.0.2.33", nvrt::clock_ms()), 1);
  // The old password must still work, as the failed change may not touch the account.
  EXPECT_TRUE(store.verify("Sysop", kSysopPassword, &acc));
  nvhost::top_level::resume(ch);
  EXPECT_NE(front.take(ch).find("Your choice: "), std::string::npos);

  say(&front, ch, {"P", kSysopPassword, "brand new pw", "brand new pw"});
  wait_checks();
  EXPECT_NE(front.take(ch).find("Your password is changed."), std::string::npos);
  EXPECT_TRUE(store.verify("Sysop", "brand new pw", &acc));
  // Both ways are tested: the new password opens the account and the old one no longer does.
  EXPECT_FALSE(store.verify("Sysop", kSysopPassword, &acc));
  EXPECT_TRUE(acc.sysop);
  EXPECT_TRUE(heard(host.logged, "Sysop changed the password"));
}

// LoginCheck as every front end uses it.
class Checks : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nvhost_check_XXXXXX";
    // mkdtemp() fills in the X characters in place, so it needs a writable array and not a string
    // literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    nvhost::AccountStore store(dir);
    std::string error;
    ASSERT_TRUE(store.add("Player", "player pw", false, nvhost::TermSetting::kAuto, &error)) << error;
    uv_loop_init(&loop);
    check = std::make_unique<LoginCheck>(
        &loop, dir, &guard, [this] { return now; }, [this](const std::string& l) { logged.push_back(l); });
  }
  void TearDown() override {
    check.reset();
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  uv_loop_t loop{};
  // Read by the clock lambda at each call. The tests here leave it alone, so refusals keep their
  // full length.
  int64_t now = 1'000'000;
  LoginGuard guard{test_penalties()};
  std::vector<std::string> logged;
  std::unique_ptr<LoginCheck> check;
};

TEST_F(Checks, OneAddressIsCheckedOneAttemptAfterTheOther) {
  std::vector<LoginVerdict::Kind> kinds;
  std::vector<int64_t> refused;
  for (int i = 0; i < 6; i++) {
    // The lambda holds references to local vectors, so the loop must run to its end before the
    // test returns.
    check->check({"192.0.2.50", "Player", "wrong"}, [&](const LoginVerdict& v) {
      kinds.push_back(v.kind);
      refused.push_back(v.refused_ms);
    });
  }
  EXPECT_TRUE(kinds.empty()) << "answered from inside check()";
  // Attempts waiting their turn count as pending too, not just the one being checked.
  EXPECT_EQ(check->pending(), 6u);
  uv_run(&loop, UV_RUN_DEFAULT);
  // Sent side by side, yet each saw the penalty of the one before: three
  // free failures, a fourth that earns the refusal, then no more checks.
  using K = LoginVerdict::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::kWrong, K::kWrong, K::kWrong, K::kWrong, K::kRefused, K::kRefused}));
  // The fourth is still kWrong, since its password was checked, yet it already carries the 10 s it
  // earned. The last two are refused for the same 10 s because the clock stands still.
  EXPECT_EQ(refused, (std::vector<int64_t>{0, 0, 0, 10 * kSecond, 10 * kSecond, 10 * kSecond}));
  EXPECT_EQ(guard.address_failures("192.0.2.50", now), 4);
  EXPECT_EQ(check->pending(), 0u);
}

// Cancelling takes away the answer, not the consequences. Otherwise a caller could hang up before
// each verdict and guess without penalty.
TEST_F(Checks, ACancelledCheckIsNotAnsweredButStillCounts) {
  int answers = 0;
  uint64_t running = check->check({"192.0.2.60", "Player", "wrong"}, [&](const LoginVerdict&) { answers++; });
  // Same address, so this one waits behind the first and is cancelled before its turn.
  uint64_t waiting =
      check->check({"192.0.2.60", "Player", "player pw"}, [&](const LoginVerdict&) { answers++; });
  check->cancel(running);
  check->cancel(waiting);
  uv_run(&loop, UV_RUN_DEFAULT);
  EXPECT_EQ(answers, 0);
  // The one failure is that of the first attempt, which was already running when it was cancelled.
  EXPECT_EQ(guard.address_failures("192.0.2.60", now), 1);
  EXPECT_EQ(check->pending(), 0u);

  LoginVerdict got;
  check->check({"192.0.2.61", "player", "player pw"}, [&](const LoginVerdict& v) { got = v; });
  uv_run(&loop, UV_RUN_DEFAULT);
  EXPECT_EQ(got.kind, LoginVerdict::Kind::kAccepted);
  // The name was typed in lower case; the verdict carries it as it is stored.
  EXPECT_EQ(got.account.name, "Player");
}

TEST_F(Checks, AHashMadeOnThePoolChecksTheSamePassword) {
  std::string hash, error;
  check->hash("new password", [&](const std::string& h, const std::string& e) {
    hash = h;
    error = e;
  });
  // As with check(), the answer comes from the loop and never from inside the call, so nothing is
  // set yet.
  EXPECT_TRUE(hash.empty());
  uv_run(&loop, UV_RUN_DEFAULT);
  ASSERT_FALSE(hash.empty()) << error;
  EXPECT_TRUE(nvhost::check_password("new password", hash));
  EXPECT_FALSE(nvhost::check_password("new passworD", hash));
}

}  // namespace
