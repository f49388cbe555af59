// Trusted boards over RLogin end to end: PuTTY's plink and rsh-redone's
// rlogin on terminals of the test's, against the built host on
// 127.0.0.1; the boards' ranking in the room and on the leaderboards'
// page in headless Chromium.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/server/browser.h"
#include "tests/server/host_fixture.h"
#include "tests/server/pty_client.h"

namespace {

namespace fs = std::filesystem;
using hosttest::kCallerPassword;
using hosttest::PtyClient;
using hosttest::TelnetClient;

class NvHostBoards : public hosttest::NvHost {
 protected:
  // Adds a board; returns its secret.
  std::string add_board(const std::string& tag, const std::string& from) {
    std::string out;
    EXPECT_EQ(hosttest::run({NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "board", "add", tag,
                             tag + " Board", "--from", from},
                            "", &out),
              0)
        << out;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(out, m, std::regex("shown only now: ([0-9a-f]{32})\n"))) << out;
    return m.size() > 1 ? m[1].str() : "";
  }

  void start_rlogin_host(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--rlogin-listen", "127.0.0.1:0", "--web-listen", "127.0.0.1:0"});
    start_host(extra);
    rlogin_port = logged_port("RLogin listening on ");
    web_port = logged_port("web listening on ");
    ASSERT_NE(rlogin_port, 0) << host.log();
  }

  // plink with a saved session of its own that carries the board's form:
  // "[TAG]Name" as the local user, the door code as the terminal type.
  bool start_plink(PtyClient* c, const std::string& local_user, const std::string& secret,
                   const std::string& terminal, int cols = 80) {
    fs::path home = dir / ("putty-" + std::to_string(++sessions_));
    fs::create_directories(home / ".putty" / "sessions");
    std::ofstream(home / ".putty" / "sessions" / "board")
        << "LocalUserName=" << local_user << "\nTerminalType=" << terminal << "\n";
    return c->start({"/usr/bin/plink", "-load", "board", "-rlogin", "-P", std::to_string(rlogin_port), "-l",
                     secret, "127.0.0.1"},
                    {"HOME=" + home.string()}, cols, 24);
  }

  // rlogin: the board, the name and the secret in the one field it sets.
  bool start_rlogin(PtyClient* c, const std::string& user, const std::string& term) {
    return c->start({"/usr/bin/rlogin", "-p", std::to_string(rlogin_port), "-l", user, "127.0.0.1"},
                    {"TERM=" + term});
  }

  int rlogin_port = 0;
  int web_port = 0;
  int sessions_ = 0;
};

TEST_F(NvHostBoards, PlayersOfTwoBoardsGoStraightIntoTheRoomWinAndRankTheirBoards) {
  std::string alpha = add_board("ALPHA", "127.0.0.0/8");
  std::string beta = add_board("BETA", "::1");
  std::string beta_v4 = add_board("GAMMA", "127.0.0.1");
  start_rlogin_host();

  // plink, at 24 columns: the room at once, the question wrapped to the
  // window that its window-size record gave.
  PtyClient ann;
  ASSERT_TRUE(start_plink(&ann, "[ALPHA]Ann", alpha, "xtrn=trivia", 24));
  ASSERT_TRUE(ann.wait_for("France?")) << ann.all() << host.log();
  EXPECT_TRUE(std::regex_search(ann.last(), std::regex("What is the capital of\r*\nFrance\\?")))
      << ann.last();
  EXPECT_EQ(ann.all().find("Your choice"), std::string::npos);
  EXPECT_EQ(ann.all().find("Name: "), std::string::npos);
  ASSERT_TRUE(ann.wait_for("points now]")) << ann.all();
  ann.line("paris");
  ASSERT_TRUE(ann.wait_for("Ann@ALPHA got it: Paris")) << ann.all();
  // Leaving the room ends the call: the board's menu takes over.
  ann.line("leave");
  ASSERT_TRUE(ann.wait_for("Back to your board")) << ann.all();
  ann.wait_exit();

  // rlogin, the one-field form; the short door code.
  PtyClient bob;
  ASSERT_TRUE(start_rlogin(&bob, "[GAMMA]Bob:" + beta_v4, "xtrn=trv"));
  ASSERT_TRUE(bob.wait_for("points now]")) << bob.all() << host.log();
  bob.line("Paris");
  ASSERT_TRUE(bob.wait_for("Bob@GAMMA got it: Paris")) << bob.all();

  // A caller of the host itself sees the boards ranked in the scores.
  TelnetClient caller;
  log_in(&caller, "Player", kCallerPassword);
  caller.line("1");
  ASSERT_TRUE(caller.wait_for("points now]")) << caller.all();
  caller.line("scores");
  ASSERT_TRUE(caller.wait_for("Boards of all time")) << caller.all();
  ASSERT_TRUE(caller.wait_for("Boards of 20")) << caller.all();
  EXPECT_TRUE(std::regex_search(caller.last(), std::regex("1\\.\\x1b\\[0m (ALPHA|GAMMA) +10 points")))
      << caller.last();
  EXPECT_NE(caller.last().find("ALPHA"), std::string::npos);
  EXPECT_NE(caller.last().find("GAMMA"), std::string::npos);
  EXPECT_EQ(caller.last().find("BETA"), std::string::npos);  // no points yet

  // The same on the web, as JSON, and as a page without script.
  ASSERT_NE(web_port, 0);
  hosttest::Browser browser;
  std::string why;
  fs::path profile = dir / "chromium";
  if (!browser.start(profile.string(), 900, 700, &why)) FAIL() << why;
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(web_port) + "/leaders.json"));
  std::string text;
  ASSERT_TRUE(browser.wait_for("document.body.innerText", "boards_all_time", &text)) << text;
  nlohmann::json j = nlohmann::json::parse(text);
  ASSERT_EQ(j["boards_all_time"].size(), 2u) << text;
  EXPECT_EQ(j["boards_all_time"][0]["points"], 10);
  EXPECT_EQ(j["all_time"].size(), 2u);
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(web_port) + "/leaders"));
  ASSERT_TRUE(browser.wait_for("document.body.innerText", "Boards of all time", &text)) << text;
  EXPECT_NE(text.find("ALPHA Board"), std::string::npos) << text;
  EXPECT_NE(text.find("Ann@ALPHA"), std::string::npos) << text;
  EXPECT_EQ(browser.evaluate("document.scripts.length"), 0);
  nlohmann::json shot = browser.call("Page.captureScreenshot", {{"format", "png"}});
  ASSERT_TRUE(shot.contains("data")) << shot.dump();
  hosttest::save_base64(shot["data"].get<std::string>(),
                        fs::path(NV_BUILD_DIR) / "test_output" / "leaderboards.png");
  stop_host();
}

TEST_F(NvHostBoards, WithoutADoorCodeABoardsPlayerGetsTheMenuAndAnyOtherCallerLogsIn) {
  std::string alpha = add_board("ALPHA", "127.0.0.1");
  start_rlogin_host();
  PtyClient menu;
  ASSERT_TRUE(start_plink(&menu, "[ALPHA]Ann", alpha, "ansi-bbs"));
  ASSERT_TRUE(menu.wait_for("Your choice: ")) << menu.all() << host.log();
  EXPECT_NE(menu.all().find("Welcome, Ann@ALPHA."), std::string::npos);
  menu.line("G");
  EXPECT_TRUE(menu.wait_for("Goodbye, Ann@ALPHA.")) << menu.all();
  // No board: the host's own login, which a board's player cannot pass.
  PtyClient plain;
  ASSERT_TRUE(start_rlogin(&plain, "Ann@ALPHA", "ansi-bbs"));
  ASSERT_TRUE(plain.wait_for("Name: ")) << plain.all();
  plain.line("Ann@ALPHA");
  ASSERT_TRUE(plain.wait_for("Password: ")) << plain.all();
  plain.line("");
  ASSERT_TRUE(plain.wait_for("Login incorrect.")) << plain.all();
  stop_host();
}

// A board's callers count in the caps of every way in: with a telnet
// caller in, an address capped at one connection gets no RLogin one.
TEST_F(NvHostBoards, TheCapPerAddressCountsRloginWithTelnet) {
  std::string alpha = add_board("ALPHA", "127.0.0.1");
  start_rlogin_host({"--max-per-address", "1"});
  TelnetClient in;
  ASSERT_TRUE(in.connect_to(host.port()));
  ASSERT_TRUE(in.wait_for("Name: "));
  PtyClient r;
  ASSERT_TRUE(start_rlogin(&r, "[ALPHA]Ann:" + alpha, "xtrn=trivia"));
  EXPECT_TRUE(r.wait_for("already has 1 connection")) << r.all();
  r.wait_exit();
  EXPECT_EQ(r.all().find("Welcome"), std::string::npos);
  stop_host();
}

TEST_F(NvHostBoards, AWrongSecretAnUnknownTagAndAForeignAddressAreRefusedAsWrongPasswords) {
  std::string alpha = add_board("ALPHA", "127.0.0.0/8");
  std::string far = add_board("FAR", "192.0.2.0/24");
  start_rlogin_host({"--penalty-after", "3"});
  struct Case {
    std::string user;
    const char* says;
    const char* logged;
  };
  const Case cases[] = {
      {"[ALPHA]Ann:" + alpha.substr(1) + "0", "The board's secret is wrong.",
       "board ALPHA with a wrong secret"},
      {"[NOSUCH]Ann:" + alpha, "No board of that tag may send callers here.", "unknown board tag"},
      {"[FAR]Ann:" + far, "This board may not connect from your address.", "board FAR from an address"},
  };
  for (const Case& c : cases) {
    PtyClient r;
    ASSERT_TRUE(start_rlogin(&r, c.user, "xtrn=trivia"));
    ASSERT_TRUE(r.wait_for(c.says)) << c.user << r.all() << host.log();
    r.wait_exit();
    EXPECT_EQ(r.all().find("points now"), std::string::npos);
    ASSERT_TRUE(host.wait_log(c.logged)) << host.log();
  }
  // plink with the board's usual form and a wrong secret: the fourth
  // failure puts the address under a penalty, for every way in.
  PtyClient p;
  std::string wrong = alpha;
  wrong[0] = alpha[0] == '0' ? '1' : '0';  // one character off, whatever the secret drawn
  ASSERT_TRUE(start_plink(&p, "[ALPHA]Ann", wrong, "xtrn=trivia"));
  ASSERT_TRUE(p.wait_for("The board's secret is wrong.")) << p.all();
  ASSERT_TRUE(host.wait_log("login penalty: 127.0.0.1 refused")) << host.log();
  PtyClient right;
  ASSERT_TRUE(start_plink(&right, "[ALPHA]Ann", alpha, "xtrn=trivia"));
  right.wait_exit();
  EXPECT_EQ(right.all().find("points now"), std::string::npos) << right.all();
  TelnetClient telnet;
  ASSERT_TRUE(telnet.connect_to(host.port()));
  EXPECT_TRUE(telnet.wait_closed());
  EXPECT_EQ(telnet.all().find("Name: "), std::string::npos) << telnet.all();
  stop_host();
  EXPECT_EQ(host.log().find(alpha), std::string::npos);
  EXPECT_EQ(host.log().find(far), std::string::npos);
}

}  // namespace
