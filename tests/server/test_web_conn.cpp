// The web terminal's output in this process, turn by turn: WebServer on a
// libuv loop that the test runs one turn at a time, a host of the test's
// own, and WebSocket clients over plain sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/connection.h"
#include "server/web_server.h"
#include "tests/server/recording_host.h"

namespace {

namespace fs = std::filesystem;

// A WebSocket client: the handshake, keys as masked binary frames, and
// the payload of every whole frame that came, read without waiting.
class WsClient {
 public:
  ~WsClient() {
    if (fd_ >= 0) close(fd_);
  }
  // Connects and sends the handshake; its answer comes with take().
  bool open(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return false;
    return put("GET /term HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
               "Sec-WebSocket-Protocol: nvterm\r\n\r\n");
  }
  bool key(char k) {
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    return put(
        std::string{'\x82', '\x81', mask[0], mask[1], mask[2], mask[3], static_cast<char>(k ^ mask[0])});
  }
  // Takes what the socket holds now into text().
  void take() {
    char buf[65536];
    ssize_t n;
    while ((n = recv(fd_, buf, sizeof(buf), MSG_DONTWAIT)) > 0) raw_.append(buf, static_cast<size_t>(n));
    if (!upgraded_) {
      size_t end = raw_.find("\r\n\r\n");
      if (end == std::string::npos) return;
      upgraded_ = raw_.compare(0, 12, "HTTP/1.1 101") == 0;
      raw_.erase(0, end + 4);
    }
    while (raw_.size() >= 2) {
      size_t len = static_cast<unsigned char>(raw_[1]) & 0x7f, head = 2;
      if (len >= 126) {
        head = len == 126 ? 4 : 10;
        if (raw_.size() < head) return;
        len = 0;
        for (size_t i = 2; i < head; i++) len = len << 8 | static_cast<unsigned char>(raw_[i]);
      }
      if (raw_.size() < head + len) return;
      text_.append(raw_, head, len);
      raw_.erase(0, head + len);
    }
  }
  const std::string& text() const { return text_; }
  void close_now() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  bool put(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  int fd_ = -1;
  bool upgraded_ = false;
  std::string raw_, text_;
};

class WebConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nvhost_webconn_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    for (const char* f : {"index.html", "xterm.js"}) std::ofstream(dir / f) << "page\n";
    uv_loop_init(&loop);
    uv_check_init(&loop, &turn_end);
    turn_end.data = this;
    uv_check_start(&turn_end, [](uv_check_t* h) {
      auto* self = static_cast<WebConnTest*>(h->data);
      if (self->each_turn) self->each_turn();
    });
    host = std::make_unique<hosttest::RecordingHost>(&loop);
    nvhost::WebSettings settings;
    settings.port = 0;
    settings.root = dir.string();
    settings.dir = dir.string();
    server = std::make_unique<nvhost::WebServer>(host.get(), settings);
    ASSERT_TRUE(server->start());
  }

  void TearDown() override {
    for (WsClient* c : clients) c->close_now();
    if (server != nullptr) server->stop();
    host->close();
    uv_close(reinterpret_cast<uv_handle_t*>(&turn_end), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    server.reset();
    uv_loop_close(&loop);
    fs::remove_all(dir);
  }

  // Runs the loop a turn at a time until done() (15 s at most).
  bool run_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      uv_run(&loop, UV_RUN_NOWAIT);
    }
    return true;
  }
  // A client at the host's prompt.
  void connect(WsClient* c) {
    clients.push_back(c);
    ASSERT_TRUE(c->open(server->port()));
    ASSERT_TRUE(run_until([&] {
      c->take();
      return c->text().find("ready> ") != std::string::npos;
    })) << c->text();
  }
  fs::path dir;
  uv_loop_t loop{};
  uv_check_t turn_end{};
  std::function<void()> each_turn;  // at the end of every turn
  std::unique_ptr<hosttest::RecordingHost> host;
  std::unique_ptr<nvhost::WebServer> server;
  std::vector<WsClient*> clients;
};

// A caller's echo, and output made for another caller, are in their
// sockets by the end of the turn that made them, not a turn later.
TEST_F(WebConnTest, OutputGoesOutInTheTurnThatMadeIt) {
  WsClient a, b;
  connect(&a);
  connect(&b);
  nvhost::Connection* conn_a = nullptr;
  host->on_key = [&](nvhost::Connection* conn, unsigned char key) {
    if (key == 'a') conn_a = conn;
    conn->session()->send(std::string("<") + static_cast<char>(key) + ">");
    if (key == 'b' && conn_a != nullptr) conn_a->session()->send("<b's news>");
  };
  ASSERT_TRUE(a.key('a'));
  ASSERT_TRUE(run_until([&] { return host->keys() == "a"; }));
  a.take();
  EXPECT_NE(a.text().find("<a>"), std::string::npos) << a.text();
  ASSERT_TRUE(b.key('b'));
  ASSERT_TRUE(run_until([&] { return host->keys() == "ab"; }));
  a.take();
  b.take();
  EXPECT_NE(b.text().find("<b>"), std::string::npos) << b.text();
  EXPECT_NE(a.text().find("<b's news>"), std::string::npos) << a.text();
}

// A long listing to one caller goes out one share (kWriteBudget) a turn,
// and another caller's echo goes out meanwhile; all of it arrives.
TEST_F(WebConnTest, ALongListingGoesOutAShareATurnBesideAnotherCallersEcho) {
  constexpr size_t kListing = 3 << 20;
  WsClient a, b;
  connect(&a);
  connect(&b);
  nvhost::Connection* flooded = nullptr;
  std::vector<size_t> backlogs;  // the listing's caller's: when queued, then at each turn's end
  size_t backlog_at_echo = 0;
  host->on_key = [&](nvhost::Connection* conn, unsigned char key) {
    if (key == 'F') {
      conn->session()->send(std::string(kListing, 'x') + "END");
      flooded = conn;
      backlogs.push_back(conn->backlog());
    } else {
      backlog_at_echo = flooded->backlog();
      conn->session()->send("<b>");
    }
  };
  each_turn = [&] {
    if (flooded != nullptr && flooded->backlog() != backlogs.back()) backlogs.push_back(flooded->backlog());
  };
  ASSERT_TRUE(a.key('F'));
  ASSERT_TRUE(run_until([&] { return flooded != nullptr; }));
  // Both read all the while: what holds the listing back is the share,
  // not a full socket.
  ASSERT_TRUE(b.key('b'));
  ASSERT_TRUE(run_until([&] {
    a.take();
    b.take();
    return b.text().find("<b>") != std::string::npos;
  }));
  EXPECT_GT(backlog_at_echo, kListing / 2);
  ASSERT_TRUE(run_until([&] {
    a.take();
    return a.text().find("END") != std::string::npos;
  }));
  EXPECT_EQ(a.text().size(), std::string("ready> ").size() + kListing + 3);
  ASSERT_GE(backlogs.size(), 2u);
  EXPECT_EQ(backlogs.front(), kListing + 3);
  EXPECT_EQ(backlogs.back(), 0u);
  size_t most = 0;
  for (size_t i = 1; i < backlogs.size(); i++)
    if (backlogs[i] < backlogs[i - 1]) most = std::max(most, backlogs[i - 1] - backlogs[i]);
  EXPECT_LE(most, nvhost::kWriteBudget);
}

}  // namespace
