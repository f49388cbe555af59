// nvhost end to end: the built host on a prepared host directory, driven
// over a real TCP connection on 127.0.0.1 by a telnet client.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/nvrt.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"
#include "tests/server/host_process.h"

namespace {

namespace fs = std::filesystem;
using hosttest::HostProcess;
using hosttest::TelnetClient;

const std::string kSysopPassword = "correct horse 7";
const std::string kCallerPassword = "caller pass 3";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct QuietFrontEnd : nvrt::FrontEnd {
  void send(int, std::string_view) override {}
};

// Writes a question data file with its header and questions, through the
// store on a runtime of the test's own.
void write_question_file(const fs::path& dir, const char* name, const char* title, const char* category,
                         const std::vector<std::tuple<const char*, const char*, int>>& questions) {
  QuietFrontEnd front_end;
  nvrt::Settings settings;
  settings.dir = dir.string();
  std::string error;
  ASSERT_TRUE(nvrt::start(settings, &front_end, &error)) << error;
  std::string path = (dir / name).string();
  ASSERT_EQ(create_question_file(path.c_str(), title, category, "", "", "", ""), 1) << path;
  {
    NV_CrQDB db(path.c_str());
    for (const auto& [text, answer, points] : questions) {
      ASSERT_NE(db.add_question(0, text, answer, points), 0u) << text;
    }
  }
  nvrt::shutdown();
}

// A host directory with the question module and the trivia game, a
// database of two questions, one pack, a sysop and a caller.
class NvHost : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nvhost_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The shipped message file, with two distinctive option values that
    // the configuration display (menu key F) shows.
    std::string mcv = slurp(NV_SOURCE_DIR "/data/NV_TRVNT.MCV");
    mcv = std::regex_replace(mcv, std::regex("(\noption 2 number [^=]*= )[^\n]*"), "$014321");
    std::ofstream(dir / "NV_TRVNT.MCV", std::ios::binary) << mcv;
    fs::copy_file(NV_SOURCE_DIR "/data/BBSFSD.MDF", dir / "BBSFSD.MDF");
    std::ofstream(dir / "NV_TRVNT.MDF") << "name = Triviant\nlibrary = " NV_BUILD_DIR "/lib/libnv_trvnt.so\n";
    std::ofstream(dir / "NV_TRGAM.MDF") << "name = Trivia Game\nlibrary = " NV_BUILD_DIR "/lib/libnv_trgam.so\n";

    write_question_file(dir, "NV_TRQDB.DAT", "Test questions", "",
                        {{"What is the capital of France?", "Paris", 10}});
    write_question_file(dir, "SPACE.QDB", "Space and Astronomy", "SPACE",
                        {{"Which planet is the farthest from the Sun?", "Neptune", 20}});

    add_user("Sysop", kSysopPassword, true);
    add_user("Player", kCallerPassword, false);
  }

  void TearDown() override {
    if (host.port() != 0) host.stop(SIGKILL);
    fs::remove_all(dir);
  }

  void add_user(const std::string& name, const std::string& password, bool sysop) {
    std::vector<std::string> args = {NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "user", "add", name};
    if (sysop) args.push_back("--sysop");
    std::string out;
    ASSERT_EQ(hosttest::run(args, password + "\n", &out), 0) << out;
  }

  void start_host(std::vector<std::string> extra = {}, const char* ready = "question service active") {
    std::vector<std::string> args = {"--dir", dir.string(), "--listen", "127.0.0.1:0",
                                     "--login-delay-ms", "20"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(host.start(args)) << host.log();
    // The question module opens its database a second after it starts.
    ASSERT_TRUE(host.wait_log(ready)) << host.log();
  }

  void log_in(TelnetClient* c, const std::string& name, const std::string& password) {
    ASSERT_TRUE(c->connect_to(host.port()));
    ASSERT_TRUE(c->wait_for("Name: ")) << c->all();
    c->line(name);
    ASSERT_TRUE(c->wait_for("Password: ")) << c->all();
    c->line(password);
    ASSERT_TRUE(c->wait_for("Your choice: ")) << c->all();
  }

  // Stops the host as an operator would and checks a clean exit.
  void stop_host() {
    EXPECT_EQ(host.stop(SIGTERM), 0) << host.log();
    EXPECT_NE(host.log().find("Shutting down!"), std::string::npos) << host.log();
    EXPECT_NE(host.log().find("stopped"), std::string::npos);
  }

  fs::path dir;
  HostProcess host;
};

TEST_F(NvHost, SysopUsesTheModuleMenuAndAFullScreenList) {
  start_host();
  TelnetClient c;
  log_in(&c, "sysop", kSysopPassword);
  EXPECT_EQ(c.all().find(kSysopPassword), std::string::npos) << "the password was echoed";
  // The sysop's menu lists the question module first, then the game.
  EXPECT_NE(c.last().find("1\x1b[0m  Triviant"), std::string::npos) << c.last();
  EXPECT_NE(c.last().find("2\x1b[0m  Trivia Game"), std::string::npos) << c.last();

  // The module's key and F in one line: enter, then the configuration.
  c.line("1F");
  ASSERT_TRUE(c.wait_for("4321")) << c.all();

  // The import picker: a full-screen list of the packs.
  c.line("I");
  ASSERT_TRUE(c.wait_for("Space and Astronomy")) << c.all();
  int row = 0;
  for (int r = 1; r <= 24; r++) {
    if (c.screen().row(r).find("SPACE.QDB") != std::string::npos) row = r;
  }
  EXPECT_GE(row, 8) << c.screen().text();  // inside the list window
  EXPECT_LE(row, 22) << c.screen().text();
  EXPECT_TRUE(c.screen().bold(row, 2)) << "the highlighted entry";
  // An ANSI terminal gets the code page's box drawing bytes as they are.
  EXPECT_NE(c.all().find('\xc4'), std::string::npos);

  c.raw("\x18");  // Ctrl-X: back to the module's menu, then out of it
  c.line("X");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  c.line("G");
  ASSERT_TRUE(c.wait_for("Goodbye")) << c.all();
  EXPECT_TRUE(c.wait_closed());

  stop_host();
  EXPECT_NE(host.log().find("Sysop logged in"), std::string::npos) << host.log();
  EXPECT_EQ(host.log().find(kSysopPassword), std::string::npos);
}

// A dropped connection calls the modules' hang-up routines: the screen
// that the lost sysop held is free for the next one.
TEST_F(NvHost, ADroppedConnectionReleasesItsScreen) {
  start_host();
  {
    TelnetClient lost;
    log_in(&lost, "Sysop", kSysopPassword);
    lost.line("1I");
    ASSERT_TRUE(lost.wait_for("Space and Astronomy")) << lost.all();
  }  // the socket closes here, without logging off
  ASSERT_TRUE(host.wait_log("hung up")) << host.log();
  TelnetClient next("xterm-256color");
  log_in(&next, "Sysop", kSysopPassword);
  next.line("1I");
  ASSERT_TRUE(next.wait_for("Space and Astronomy")) << next.all();
  // A UTF-8 terminal gets the box drawing characters as UTF-8.
  EXPECT_NE(next.all().find("\xe2\x94\x80"), std::string::npos);
  EXPECT_EQ(next.all().find('\xc4'), std::string::npos);
  stop_host();
}

TEST_F(NvHost, RefusedLoginHangsUpAfterThreeTries) {
  start_host();
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  const std::string wrong[] = {"guess one", "guess two", kCallerPassword};
  for (const std::string& pw : wrong) {
    ASSERT_TRUE(c.wait_for("Name: ")) << c.all();
    c.line("Sysop");
    ASSERT_TRUE(c.wait_for("Password: ")) << c.all();
    c.line(pw);
    ASSERT_TRUE(c.wait_for("Login incorrect")) << c.all();
  }
  EXPECT_TRUE(c.wait_for("goodbye")) << c.all();
  EXPECT_TRUE(c.wait_closed());
  EXPECT_EQ(c.all().find("Your choice"), std::string::npos);

  // Every failure is logged, no password is.
  ASSERT_TRUE(host.wait_log("(3 of 3)")) << host.log();
  EXPECT_NE(host.log().find("failed login from 127.0.0.1"), std::string::npos);
  for (const std::string& pw : wrong) EXPECT_EQ(host.log().find(pw), std::string::npos) << pw;

  // The host goes on serving others.
  TelnetClient next;
  log_in(&next, "Player", kCallerPassword);
  stop_host();
}

TEST_F(NvHost, CallerPlaysTheTriviaGameButCannotEnterTheQuestionModule) {
  start_host();
  TelnetClient c("xterm");  // a UTF-8 terminal
  log_in(&c, "player", kCallerPassword);
  EXPECT_EQ(c.last().find("Triviant"), std::string::npos) << c.last();
  EXPECT_NE(c.last().find("1\x1b[0m  Trivia Game"), std::string::npos) << c.last();

  c.line("1");
  ASSERT_TRUE(c.wait_for("X to leave): ")) << c.all();
  EXPECT_NE(c.last().find("GENERAL"), std::string::npos);
  c.line("");  // GENERAL
  ASSERT_TRUE(c.wait_for("What is the capital of France?")) << c.all();
  ASSERT_TRUE(c.wait_for("Your answer: "));
  c.line("  PARIS ");
  ASSERT_TRUE(c.wait_for("Right!")) << c.all();
  ASSERT_TRUE(c.wait_for("X to leave: "));
  c.line("");
  ASSERT_TRUE(c.wait_for("Your answer: ")) << c.all();
  c.line("Lyon");
  ASSERT_TRUE(c.wait_for("The answer is: \x1b[1;37mParis")) << c.all();
  ASSERT_TRUE(c.wait_for("10\x1b[0;36m points, 1 of 2 right")) << c.all();
  c.line("X");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();

  // SIGHUP reloads the modules; the game goes on with the reopened database.
  ASSERT_EQ(kill(host.pid(), SIGHUP), 0);
  ASSERT_TRUE(host.wait_log("reloaded NV_TRVNT.MDF")) << host.log();
  c.line("1");
  ASSERT_TRUE(c.wait_for("X to leave): ")) << c.all();
  c.line("1");
  ASSERT_TRUE(c.wait_for("What is the capital of France?")) << c.all();
  c.line("");
  ASSERT_TRUE(c.wait_for("No answer.")) << c.all();
  c.line("x");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  // "2" is no entry for a caller.
  c.line("2");
  ASSERT_TRUE(c.wait_for("Please choose one of the keys shown.")) << c.all();
  stop_host();
}

// Without a database the question module mails the sysop, who reads it
// from the main menu.
TEST_F(NvHost, SysopReadsTheModulesMail) {
  fs::remove(dir / "NV_TRQDB.DAT");
  start_host({}, "Cannot find question database!");
  TelnetClient c;
  log_in(&c, "Sysop", kSysopPassword);
  EXPECT_NE(c.last().find("Read mail (1 message)"), std::string::npos) << c.last();
  c.line("M");
  ASSERT_TRUE(c.wait_for("Number to read, Enter for the menu: ")) << c.all();
  EXPECT_NE(c.last().find("Cannot find question database"), std::string::npos) << c.last();
  c.line("9");
  ASSERT_TRUE(c.wait_for("There is no message 9.")) << c.all();
  c.line("1");
  ASSERT_TRUE(c.wait_for("Press Enter for the mail list: ")) << c.all();
  EXPECT_NE(c.last().find("From:    Triviant DE30RO"), std::string::npos) << c.last();
  EXPECT_NE(c.last().find("NV_TRQDB.DAT"), std::string::npos) << c.last();  // the body
  c.line("");
  ASSERT_TRUE(c.wait_for("Number to read, Enter for the menu: ")) << c.all();
  c.line("");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();

  // A caller's mailbox is the caller's own.
  TelnetClient caller;
  log_in(&caller, "Player", kCallerPassword);
  EXPECT_NE(caller.last().find("Read mail (0 messages)"), std::string::npos) << caller.last();
  stop_host();
}

TEST_F(NvHost, ChannelLimitAndDirectoryLock) {
  start_host({"--max-channels", "1"});
  TelnetClient first;
  ASSERT_TRUE(first.connect_to(host.port()));
  ASSERT_TRUE(first.wait_for("Name: "));
  TelnetClient second;
  ASSERT_TRUE(second.connect_to(host.port()));
  EXPECT_TRUE(second.wait_for("all 1 lines are busy")) << second.all();
  EXPECT_TRUE(second.wait_closed());

  std::string out;
  int code = hosttest::run({NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "--listen", "127.0.0.1:0"},
                           "", &out);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("is in use by process"), std::string::npos) << out;

  // The first line still works.
  first.line("Sysop");
  ASSERT_TRUE(first.wait_for("Password: "));
  stop_host();
}

// The limits of issue-free operation on the open internet, as a caller
// meets them: the cap per address, penalties that outlive a connection,
// the login timeout, a terminal that stops reading.
TEST_F(NvHost, ThirdConnectionFromOneAddressIsRefusedUntilOneCloses) {
  start_host({"--max-per-address", "2"});
  auto first = std::make_unique<TelnetClient>();
  TelnetClient second, third;
  ASSERT_TRUE(first->connect_to(host.port()));
  ASSERT_TRUE(first->wait_for("Name: "));
  ASSERT_TRUE(second.connect_to(host.port()));
  ASSERT_TRUE(second.wait_for("Name: "));
  ASSERT_TRUE(third.connect_to(host.port()));
  EXPECT_TRUE(third.wait_for("Sorry, your address already has 2 connections to this system")) << third.all();
  EXPECT_TRUE(third.wait_closed());
  EXPECT_EQ(third.all().find("Name: "), std::string::npos);
  ASSERT_TRUE(host.wait_log("refused a connection from 127.0.0.1:")) << host.log();

  first.reset();
  ASSERT_TRUE(host.wait_log("hung up")) << host.log();
  TelnetClient fourth;
  log_in(&fourth, "Player", kCallerPassword);
  stop_host();
}

// What follows the password in the same read arrives while it is being
// checked: it is dropped, not taken as the first menu choice.
TEST_F(NvHost, InputBehindThePasswordIsDroppedWhileItIsChecked) {
  start_host();
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  ASSERT_TRUE(c.wait_for("Name: "));
  c.line("Sysop");
  ASSERT_TRUE(c.wait_for("Password: "));
  c.raw(kSysopPassword + "\r\nG\r\n");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  c.line("M");
  ASSERT_TRUE(c.wait_for("No mail.")) << c.all();
  EXPECT_EQ(c.all().find("Goodbye, Sysop"), std::string::npos) << c.all();
  stop_host();
}

TEST_F(NvHost, FailedLoginsKeepTheAddressOutAcrossReconnects) {
  start_host({"--penalty-after", "1", "--penalty-base", "600"});
  {
    TelnetClient c;
    ASSERT_TRUE(c.connect_to(host.port()));
    for (const char* guess : {"guess one", "guess two"}) {
      ASSERT_TRUE(c.wait_for("Name: ")) << c.all();
      c.line("Sysop");
      ASSERT_TRUE(c.wait_for("Password: "));
      c.line(guess);
      ASSERT_TRUE(c.wait_for("Login incorrect")) << c.all();
    }
    EXPECT_TRUE(c.wait_for("Too many failed logins from your address. Please try again in 10 minutes."))
        << c.all();
    EXPECT_TRUE(c.wait_closed());
  }
  ASSERT_TRUE(host.wait_log("login penalty: 127.0.0.1 refused for 10 minutes after 2 failed logins")) << host.log();
  // A new connection is told at once, before it may type anything.
  TelnetClient again;
  ASSERT_TRUE(again.connect_to(host.port()));
  EXPECT_TRUE(again.wait_for("Please try again in 10 minutes.")) << again.all();
  EXPECT_TRUE(again.wait_closed());
  EXPECT_EQ(again.all().find("Name: "), std::string::npos);
  EXPECT_TRUE(host.wait_log("refused a connection from 127.0.0.1: under penalty for 10 minutes")) << host.log();
  stop_host();
}

TEST_F(NvHost, AConnectionThatDoesNotLogInIsHungUp) {
  start_host({"--login-timeout", "1"});
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  ASSERT_TRUE(c.wait_for("Name: "));
  EXPECT_TRUE(c.wait_for("No login within 1 second. Goodbye.")) << c.all();
  EXPECT_TRUE(c.wait_closed());
  stop_host();
}

// A terminal that types but reads nothing: once about a megabyte of output
// waits for it the host reads no more from it (so it makes no more work),
// the others go on, and when it goes away the host notices.
TEST_F(NvHost, ATerminalThatStopsReadingIsNoLongerRead) {
  start_host();
  auto c = std::make_unique<TelnetClient>();
  log_in(c.get(), "Player", kCallerPassword);
  // Every empty line brings the menu back; the client reads none of it.
  std::string lines;
  for (int i = 0; i < 2000; i++) lines += "\r\n";
  bool held = false;
  for (int round = 0; round < 100 && !held; round++) {
    c->raw(lines);
    held = host.wait_log("the terminal reads slowly; not reading from it", 100);
  }
  ASSERT_TRUE(held) << host.log();
  TelnetClient next;
  log_in(&next, "Player", kCallerPassword);
  c.reset();
  ASSERT_TRUE(host.wait_log("hung up")) << host.log();
  stop_host();
}

}  // namespace
