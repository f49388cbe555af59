// SSH connections in this process, against a host of the test's own:
// OpenSSH's client on a terminal of the test, SshServer on a libuv loop in
// a thread of its own, and the host's side recorded by the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "server/connection.h"
#include "server/ssh_server.h"
#include "tests/server/pty_client.h"
#include "tests/server/recording_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWait = 15s;

// True when a socket of this process's SSH port has bytes the host has not
// read yet: the kernel's queue, from /proc/net/tcp.
bool unread_on_port(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues;
    f >> slot >> local >> remote >> state >> queues;
    int local_port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    long unread = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    if (local_port == port && state == "01" && unread > 0) return true;
  }
  return false;
}

class SshConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nvhost_sshconn_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    uv_loop_init(&loop);
    uv_async_init(&loop, &stop_async, [](uv_async_t* a) {
      auto* self = static_cast<SshConnTest*>(a->data);
      self->server->stop();
      self->host->close();
      uv_close(reinterpret_cast<uv_handle_t*>(a), nullptr);
      uv_close(reinterpret_cast<uv_handle_t*>(&self->turn_end), nullptr);
    });
    stop_async.data = this;
    uv_check_init(&loop, &turn_end);
    turn_end.data = this;
    uv_check_start(&turn_end, [](uv_check_t* h) {
      auto* self = static_cast<SshConnTest*>(h->data);
      std::lock_guard<std::mutex> lock(self->turn_mu);
      if (self->each_turn) self->each_turn();
    });
    host = std::make_unique<hosttest::RecordingHost>(&loop);
    nvhost::SshSettings settings;
    settings.port = 0;
    settings.dir = dir.string();
    server = std::make_unique<nvhost::SshServer>(host.get(), settings);
    ASSERT_TRUE(server->start());
    port = server->port();
    ASSERT_GT(port, 0);
    loop_thread = std::thread([this] { uv_run(&loop, UV_RUN_DEFAULT); });
  }

  void TearDown() override {
    if (loop_thread.joinable()) {
      uv_async_send(&stop_async);
      loop_thread.join();
      server.reset();
      uv_run(&loop, UV_RUN_DEFAULT);
    }
    uv_loop_close(&loop);
    fs::remove_all(dir);
  }

  // OpenSSH's client, logged in by password (askpass), in a terminal.
  void connect(hosttest::PtyClient* c) {
    std::string askpass = (dir / "askpass.sh").string();
    std::ofstream(askpass) << "#!/bin/sh\necho secret\n";
    chmod(askpass.c_str(), 0700);
    ASSERT_TRUE(
        c->start({"/usr/bin/ssh", "-F", "/dev/null", "-p", std::to_string(port), "-o",
                  "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                  "-o", "IdentityAgent=none", "-o", "PubkeyAuthentication=no", "-tt", "Caller@127.0.0.1"},
                 {"SSH_ASKPASS=" + askpass, "SSH_ASKPASS_REQUIRE=force"}));
  }

  // Called on the loop's thread at the end of every turn.
  void set_each_turn(std::function<void()> f) {
    std::lock_guard<std::mutex> lock(turn_mu);
    each_turn = std::move(f);
  }

  fs::path dir;
  uv_loop_t loop{};
  uv_async_t stop_async{};
  uv_check_t turn_end{};
  std::mutex turn_mu;  // guards each_turn
  std::function<void()> each_turn;
  std::unique_ptr<hosttest::RecordingHost> host;
  std::unique_ptr<nvhost::SshServer> server;
  std::thread loop_thread;
  int port = 0;
};

// The caller types a key that makes output, and the next keys arrive while
// that output is being written: libssh reads them from the socket inside
// the write, and they must reach the host without the caller typing more.
TEST_F(SshConnTest, KeysTakenInWhileOutputIsWrittenReachTheHost) {
  std::mutex mu;
  std::condition_variable cv;
  bool first_came = false, typed_next = false;
  host->on_key = [&](nvhost::Connection* conn, unsigned char key) {
    if (key != 0x18) return;
    std::unique_lock<std::mutex> lock(mu);
    first_came = true;
    cv.notify_all();
    // The next keys are in the socket before the screen is written.
    cv.wait_for(lock, kWait, [&] { return typed_next; });
    lock.unlock();
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!unread_on_port(port) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    conn->session()->send("\x1b[2J");
    conn->session()->send("menu");
  };
  hosttest::PtyClient c;
  connect(&c);
  ASSERT_TRUE(c.wait_for("ready> ")) << c.all();
  c.type("\x18");
  {
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return first_came; })) << c.all();
  }
  c.type("X\r");
  {
    std::lock_guard<std::mutex> lock(mu);
    typed_next = true;
  }
  cv.notify_all();
  EXPECT_TRUE(host->wait_keys("\x18X\r")) << "keys: " << host->keys();
}

// A long listing to one caller goes out one share (kWriteBudget) a turn,
// and another caller's echo goes out meanwhile; all of it arrives.
TEST_F(SshConnTest, ALongListingGoesOutAShareATurnBesideAnotherCallersEcho) {
  // More than OpenSSH's client lets in before its terminal is read: part
  // of it still waits when the other caller types.
  constexpr size_t kListing = 3 << 20;
  std::mutex mu;  // guards what the loop records for the test
  std::condition_variable cv;
  nvhost::Connection* flooded = nullptr;
  std::vector<size_t> backlogs;  // the listing's caller's: when queued, then at each turn's end
  size_t backlog_at_echo = 0;
  host->on_key = [&](nvhost::Connection* conn, unsigned char key) {
    std::lock_guard<std::mutex> lock(mu);
    if (key == 'F') {
      conn->session()->send(std::string(kListing, 'x') + "END");
      flooded = conn;
      backlogs.push_back(conn->backlog());
      cv.notify_all();
    } else if (flooded != nullptr) {
      backlog_at_echo = flooded->backlog();
      conn->session()->send("<b>");
    }
  };
  set_each_turn([&] {
    std::lock_guard<std::mutex> lock(mu);
    if (flooded != nullptr && flooded->backlog() != backlogs.back()) backlogs.push_back(flooded->backlog());
  });
  hosttest::PtyClient a, b;
  connect(&a);
  ASSERT_TRUE(a.wait_for("ready> ")) << a.all();
  connect(&b);
  ASSERT_TRUE(b.wait_for("ready> ")) << b.all();
  a.type("F");
  {
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return flooded != nullptr; }));
  }
  b.type("b");
  ASSERT_TRUE(b.wait_for("<b>")) << b.all();
  ASSERT_TRUE(a.wait_for("END"));
  EXPECT_EQ(a.all().size() - a.all().find("ready> ") - std::string("ready> ").size(), kListing + 3);
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_GT(backlog_at_echo, 0u);
  ASSERT_GE(backlogs.size(), 2u);
  EXPECT_EQ(backlogs.front(), kListing + 3);
  EXPECT_EQ(backlogs.back(), 0u);
  size_t most = 0;
  for (size_t i = 1; i < backlogs.size(); i++)
    if (backlogs[i] < backlogs[i - 1]) most = std::max(most, backlogs[i - 1] - backlogs[i]);
  EXPECT_LE(most, nvhost::kWriteBudget);
}

}  // namespace
