// nvhost over SSH end to end: OpenSSH's own client (ssh, with SSH_ASKPASS
// or sshpass for the password) on a terminal of the test's, against the
// built host on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/host_fixture.h"
#include "tests/server/pty_client.h"

namespace {

using hosttest::kCallerPassword;
using hosttest::kSysopPassword;
using hosttest::PtyClient;

class NvHostSsh : public hosttest::NvHost {
 protected:
  void start_ssh_host(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--ssh-listen", "127.0.0.1:0"});
    start_host(extra);
    ssh_port = logged_port("SSH listening on ");
    ASSERT_NE(ssh_port, 0) << host.log();
  }

  // ssh's arguments for user: no known-hosts file, no agent, no config.
  std::vector<std::string> ssh_args(const std::string& user, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"/usr/bin/ssh",
                                     "-F",
                                     "/dev/null",
                                     "-p",
                                     std::to_string(ssh_port),
                                     "-o",
                                     "StrictHostKeyChecking=no",
                                     "-o",
                                     "UserKnownHostsFile=/dev/null",
                                     "-o",
                                     "LogLevel=ERROR",
                                     "-o",
                                     "IdentityAgent=none",
                                     "-o",
                                     "ConnectTimeout=10"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(user + "@127.0.0.1");
    return args;
  }

  // The environment that has ssh take the password from an askpass
  // program instead of the terminal.
  std::vector<std::string> askpass_env(const std::string& password) {
    std::string script = (dir / "askpass.sh").string();
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$NV_TEST_PASSWORD\"\n";
    chmod(script.c_str(), 0700);
    return {"SSH_ASKPASS=" + script, "SSH_ASKPASS_REQUIRE=force", "NV_TEST_PASSWORD=" + password};
  }

  void log_in(PtyClient* c, const std::string& user, const std::string& password, int cols = 80) {
    ASSERT_TRUE(c->start(ssh_args(user, {"-o", "PubkeyAuthentication=no"}), askpass_env(password), cols, 24));
    ASSERT_TRUE(c->wait_for("Your choice: ")) << c->all() << host.log();
  }

  int ssh_port = 0;
};

TEST_F(NvHostSsh, CallerPlaysARoundAndTheWindowSizeFollowsTheTerminal) {
  start_ssh_host();
  EXPECT_NE(host.log().find("SSH host key SHA256:"), std::string::npos) << host.log();
  struct stat st;
  ASSERT_EQ(stat((dir / "SSH_HOST_ED25519_KEY").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  PtyClient c;
  log_in(&c, "Player", kCallerPassword);
  EXPECT_NE(c.last().find("Welcome, Player."), std::string::npos) << c.last();
  EXPECT_EQ(c.last().find("Triviant"), std::string::npos) << c.last();
  EXPECT_EQ(c.all().find(kCallerPassword), std::string::npos);
  // The menu's keys go to the trivia room as on telnet.
  c.line("1");
  ASSERT_TRUE(c.wait_for("What is the capital of France?")) << c.all();
  ASSERT_TRUE(c.wait_for("points now]")) << c.all();
  c.line("paris");
  ASSERT_TRUE(c.wait_for("Player got it: Paris")) << c.all();
  c.line("leave");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();

  // A narrower window: in the room again, the question wraps to 23 columns.
  c.resize(24, 24);
  c.line("1");
  ASSERT_TRUE(c.wait_for("What is the capital of\r\nFrance?")) << c.all();
  c.line("leave");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  c.line("G");
  ASSERT_TRUE(c.wait_for("Goodbye, Player.")) << c.all();
  EXPECT_EQ(c.wait_exit(), 0) << c.all();

  stop_host();
  EXPECT_NE(host.log().find("Player logged in from 127.0.0.1"), std::string::npos) << host.log();
  EXPECT_NE(host.log().find("over SSH"), std::string::npos) << host.log();
  EXPECT_EQ(host.log().find(kCallerPassword), std::string::npos);
}

TEST_F(NvHostSsh, SysopEntersTheQuestionModuleByKeyboardInteractive) {
  start_ssh_host();
  PtyClient c;
  ASSERT_TRUE(c.start(ssh_args("Sysop", {"-o", "PubkeyAuthentication=no", "-o", "PasswordAuthentication=no",
                                         "-o", "KbdInteractiveAuthentication=yes"}),
                      askpass_env(kSysopPassword)));
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all() << host.log();
  EXPECT_NE(c.last().find("1\x1b[0m  Triviant"), std::string::npos) << c.last();
  c.line("1F");
  ASSERT_TRUE(c.wait_for("4321")) << c.all();
  // The full-screen import list, drawn in UTF-8 box characters.
  c.line("I");
  ASSERT_TRUE(c.wait_for("Space and Astronomy")) << c.all();
  EXPECT_NE(c.all().find("\xe2\x94\x80"), std::string::npos);
  c.type("\x18");
  c.line("X");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  stop_host();  // hangs the caller up with a goodbye
  EXPECT_TRUE(c.wait_for("shutting down")) << c.all();
  EXPECT_NE(host.log().find("Sysop authenticated by password"), std::string::npos) << host.log();
}

TEST_F(NvHostSsh, WrongPasswordsAreRefusedAndEarnThePenaltiesOfTelnet) {
  start_ssh_host();
  std::vector<std::string> args = {"/usr/bin/sshpass", "-p", "not the password"};
  for (const std::string& a : ssh_args("Player", {"-o", "PubkeyAuthentication=no", "-tt"})) args.push_back(a);
  std::string out;
  // sshpass: 5 is a refused password.
  EXPECT_EQ(hosttest::run(args, "", &out), 5) << out << host.log();
  ASSERT_TRUE(host.wait_log("SSH: failed login from 127.0.0.1")) << host.log();
  EXPECT_EQ(host.log().find("Player logged in"), std::string::npos) << host.log();

  // ssh itself offers the password up to five times (askpass gives a wrong
  // one each time); after the third the host closes.
  PtyClient c;
  ASSERT_TRUE(
      c.start(ssh_args("Player", {"-o", "PubkeyAuthentication=no", "-o", "NumberOfPasswordPrompts=5"}),
              askpass_env("still wrong")));
  EXPECT_NE(c.wait_exit(), 0) << c.all();
  EXPECT_TRUE(host.wait_log("too many failed logins from 127.0.0.1")) << host.log();
  EXPECT_NE(host.log().find("(3 of 3)"), std::string::npos) << host.log();
  EXPECT_EQ(c.all().find("Your choice"), std::string::npos);
  // Four failures from one address: it is refused for a while, whichever
  // way it comes in, the right password too.
  EXPECT_TRUE(host.wait_log("login penalty: 127.0.0.1 refused")) << host.log();
  PtyClient next;
  ASSERT_TRUE(
      next.start(ssh_args("Player", {"-o", "PubkeyAuthentication=no"}), askpass_env(kCallerPassword)));
  EXPECT_NE(next.wait_exit(), 0) << next.all();
  EXPECT_EQ(next.all().find("Your choice"), std::string::npos) << next.all();
  hosttest::TelnetClient telnet;
  ASSERT_TRUE(telnet.connect_to(host.port()));
  EXPECT_TRUE(telnet.wait_closed());
  EXPECT_EQ(telnet.all().find("Name: "), std::string::npos) << telnet.all();
  stop_host();
  EXPECT_EQ(host.log().find("still wrong"), std::string::npos);
}

TEST_F(NvHostSsh, KeyLoginAndASessionWithoutATerminal) {
  std::string key = (dir / "id_ed25519").string();
  std::string out;
  ASSERT_EQ(hosttest::run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key}, "", &out), 0)
      << out;
  // A file that is not a key is refused; the real one is taken once.
  std::ofstream(dir / "bad.pub") << "ssh-ed25519 not-base64!!\n";
  const std::string nvhost = NV_BUILD_DIR "/bin/nvhost";
  EXPECT_EQ(hosttest::run(
                {nvhost, "--dir", dir.string(), "user", "key", "add", "Player", (dir / "bad.pub").string()},
                "", &out),
            1);
  EXPECT_EQ(
      hosttest::run({nvhost, "--dir", dir.string(), "user", "key", "add", "Nobody", key + ".pub"}, "", &out),
      1);
  out.clear();
  ASSERT_EQ(
      hosttest::run({nvhost, "--dir", dir.string(), "user", "key", "add", "player", key + ".pub"}, "", &out),
      0)
      << out;
  EXPECT_EQ(
      hosttest::run({nvhost, "--dir", dir.string(), "user", "key", "add", "Player", key + ".pub"}, "", &out),
      1);
  EXPECT_NE(hosttest::slurp(dir / "ACCOUNTS.JSON").find("\"keys\""), std::string::npos);

  start_ssh_host();
  std::vector<std::string> by_key = {"-i", key,
                                     "-o", "IdentitiesOnly=yes",
                                     "-o", "PasswordAuthentication=no",
                                     "-o", "KbdInteractiveAuthentication=no",
                                     "-o", "BatchMode=yes"};
  PtyClient c;
  ASSERT_TRUE(c.start(ssh_args("Player", by_key), {}));
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all() << host.log();
  EXPECT_TRUE(host.wait_log("Player authenticated by key")) << host.log();
  c.line("G");
  EXPECT_EQ(c.wait_exit(), 0) << c.all();

  // The key is the caller's only: it does not log in as the sysop.
  out.clear();
  std::vector<std::string> as_sysop = ssh_args("Sysop", by_key);
  as_sysop.insert(as_sysop.begin() + 1, "-T");
  EXPECT_EQ(hosttest::run(as_sysop, "", &out), 255) << out;

  // Without a terminal: one line, then the connection ends.
  out.clear();
  std::vector<std::string> no_pty = ssh_args("Player", by_key);
  no_pty.insert(no_pty.begin() + 1, "-T");
  EXPECT_NE(hosttest::run(no_pty, "", &out), 0) << out;
  EXPECT_NE(out.find("This board needs a terminal"), std::string::npos) << out;
  EXPECT_EQ(out.find("Your choice"), std::string::npos) << out;
  stop_host();
}

// A client that connects and never logs in is closed after the login
// timeout, as on telnet.
TEST_F(NvHostSsh, AConnectionThatDoesNotLogInIsClosed) {
  start_ssh_host({"--login-timeout", "1"});
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(ssh_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  std::string got;
  bool closed = false;
  char buf[4096];
  while (!closed) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, hosttest::kWaitMs) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) closed = true;
    else got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  EXPECT_TRUE(closed);
  EXPECT_EQ(got.rfind("SSH-2.0-", 0), 0u) << got;
  EXPECT_TRUE(host.wait_log("did not log in in time")) << host.log();
  stop_host();
}

// The board's name goes to the client as its banner, before the login.
TEST_F(NvHostSsh, TheBannerNamesTheBoard) {
  std::ofstream(dir / "NVHOST.MCV") << "option 1 text = Harbour Lights BBS\nmessage 10 {\nHello there\n}\n";
  start_ssh_host();
  std::vector<std::string> args = ssh_args("Player", {"-o", "PubkeyAuthentication=no"});
  std::replace(args.begin(), args.end(), std::string("LogLevel=ERROR"), std::string("LogLevel=INFO"));
  PtyClient c;
  ASSERT_TRUE(c.start(args, askpass_env(kCallerPassword), 80, 24));
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all() << host.log();
  size_t banner = c.all().find("Harbour Lights BBS");
  ASSERT_NE(banner, std::string::npos) << c.all();
  EXPECT_LT(banner, c.all().find("Hello there")) << c.all();
  c.line("G");
  EXPECT_EQ(c.wait_exit(), 0) << c.all();
  stop_host();
}

}  // namespace
