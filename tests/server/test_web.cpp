// nvhost's web terminal end to end: the page in headless Chromium, driven
// through its DevTools protocol, against the built host on 127.0.0.1; and
// the WebSocket endpoint's Origin check over a plain socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/browser.h"
#include "tests/server/host_fixture.h"

namespace {

using hosttest::Browser;
using hosttest::HostProcess;
using hosttest::kCallerPassword;

using nlohmann::json;

double number(const json& v) { return v.is_number() ? v.get<double>() : -1; }

// The page's status line, and the screen's rows since the last drop.
const std::string kStatus = "document.getElementById('status').textContent";
const std::string kSinceDrop =
    "(function () { var t = nvtermRows().join('\\n'); var i = t.lastIndexOf('[disconnected]');"
    " return i < 0 ? '' : t.substring(i); })()";
const std::string kRows = "typeof nvtermRows === 'function' ? nvtermRows().join('\\n') : ''";

// The page's pixels of the terminal's cells (column, row from 0), from a
// screenshot: for each cell the colour of its corner and of its brightest
// pixel, [[r, g, b], [r, g, b]].
const char* const kCellPixels = R"(
(async function (shot, cells) {
  var img = new Image();
  img.src = 'data:image/png;base64,' + shot;
  await img.decode();
  var canvas = document.createElement('canvas');
  canvas.width = img.width;
  canvas.height = img.height;
  var g = canvas.getContext('2d');
  g.drawImage(img, 0, 0);
  var screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  var d = nvterm._core.renderer.dimensions;
  return cells.map(function (cell) {
    var x = Math.ceil(screen.left + cell[0] * d.actualCellWidth);
    var y = Math.ceil(screen.top + cell[1] * d.actualCellHeight);
    var p = g.getImageData(x, y, Math.floor(d.actualCellWidth) - 1, Math.floor(d.actualCellHeight) - 1).data;
    var best = 0, light = -1;
    for (var i = 0; i < p.length; i += 4) {
      var l = p[i] * 0.2126 + p[i + 1] * 0.7152 + p[i + 2] * 0.0722;
      if (l > light) { light = l; best = i; }
    }
    return [[p[0], p[1], p[2]], [p[best], p[best + 1], p[best + 2]]];
  });
}))";

// The relative luminance of an sRGB colour, and the contrast of two.
double luminance(const json& rgb) {
  double sum = 0;
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; i++) {
    double c = rgb[i].get<double>() / 255;
    sum += weight[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}
double contrast(const json& a, const json& b) {
  double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Where text stands on the page's screen: [column, row], or [-1, -1].
std::string cell_of(const std::string& text) {
  return "(function (t) { var r = nvtermRows(); for (var y = 0; y < r.length; y++) {"
         " var x = r[y].indexOf(t); if (x >= 0) return [x, y]; } return [-1, -1]; })(" +
         json(text).dump() + ")";
}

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
  EXPECT_EQ(browser.evaluate("document.title"), "Norvane BBS");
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

  // A phone's width: 80 columns still, in a smaller font that fits it.
  ASSERT_TRUE(browser.resize(360, 640));
  std::string fits;
  ASSERT_TRUE(browser.wait_for("String(nvterm.cols)", "80", &fits)) << fits;
  EXPECT_LT(number(browser.evaluate("nvterm.getOption('fontSize')")), 15);
  EXPECT_LE(number(browser.evaluate("document.querySelector('.xterm-screen').getBoundingClientRect().right")),
            360);
  // A wide window again: the usual font, more columns than 80.
  ASSERT_TRUE(browser.resize(1000, 600));
  ASSERT_TRUE(browser.wait_for("String(nvterm.getOption('fontSize'))", "15", &fits)) << fits;
  EXPECT_GT(number(browser.evaluate("nvterm.cols")), 80);
  ASSERT_TRUE(browser.wait_for(prompt, "Your choice:", &screen)) << screen;
  browser.type("G\r");
  ASSERT_TRUE(browser.wait_for(rows, "[disconnected]", &screen)) << screen;
  EXPECT_NE(screen.find("Goodbye, Player."), std::string::npos) << screen;
  // After the host's goodbye the page offers to connect again.
  ASSERT_TRUE(browser.wait_for(kStatus, "Connect again", &screen)) << screen;
  browser.evaluate("document.getElementById('reconnect').click(), ''");
  ASSERT_TRUE(browser.wait_for(kSinceDrop, "Name:", &screen)) << screen;
  stop_host();
  EXPECT_NE(host.log().find("Player logged in from 127.0.0.1 over web"), std::string::npos) << host.log();
}

// Every key of the editors through real key events, with Alt-T for the
// Ctrl-T that a browser keeps for itself; the board's name as the title;
// black cells black and the protected field's cyan on blue readable.
TEST_F(NvHostWeb, TheEditorsKeysColoursAndTitle) {
  std::ofstream(dir / "NVHOST.MCV") << "option 1 text = Tom & Jerry's <BBS>\n";
  start_web_host();
  Browser browser;
  std::string why, screen;
  if (!browser.start((dir / "chromium").string(), 1000, 600, &why))
    GTEST_SKIP() << "Chromium cannot start here: " << why;
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(web_port) + "/"));
  ASSERT_TRUE(browser.wait_for(kRows, "Name:", &screen)) << screen << host.log();
  EXPECT_EQ(browser.evaluate("document.title"), "Tom & Jerry's <BBS>");
  browser.type("Sysop\r");
  ASSERT_TRUE(browser.wait_for(kRows, "Password:", &screen)) << screen;
  browser.type(hosttest::kSysopPassword + "\r");
  ASSERT_TRUE(browser.wait_for(kRows, "Your choice:", &screen)) << screen;

  // The category list: Ctrl-A opens the form, Ctrl-S saves it.
  browser.type("1C\r");
  ASSERT_TRUE(browser.wait_for(kRows, "In GENERAL  Questions", &screen)) << screen;
  browser.key("a", "KeyA", 65, 2);
  ASSERT_TRUE(browser.wait_for(kRows, "Give the category a name", &screen)) << screen;
  browser.type("PLANETS");
  browser.key("s", "KeyS", 83, 2);
  ASSERT_TRUE(browser.wait_for(kRows, "In GENERAL  Questions", &screen)) << screen;
  ASSERT_TRUE(browser.wait_for(kRows, "PLANETS", &screen)) << screen;
  browser.key("x", "KeyX", 88, 2);  // Ctrl-X: the menu

  // The question list: its key line names Alt-T, which changes the order.
  browser.type("Q\r");
  ASSERT_TRUE(browser.wait_for(kRows, "Order: Number", &screen)) << screen;
  EXPECT_NE(screen.find("Ctrl-T/Alt-T order"), std::string::npos) << screen;
  browser.key("t", "KeyT", 84, 1);
  ASSERT_TRUE(browser.wait_for(kRows, "Order: Category", &screen)) << screen;
  browser.key("t", "KeyT", 84, 1);
  ASSERT_TRUE(browser.wait_for(kRows, "Order: Answer", &screen)) << screen;
  browser.key("ArrowDown", "ArrowDown", 40);

  // Delete asks in a box drawn on black: its blank cells are the page's
  // black, not a grey of the terminal's own.
  browser.key("Delete", "Delete", 46);
  ASSERT_TRUE(browser.wait_for(kRows, "Are you sure?", &screen)) << screen;
  json sure = browser.evaluate(cell_of("Are you sure?"));
  ASSERT_TRUE(sure.is_array() && sure[0].get<int>() > 0) << sure;
  int col = sure[0].get<int>(), row = sure[1].get<int>();
  std::string shot = browser.screenshot();
  ASSERT_FALSE(shot.empty());
  // A blank cell of the box: the row above the question.
  json cells = json::array({{col + 2, row - 1}});
  json px =
      browser.evaluate_async(std::string(kCellPixels) + "(" + json(shot).dump() + ", " + cells.dump() + ")");
  ASSERT_TRUE(px.is_array()) << px;
  EXPECT_EQ(px[0][0], json({0, 0, 0})) << "a black cell: " << px;
  EXPECT_EQ(px[0][1], json({0, 0, 0})) << "nothing drawn in it: " << px;
  browser.type("N");
  ASSERT_TRUE(browser.wait_for(kRows, "Order: Answer", &screen)) << screen;

  // Enter edits the question: its number is shown only, cyan on blue.
  browser.key("Enter", "Enter", 13, 0, "\r");
  ASSERT_TRUE(browser.wait_for(kRows, "Number    :", &screen)) << screen;
  json number_cell = browser.evaluate(cell_of("Number    :"));
  ASSERT_TRUE(number_cell.is_array() && number_cell[0].get<int>() >= 0) << number_cell;
  int field = number_cell[0].get<int>() + 12;  // the field's first cell, "1"
  shot = browser.screenshot();
  px = browser.evaluate_async(std::string(kCellPixels) + "(" + json(shot).dump() + ", " +
                              json::array({{field, number_cell[1]}}).dump() + ")");
  ASSERT_TRUE(px.is_array()) << px;
  EXPECT_EQ(px[0][0], json({0, 0, 170})) << "blue: " << px;
  EXPECT_GE(contrast(px[0][0], px[0][1]), 4.0) << "cyan on blue: " << px;
  browser.key("Escape", "Escape", 27);
  browser.type("Y");
  ASSERT_TRUE(browser.wait_for(kRows, "Order: Answer", &screen)) << screen;
  browser.key("x", "KeyX", 88, 2);
  stop_host();
  EXPECT_NE(host.log().find("Sysop logged in from 127.0.0.1 over web"), std::string::npos) << host.log();
}

// When the host goes away the page connects again by itself, once the
// host is back on its port.
TEST_F(NvHostWeb, ThePageConnectsAgainAfterTheHostRestarts) {
  start_web_host();
  Browser browser;
  std::string why, screen;
  if (!browser.start((dir / "chromium").string(), 1000, 600, &why))
    GTEST_SKIP() << "Chromium cannot start here: " << why;
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(web_port) + "/"));
  ASSERT_TRUE(browser.wait_for(kRows, "Name:", &screen)) << screen << host.log();
  stop_host();
  ASSERT_TRUE(browser.wait_for(kStatus, "trying again", &screen)) << screen;
  ASSERT_TRUE(browser.wait_for(kRows, "The system is shutting down.", &screen)) << screen;

  HostProcess again;
  ASSERT_TRUE(again.start({"--dir", dir.string(), "--listen", "127.0.0.1:0", "--web-listen",
                           "127.0.0.1:" + std::to_string(web_port)}))
      << again.log();
  ASSERT_TRUE(browser.wait_for(kSinceDrop, "Name:", &screen)) << screen << again.log();
  EXPECT_EQ(browser.evaluate(kStatus), "");
  browser.type("Player\r");
  ASSERT_TRUE(browser.wait_for(kSinceDrop, "Password:", &screen)) << screen;
  browser.type(hosttest::kCallerPassword + "\r");
  ASSERT_TRUE(browser.wait_for(kSinceDrop, "Your choice:", &screen)) << screen;
  EXPECT_EQ(again.stop(SIGTERM), 0) << again.log();
}

}  // namespace
