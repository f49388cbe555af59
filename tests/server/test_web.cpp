// nvhost's web terminal end to end: the page in headless Chromium, driven
// through its DevTools protocol, against the built host on 127.0.0.1; and
// the WebSocket endpoint's Origin check over a plain socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/server/browser.h"
#include "tests/server/host_fixture.h"

namespace {

using hosttest::Browser;
using hosttest::kCallerPassword;

class NvHostWeb : public hosttest::NvHost {
 protected:
  void start_web_host(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--web-listen", "127.0.0.1:0"});
    start_host(extra);
    web_port = logged_port("web listening on ");
    ASSERT_NE(web_port, 0) << host.log();
  }

  // The status line of the answer to a WebSocket handshake with origin
  // ("" sends none).
  std::string handshake(const std::string& origin) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(web_port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      close(fd);
      return "no connection";
    }
    std::string request = "GET /term HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(web_port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Protocol: nvterm\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    request += "\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return "not sent";
    std::string answer;
    char buf[4096];
    while (answer.find("\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, hosttest::kWaitMs) <= 0) break;
      ssize_t n = recv(fd, buf, sizeof(buf), 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return answer.substr(0, answer.find("\r\n"));
  }

  int web_port = 0;
};

TEST_F(NvHostWeb, OriginsOfOtherSitesAreRefused) {
  start_web_host({"--web-origin", "https://bbs.example.org"});
  std::string self = "http://127.0.0.1:" + std::to_string(web_port);
  struct Case {
    std::string origin;
    bool allowed;
  } cases[] = {
      {self, true},
      {"", true},  // not a browser's page
      {"https://bbs.example.org", true},
      {"HTTPS://BBS.EXAMPLE.ORG/", true},
      {"http://evil.example", false},
      {"http://127.0.0.1:1", false},
      {"https://bbs.example.org.evil.example", false},
      {self + ".evil.example", false},  // the page's own origin as a prefix only
      {self + "0", false},
      {"null", false},
      {"http://evil.example\x1b[2J", false},
  };
  for (const Case& c : cases) {
    std::string status = handshake(c.origin);
    EXPECT_EQ(status.rfind("HTTP/1.1 101", 0) == 0, c.allowed) << c.origin << ": " << status;
  }
  EXPECT_TRUE(host.wait_log("made by a page of http://evil.example")) << host.log();
  // Each WebSocket that ended gave its place back: more of them, one after
  // the other, than the cap per address and the page's allowance hold.
  for (int i = 0; i < 16; i++) EXPECT_EQ(handshake(self).rfind("HTTP/1.1 101", 0), 0u) << i;
  // What the page sent reaches the operator's log without its escapes.
  EXPECT_TRUE(host.wait_log("made by a page of http://evil.example [2J")) << host.log();
  EXPECT_EQ(host.log().find('\x1b'), std::string::npos) << host.log();
  stop_host();
}

TEST_F(NvHostWeb, BrowserLogsInAndPlaysARound) {
  start_web_host();
  Browser browser;
  std::string why;
  hosttest::fs::path profile = dir / "chromium";
  if (!browser.start(profile.string(), 1000, 600, &why))
    GTEST_SKIP() << "Chromium cannot start here: " << why;
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(web_port) + "/"));
  const std::string rows = "typeof nvtermRows === 'function' ? nvtermRows().join('\\n') : ''";
  // The last row that holds anything: the prompt the host waits at.
  const std::string prompt = "nvtermRows().filter(function (r) { return r.trim() !== ''; }).pop() || ''";
  std::string screen;
  ASSERT_TRUE(browser.wait_for(rows, "Name:", &screen)) << screen << host.log();
  EXPECT_NE(screen.find("Norvane BBS"), std::string::npos) << screen;
  browser.type("Player\r");
  ASSERT_TRUE(browser.wait_for(rows, "Password:", &screen)) << screen;
  browser.type(kCallerPassword + "\r");
  ASSERT_TRUE(browser.wait_for(rows, "Your choice:", &screen)) << screen << host.log();
  EXPECT_EQ(screen.find(kCallerPassword), std::string::npos) << screen;
  EXPECT_NE(screen.find("Trivia Game"), std::string::npos) << screen;

  browser.type("1\r");
  ASSERT_TRUE(browser.wait_for(rows, "points now]", &screen)) << screen;
  EXPECT_NE(screen.find("What is the capital of France?"), std::string::npos) << screen;
  browser.type("paris\r");
  ASSERT_TRUE(browser.wait_for(rows, "Player got it: Paris", &screen)) << screen;
  browser.type("leave\r");
  ASSERT_TRUE(browser.wait_for(rows, "Thanks for playing", &screen)) << screen;

  // A narrow page: the terminal fits itself and tells the host, and in the
  // room again the question wraps to the new width.
  ASSERT_TRUE(browser.resize(260, 600));
  std::string cols;
  ASSERT_TRUE(browser.wait_for("String(nvterm.cols)", "26", &cols)) << cols;
  browser.type("1\r");
  ASSERT_TRUE(browser.wait_for(rows, "What is the capital of\nFrance?", &screen)) << screen;
  browser.type("leave\r");
  ASSERT_TRUE(browser.wait_for(prompt, "Your choice:", &screen)) << screen;
  browser.type("G\r");
  ASSERT_TRUE(browser.wait_for(rows, "[disconnected]", &screen)) << screen;
  EXPECT_NE(screen.find("Goodbye, Player."), std::string::npos) << screen;
  stop_host();
  EXPECT_NE(host.log().find("Player logged in from 127.0.0.1 over web"), std::string::npos) << host.log();
}

}  // namespace
