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
#include "tests/server/host_fixture.h"

namespace {

namespace fs = std::filesystem;
using hosttest::HostProcess;
using hosttest::TelnetClient;

using hosttest::kCallerPassword;
using hosttest::kSysopPassword;
using hosttest::NvHost;
using hosttest::slurp;
using hosttest::write_question_file;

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

TEST_F(NvHost, TwoCallersShareTheTriviaRoomButCannotEnterTheQuestionModule) {
  start_host();
  TelnetClient a("xterm");  // a UTF-8 terminal
  log_in(&a, "player", kCallerPassword);
  EXPECT_EQ(a.last().find("Triviant"), std::string::npos) << a.last();
  EXPECT_NE(a.last().find("1\x1b[0m  Trivia Game"), std::string::npos) << a.last();
  TelnetClient b;
  log_in(&b, "Player2", kCallerPassword);

  // Both are asked the same question, in one room.
  a.line("1");
  ASSERT_TRUE(a.wait_for("What is the capital of France?")) << a.all();
  ASSERT_TRUE(a.wait_for("points now]")) << a.all();
  b.line("1");
  ASSERT_TRUE(b.wait_for("In the room: \x1b[1;37mPlayer, Player2")) << b.all();
  ASSERT_TRUE(b.wait_for("What is the capital of France?")) << b.all();
  ASSERT_TRUE(a.wait_for("Player2 joins the room.")) << a.all();

  // Chat reaches the other; the first right answer wins for both to see.
  b.line("is it Lyon?");
  ASSERT_TRUE(a.wait_for("<Player2>\x1b[0m is it Lyon?")) << a.all();
  a.line("  PARIS ");
  ASSERT_TRUE(a.wait_for("Player got it: Paris")) << a.all();
  ASSERT_TRUE(b.wait_for("Player got it: Paris")) << b.all();
  b.line("paris");
  ASSERT_TRUE(b.wait_for("Right, but Player got it first.")) << b.all();
  b.line("scores");
  ASSERT_TRUE(b.wait_for("10 points, 1 right answer")) << b.all();
  EXPECT_TRUE(fs::exists(dir / "NV_TRGAM.DB"));

  // SIGHUP reloads the question module; the room goes on with the reopened
  // database.
  ASSERT_EQ(kill(host.pid(), SIGHUP), 0);
  ASSERT_TRUE(host.wait_log("reloaded NV_TRVNT.MDF")) << host.log();
  ASSERT_TRUE(host.wait_log("reloaded NV_TRGAM.MDF")) << host.log();  // the game's texts and options
  ASSERT_TRUE(a.wait_for("Question 2")) << a.all();
  ASSERT_TRUE(b.wait_for("Question 2")) << b.all();
  b.line("skip");
  ASSERT_TRUE(a.wait_for("Player2 votes to skip (1 of 2).")) << a.all();
  a.line("leave");
  ASSERT_TRUE(a.wait_for("Thanks for playing! 10 points this visit.")) << a.all();
  ASSERT_TRUE(a.wait_for("Your choice: ")) << a.all();
  ASSERT_TRUE(b.wait_for("Player leaves the room.")) << b.all();
  ASSERT_TRUE(b.wait_for("Skipped.")) << b.all();  // the vote of everybody left
  // "2" is no entry for a caller.
  a.line("2");
  ASSERT_TRUE(a.wait_for("Please choose one of the keys shown.")) << a.all();
  b.line("leave");
  ASSERT_TRUE(b.wait_for("Your choice: ")) << b.all();
  stop_host();
  // The reload closed the database and opened it again, and said so.
  EXPECT_TRUE(
      std::regex_search(host.log(), std::regex("question service inactive\n[^\n]*reloaded NV_TRVNT.MDF\n"
                                               "[^\n]*question service active\n")))
      << host.log();
}

// logrotate moves NVHOST.LOG away and sends SIGUSR1: the host goes on,
// and its lines go to a new NVHOST.LOG, not to the one moved away.
TEST_F(NvHost, AfterARotationSigusr1AndTheNextLinesGoToANewLog) {
  start_host();
  ASSERT_TRUE(fs::exists(dir / "NVHOST.LOG"));
  fs::rename(dir / "NVHOST.LOG", dir / "NVHOST.LOG.1");
  ASSERT_EQ(kill(host.pid(), SIGUSR1), 0);
  ASSERT_TRUE(host.wait_log("log reopened on SIGUSR1")) << host.log();
  std::ifstream fresh(dir / "NVHOST.LOG");
  std::string line;
  ASSERT_TRUE(std::getline(fresh, line)) << "no new NVHOST.LOG";
  EXPECT_NE(line.find("log reopened on SIGUSR1"), std::string::npos) << line;
  std::ifstream rotated(dir / "NVHOST.LOG.1");
  const std::string old((std::istreambuf_iterator<char>(rotated)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old.find("SIGUSR1"), std::string::npos);
  TelnetClient c;
  log_in(&c, "Sysop", kSysopPassword);  // still serving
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
  int code =
      hosttest::run({NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "--listen", "127.0.0.1:0"}, "", &out);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("is in use by process"), std::string::npos) << out;

  // The first line still works.
  first.line("Sysop");
  ASSERT_TRUE(first.wait_for("Password: "));
  stop_host();
}

// The account verbs change one account each, by name in any letter case,
// and what they change holds at the next login.
TEST_F(NvHost, AccountVerbsChangeOneAccountEach) {
  const std::string nvhost = NV_BUILD_DIR "/bin/nvhost";
  std::string out;
  ASSERT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "passwd", "player"}, "new pass 9\n", &out),
            0)
      << out;
  ASSERT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "sysop", "PLAYER", "on"}, "", &out), 0)
      << out;
  ASSERT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "sysop", "Sysop", "off"}, "", &out), 0)
      << out;
  out.clear();
  ASSERT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "list"}, "", &out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Sysop +- +auto\n"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Player +sysop +auto\n"))) << out;

  start_host();
  TelnetClient old_password;
  ASSERT_TRUE(old_password.connect_to(host.port()));
  ASSERT_TRUE(old_password.wait_for("Name: "));
  old_password.line("Player");
  ASSERT_TRUE(old_password.wait_for("Password: "));
  old_password.line(kCallerPassword);
  EXPECT_TRUE(old_password.wait_for("Login incorrect")) << old_password.all();
  TelnetClient player;
  log_in(&player, "Player", "new pass 9");
  // Now a sysop: the question module is on the menu.
  EXPECT_NE(player.all().find("Triviant"), std::string::npos) << player.all();

  out.clear();
  ASSERT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "del", "sysop"}, "", &out), 0) << out;
  TelnetClient gone;
  ASSERT_TRUE(gone.connect_to(host.port()));
  ASSERT_TRUE(gone.wait_for("Name: "));
  gone.line("Sysop");
  ASSERT_TRUE(gone.wait_for("Password: "));
  gone.line(kSysopPassword);
  EXPECT_TRUE(gone.wait_for("Login incorrect")) << gone.all();
  stop_host();
}

TEST_F(NvHost, CommandLineFaultsAreNamed) {
  std::ofstream(dir / "plain") << "x";
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--version"}, 0, "nvhost "},
      {{"--dir", dir.string(), "bogus"},
       2,
       "unknown command \"bogus\" (the commands: init, user, board, door)"},
      {{"--dir", dir.string(), "user", "add", "-bad"},
       2,
       "\"-bad\" is not an account name: a name starts with a letter or a digit"},
      {{"--dir", dir.string(), "user", "add"}, 2, "user add needs an account name"},
      {{"--dir", dir.string(), "user", "del", "Nobody"}, 1, "there is no account \"Nobody\""},
      {{"--dir", dir.string(), "user", "sysop", "Player", "maybe"}, 2, "maybe"},
      {{"--dir", (dir / "none").string()}, 2, "does not exist"},
      {{"--dir", (dir / "plain").string()}, 2, "is not a directory"},
      {{"--dir", dir.string(), "--listen", "no-such-host.invalid:0"},
       1,
       "cannot listen on no-such-host.invalid: "},
      {{"user", "list"}, 2, "--dir DIR is required"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NV_BUILD_DIR "/bin/nvhost"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(hosttest::run(argv, "password\n", &out), c.code) << c.args.back() << ": " << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// A host name or an IPv6 address to listen on.
TEST_F(NvHost, ListensOnAHostNameAndOnIpv6) {
  for (const char* listen : {"localhost:0", "[::1]:0"}) {
    HostProcess h;
    ASSERT_TRUE(h.start({"--dir", dir.string(), "--listen", listen})) << h.log();
    EXPECT_TRUE(
        std::regex_search(h.log(), std::regex("listening on (127\\.0\\.0\\.1|\\[::1\\]):[1-9][0-9]*\n")))
        << h.log();
    EXPECT_EQ(h.stop(SIGTERM), 0) << h.log();
  }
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
  ASSERT_TRUE(host.wait_log("login penalty: 127.0.0.1 refused for 10 minutes after 2 failed logins"))
      << host.log();
  // A new connection is told at once, before it may type anything.
  TelnetClient again;
  ASSERT_TRUE(again.connect_to(host.port()));
  EXPECT_TRUE(again.wait_for("Please try again in 10 minutes.")) << again.all();
  EXPECT_TRUE(again.wait_closed());
  EXPECT_EQ(again.all().find("Name: "), std::string::npos);
  EXPECT_TRUE(host.wait_log("refused a connection from 127.0.0.1: under penalty for 10 minutes"))
      << host.log();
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

// nvqdb backup while the host imports a pack in the background: the copy
// is one committed state of the database, which check passes, and the
// host goes on to finish the import in the file itself.
TEST_F(NvHost, BackupWhileABackgroundImportRuns) {
  // One question a second (option 5), six of them in the pack.
  std::string mcv = slurp(dir / "NV_TRVNT.MCV");
  mcv = std::regex_replace(mcv, std::regex("(\noption 5 number [^=]*= )[^\n]*"), "$011");
  std::ofstream(dir / "NV_TRVNT.MCV", std::ios::binary) << mcv;
  fs::remove(dir / "SPACE.QDB");
  write_question_file(dir, "SPACE.QDB", "Space and Astronomy", "SPACE",
                      {{"Which planet is the farthest from the Sun?", "Neptune", 20},
                       {"Which planet is the largest?", "Jupiter", 10},
                       {"Which planet has the most moons?", "Saturn", 10},
                       {"Which planet spins on its side?", "Uranus", 10},
                       {"Which planet is the hottest?", "Venus", 10},
                       {"Which planet is red?", "Mars", 5}});
  start_host();
  TelnetClient c;
  log_in(&c, "Sysop", kSysopPassword);
  c.line("1");
  c.line("I");
  ASSERT_TRUE(c.wait_for("Space and Astronomy")) << c.all();
  c.raw("\r");
  c.raw("Y");
  ASSERT_TRUE(host.wait_log("Question Database Import started.")) << host.log();

  const std::string nvqdb = NV_BUILD_DIR "/bin/nvqdb";
  const std::string copy = (dir / "BACKUP.DAT").string();
  std::string out;
  ASSERT_EQ(hosttest::run({nvqdb, "backup", (dir / "NV_TRQDB.DAT").string(), copy}, "", &out), 0) << out;
  // A rollback-journal file (byte 18 of the header is 1, not WAL's 2), as
  // the backup leaves it; opening it read-write later may turn it to WAL.
  EXPECT_FALSE(fs::exists(copy + "-wal"));
  EXPECT_EQ(slurp(copy).substr(18, 2), std::string("\x01\x01", 2));
  out.clear();
  ASSERT_EQ(hosttest::run({nvqdb, "check", copy}, "", &out), 0) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("ok, ([0-9]+) question"))) << out;
  const int copied = std::stoi(m[1]);

  ASSERT_TRUE(host.wait_log("Question Database Import completed.")) << host.log();
  out.clear();
  ASSERT_EQ(hosttest::run({nvqdb, "check", (dir / "NV_TRQDB.DAT").string()}, "", &out), 0) << out;
  EXPECT_NE(out.find("ok, 7 questions"), std::string::npos) << out;
  // Taken after the import began and before it ended.
  EXPECT_GE(copied, 1);
  EXPECT_LT(copied, 7);
  stop_host();
}

// A copy replaces an older one whole; what cannot be copied leaves it be.
TEST_F(NvHost, BackupReplacesTheOldCopyOrLeavesIt) {
  const std::string nvqdb = NV_BUILD_DIR "/bin/nvqdb";
  const std::string copy = (dir / "BACKUP.DAT").string();
  std::ofstream(copy) << "an older copy";
  std::ofstream(dir / "NOTES.TXT") << "not a database, but long enough to be read as a file header......";
  struct Case {
    std::string file, dest;
    int code;
    const char* message;
  } cases[] = {
      {(dir / "NOTES.TXT").string(), copy, 3, "NOTES.TXT: cannot copy"},
      {(dir / "NONE.DAT").string(), copy, 3, "NONE.DAT: no such file"},
      {dir.string(), copy, 3, "is a directory, not a file"},
      {(dir / "NV_TRQDB.DAT").string(), dir.string(), 2, "is a directory; name the copy's file"},
      {(dir / "NV_TRQDB.DAT").string(), (dir / "NV_TRQDB.DAT").string(), 2, "is FILE itself"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(hosttest::run({nvqdb, "backup", c.file, c.dest}, "", &out), c.code) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(slurp(copy), "an older copy");
  }
  std::string out;
  ASSERT_EQ(hosttest::run({nvqdb, "backup", (dir / "NV_TRQDB.DAT").string(), copy}, "", &out), 0) << out;
  // A rollback-journal file (byte 18 of the header is 1, not WAL's 2), as
  // the backup leaves it; opening it read-write later may turn it to WAL.
  EXPECT_FALSE(fs::exists(copy + "-wal"));
  EXPECT_EQ(slurp(copy).substr(18, 2), std::string("\x01\x01", 2));
  out.clear();
  EXPECT_EQ(hosttest::run({nvqdb, "check", copy}, "", &out), 0) << out;
  EXPECT_NE(out.find("ok, 1 question in 1 category"), std::string::npos) << out;
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace

namespace {

// The shipped NVHOST.MCV with its options set: name, sign-up, length.
void write_board(const fs::path& dir, const std::string& name, const std::string& min_password = "8") {
  std::string mcv = slurp(NV_SOURCE_DIR "/data/NVHOST.MCV");
  mcv = std::regex_replace(mcv, std::regex("\noption 1 text = [^\n]*"), "\noption 1 text = " + name);
  mcv = std::regex_replace(mcv, std::regex("(\noption 3 number [^=]*= )[^\n]*"), "$01" + min_password);
  std::ofstream(dir / "NVHOST.MCV", std::ios::binary) << mcv;
}

}  // namespace

TEST_F(NvHost, ACallerSignsUpAndChangesThePasswordOverTelnet) {
  write_board(dir, "Harbour Lights BBS");
  start_host();
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  ASSERT_TRUE(c.wait_for("Name: ")) << c.all();
  EXPECT_NE(c.last().find("\x1b[1;36mHarbour Lights BBS\x1b[0m"), std::string::npos) << c.last();
  EXPECT_EQ(c.last().find("Norvane"), std::string::npos) << c.last();
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"new", "Your name"},
      {"Newcomer", "Password (at least 8 characters): "},
      {"first pass 1", "Again: "},
      {"first pass 1", "Your choice: "},
  };
  for (const auto& [typed, answer] : steps) {
    c.line(typed);
    ASSERT_TRUE(c.wait_for(answer)) << typed << ": " << c.all();
  }
  EXPECT_NE(c.last().find("Welcome, Newcomer."), std::string::npos) << c.last();
  EXPECT_NE(c.last().find("Harbour Lights BBS\x1b[0m main menu"), std::string::npos) << c.last();

  const std::vector<std::pair<std::string, std::string>> change = {
      {"P", "Current password"},    {"first pass 1", "New Password"},
      {"second pass 2", "Again: "}, {"second pass 2", "Your password is changed."},
      {"G", "Goodbye, Newcomer."},
  };
  for (const auto& [typed, answer] : change) {
    c.line(typed);
    ASSERT_TRUE(c.wait_for(answer)) << typed << ": " << c.all();
  }
  EXPECT_TRUE(c.wait_closed());
  EXPECT_EQ(c.all().find("pass 1"), std::string::npos) << "a password was echoed";
  EXPECT_EQ(c.all().find("pass 2"), std::string::npos) << "a password was echoed";

  TelnetClient again;
  log_in(&again, "newcomer", "second pass 2");

  // The sysop sees the account among the new ones, and only the new ones.
  std::string out;
  ASSERT_EQ(
      hosttest::run({NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "user", "list", "--new"}, "", &out),
      0)
      << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("^Newcomer +- +auto +signed up 20[0-9-]+ [0-9:]+\n$")))
      << out;
  stop_host();
  EXPECT_NE(host.log().find("new account Newcomer signed up from 127.0.0.1"), std::string::npos)
      << host.log();
  EXPECT_NE(host.log().find("Newcomer changed the password"), std::string::npos) << host.log();
  EXPECT_EQ(host.log().find("pass 1"), std::string::npos);
  EXPECT_EQ(host.log().find("pass 2"), std::string::npos);
}

TEST_F(NvHost, ThePasswordRuleHoldsOnTheCommandLineAndABrokenBoardFileStopsTheStart) {
  const std::string nvhost = NV_BUILD_DIR "/bin/nvhost";
  std::string out;
  EXPECT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "add", "Shorty", "--sysop"}, "x\n", &out),
            1);
  EXPECT_NE(out.find("cannot add Shorty: a password has at least 8 characters"), std::string::npos) << out;
  const std::string accounts = slurp(dir / "ACCOUNTS.JSON");
  EXPECT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "passwd", "Player"}, "1234567\n", &out), 1);
  EXPECT_NE(out.find("a password has at least 8 characters"), std::string::npos) << out;
  EXPECT_EQ(slurp(dir / "ACCOUNTS.JSON"), accounts);
  // The board's own length holds for both.
  write_board(dir, "Norvane BBS", "4");
  EXPECT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "add", "Shorty"}, "abcd\n", &out), 0)
      << out;
  EXPECT_EQ(hosttest::run({nvhost, "--dir", dir.string(), "user", "add", "Shorter"}, "abc\n", &out), 1)
      << out;

  std::ofstream(dir / "NVHOST.MCV", std::ios::binary) << "option 1 text = Mine\nmessage 10 {\nno end\n";
  HostProcess broken;
  EXPECT_FALSE(broken.start({"--dir", dir.string(), "--listen", "127.0.0.1:0"}));
  EXPECT_NE(broken.log().find("cannot read the board's settings: NVHOST.MCV line 2: "), std::string::npos)
      << broken.log();
}

TEST_F(NvHost, InitTakesTheBoardsName) {
  const std::string nvhost = NV_BUILD_DIR "/bin/nvhost";
  struct Case {
    std::string name;
    int code;
    std::string option;  // the line written, or the refusal
  } cases[] = {
      {"Harbour Lights", 0, "\noption 1 text = Harbour Lights\n"},
      {"Caf\xc3\xa9 Z\xc3\xbcrich", 0, "\noption 1 text = Caf\x82 Z\x81rich\n"},  // code page 437
      {"Snow \xe2\x98\x83", 1, "a character that code page 437 lacks"},
      {"", 2, "--name wants the board's name"},
      {std::string(41, 'x'), 1, "1 to 40 characters"},
  };
  int n = 0;
  for (const Case& c : cases) {
    fs::path d = dir / ("board" + std::to_string(n++));
    std::string out;
    EXPECT_EQ(hosttest::run({nvhost, "--dir", d.string(), "init", "--name", c.name}, "", &out), c.code)
        << out;
    if (c.code == 0) {
      EXPECT_NE(slurp(d / "NVHOST.MCV").find(c.option), std::string::npos) << c.name;
    } else {
      EXPECT_NE(out.find(c.option), std::string::npos) << out;
      EXPECT_FALSE(fs::exists(d / "NVHOST.MCV")) << c.name;
    }
  }
}

// SIGHUP reads the board's file again: the next caller sees the new name,
// and sign-up switched off.
TEST_F(NvHost, SighupTakesTheBoardsNewSettings) {
  start_host();
  TelnetClient before;
  ASSERT_TRUE(before.connect_to(host.port()));
  ASSERT_TRUE(before.wait_for("Name: ")) << before.all();
  EXPECT_NE(before.all().find("Norvane BBS"), std::string::npos) << before.all();
  write_board(dir, "Harbour Lights BBS");
  std::string mcv = slurp(dir / "NVHOST.MCV");
  std::ofstream(dir / "NVHOST.MCV", std::ios::binary)
      << std::regex_replace(mcv, std::regex("\noption 2 yesno = yes"), "\noption 2 yesno = no");
  kill(host.pid(), SIGHUP);
  ASSERT_TRUE(host.wait_log("reloaded NVHOST.MCV")) << host.log();
  TelnetClient after;
  ASSERT_TRUE(after.connect_to(host.port()));
  ASSERT_TRUE(after.wait_for("Name: ")) << after.all();
  EXPECT_NE(after.all().find("Harbour Lights BBS"), std::string::npos) << after.all();
  EXPECT_EQ(after.all().find("to make an account"), std::string::npos) << after.all();
  after.line("new");
  EXPECT_TRUE(after.wait_for("This board takes no new accounts here")) << after.all();
  stop_host();
}
