// What every way into nvhost shares, end to end: where it listens, the caps
// on connections that count every port, and a terminal whose input is held.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/host_fixture.h"

namespace {

using hosttest::kCallerPassword;
using hosttest::TelnetClient;

// A plain TCP connection to 127.0.0.1:port (-1 when it cannot connect).
int raw_connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads fd until it holds needle; false at the end or after the wait.
bool read_until(int fd, const std::string& needle, std::string* got) {
  char buf[4096];
  while (got->find(needle) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, hosttest::kWaitMs) <= 0) return false;
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return false;
    got->append(buf, static_cast<size_t>(n));
  }
  return true;
}

class WaysIn : public hosttest::NvHost {
 protected:
  void TearDown() override {
    for (int fd : fds) close(fd);
    hosttest::NvHost::TearDown();
  }
  int connected(int port) {
    int fd = raw_connect(port);
    if (fd >= 0) fds.push_back(fd);
    return fd;
  }
  std::vector<int> fds;
};

TEST_F(WaysIn, EveryWayListensOnAHostNameAndOnIpv6) {
  for (const char* listen : {"localhost:0", "[::1]:0"}) {
    hosttest::HostProcess h;
    ASSERT_TRUE(
        h.start({"--dir", dir.string(), "--listen", listen, "--ssh-listen", listen, "--web-listen", listen}))
        << h.log();
    ASSERT_TRUE(h.wait_log("web listening on ")) << h.log();
    for (const char* what : {"[0-9] listening on ", " SSH listening on ", " web listening on "}) {
      EXPECT_TRUE(std::regex_search(
          h.log(), std::regex(std::string(what) + "(127\\.0\\.0\\.1|\\[::1\\]):[1-9][0-9]*\n")))
          << what << h.log();
    }
    EXPECT_EQ(h.stop(SIGTERM), 0) << h.log();
  }
}

// The cap on connections counts them all, whichever way each came in and
// whether it has logged in or not.
TEST_F(WaysIn, OneCapCountsTheConnectionsOfEveryWayIn) {
  start_host({"--max-connections", "2", "--ssh-listen", "127.0.0.1:0"});
  int ssh_port = logged_port("SSH listening on ");
  ASSERT_NE(ssh_port, 0) << host.log();
  TelnetClient first;
  ASSERT_TRUE(first.connect_to(host.port()));
  ASSERT_TRUE(first.wait_for("Name: "));
  std::string banner;
  int ssh = connected(ssh_port);  // in the key exchange, not logged in
  ASSERT_TRUE(read_until(ssh, "SSH-2.0-", &banner));
  TelnetClient third;
  ASSERT_TRUE(third.connect_to(host.port()));
  EXPECT_TRUE(third.wait_for("takes no more connections")) << third.all();
  EXPECT_TRUE(third.wait_closed());
  EXPECT_TRUE(host.wait_log("2 connections at once")) << host.log();
  stop_host();
}

// The cap per address counts the web page's own connections, before any
// WebSocket, as well as telnet's.
TEST_F(WaysIn, TheCapPerAddressCountsEveryPort) {
  start_host({"--max-per-address", "1", "--web-listen", "127.0.0.1:0"});
  int web_port = logged_port("web listening on ");
  ASSERT_NE(web_port, 0) << host.log();
  int page = connected(web_port);
  ASSERT_GE(page, 0);
  // The page's connection is taken before the telnet one is tried.
  std::string answer;
  ASSERT_EQ(send(page, "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 27, MSG_NOSIGNAL), 27);
  ASSERT_TRUE(read_until(page, "\r\n\r\n", &answer)) << answer;
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  EXPECT_TRUE(c.wait_for("already has 1 connection")) << c.all();
  EXPECT_TRUE(c.wait_closed());
  // The page's own requests may go a few past the cap, and no further;
  // the one past is told why as a browser shows it.
  for (int i = 0; i < 8; i++) ASSERT_GE(connected(web_port), 0);
  std::string past;
  int more = connected(web_port);
  EXPECT_TRUE(read_until(more, "already has 9 connections", &past)) << past;
  EXPECT_EQ(past.rfind("HTTP/1.1 503", 0), 0u) << past;
  stop_host();
}

// A refused connection holds no place of the address's, and frees none of
// the ones that came in.
TEST_F(WaysIn, ARefusedConnectionNeitherKeepsNorFreesAPlace) {
  start_host({"--max-per-address", "1"});
  auto in = std::make_unique<TelnetClient>();
  ASSERT_TRUE(in->connect_to(host.port()));
  ASSERT_TRUE(in->wait_for("Name: "));
  for (int i = 0; i < 2; i++) {
    TelnetClient refused;
    ASSERT_TRUE(refused.connect_to(host.port()));
    EXPECT_TRUE(refused.wait_for("already has 1 connection")) << i << refused.all();
    EXPECT_TRUE(refused.wait_closed());
  }
  in.reset();
  ASSERT_TRUE(host.wait_log("hung up")) << host.log();
  TelnetClient next;
  log_in(&next, "Player", kCallerPassword);
  stop_host();
}

// Bytes that the host has not read from the socket whose local port is
// local_port and remote port remote_port (its kernel queue, /proc/net/tcp).
long unread(int local_port, int remote_port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues;
    f >> slot >> local >> remote >> state >> queues;
    if (std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == local_port &&
        std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16) == remote_port)
      return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return -1;
}

// A terminal that types and reads nothing has its input held: the host
// stops reading its socket, so what it sends waits in the kernel instead
// of piling up in the host.
TEST_F(WaysIn, AHeldTerminalIsNotRead) {
  start_host();
  int fd = connected(host.port());
  std::string got;
  ASSERT_TRUE(read_until(fd, "Name: ", &got)) << got;
  ASSERT_EQ(send(fd, "Player\r\n", 8, MSG_NOSIGNAL), 8);
  ASSERT_TRUE(read_until(fd, "Password: ", &got)) << got;
  std::string pw = kCallerPassword + "\r\n";
  ASSERT_EQ(send(fd, pw.data(), pw.size(), MSG_NOSIGNAL), static_cast<ssize_t>(pw.size()));
  ASSERT_TRUE(read_until(fd, "Your choice: ", &got)) << got;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Empty lines, each a menu, none of it read, until the host holds it.
  const std::string lines(16 << 10, '\n');
  bool held = false;
  for (int round = 0; round < 1000 && !held; round++) {
    ASSERT_NE(send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), 0);
    held = host.wait_log("the terminal reads slowly; not reading from it", 20);
  }
  ASSERT_TRUE(held) << host.log();
  // More typed after the hold; then another caller's whole login, so that
  // the host has had many turns in which it could have read it.
  send(fd, lines.data(), lines.size(), MSG_NOSIGNAL);
  TelnetClient other;
  log_in(&other, "Player2", kCallerPassword);
  sockaddr_in mine{};
  socklen_t len = sizeof(mine);
  getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &len);
  EXPECT_GT(unread(host.port(), ntohs(mine.sin_port)), 0) << host.log();
  EXPECT_EQ(host.log().find("reads nothing"), std::string::npos) << host.log();
  stop_host();
}

// A crowd of idle connections to the web port from one address, as the
// host starts with few descriptors: the question module still opens its
// files, a caller from elsewhere logs in, and the log stays short.
TEST_F(WaysIn, AFloodOfIdleConnectionsLeavesTheHostItsFilesAndItsCallers) {
  host.set_command({"/usr/bin/prlimit", "--nofile=128:128", NV_BUILD_DIR "/bin/nvhost"});
  ASSERT_TRUE(host.start({"--dir", dir.string(), "--listen", "127.0.0.1:0", "--web-listen", "127.0.0.1:0"}))
      << host.log();
  ASSERT_TRUE(host.wait_log("web listening on ")) << host.log();
  int web_port = logged_port("web listening on ");
  ASSERT_NE(web_port, 0) << host.log();
  for (int i = 0; i < 300; i++) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2: the crowd's own address
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(web_port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
    fds.push_back(fd);
  }
  ASSERT_TRUE(host.wait_log("question service active")) << host.log();
  TelnetClient c;
  log_in(&c, "Player", kCallerPassword);
  size_t lines = static_cast<size_t>(std::count(host.log().begin(), host.log().end(), '\n'));
  EXPECT_LT(lines, 100u) << host.log();
  stop_host();
}

}  // namespace
