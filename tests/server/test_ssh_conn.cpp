// One SSH connection in this process, against a host of the test's own:
// OpenSSH's client on a terminal of the test, SshServer on a libuv loop in
// a thread of its own, and the host's side recorded by the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "server/connection.h"
#include "server/ssh_server.h"
#include "tests/server/pty_client.h"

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

// The host side: takes any password, puts the caller's channel into
// character mode and records the keys.
class RecordingHost : public nvhost::ConnectionHost {
 public:
  explicit RecordingHost(uv_loop_t* loop) : loop_(loop) { uv_timer_init(loop, &answer_); }

  // Called on the loop's thread when a key comes; may write to the caller.
  std::function<void(nvhost::Connection*, unsigned char)> on_key;

  std::string keys() {
    std::lock_guard<std::mutex> lock(mu_);
    return keys_;
  }
  bool wait_keys(const std::string& want) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kWait, [&] { return keys_ == want; });
  }
  void close() { uv_close(reinterpret_cast<uv_handle_t*>(&answer_), nullptr); }

  uv_loop_t* loop() override { return loop_; }
  std::string dir_;
  bool admit(const std::string&, std::string*, int) override { return true; }
  void release(const std::string&) override {}
  int attach_board(nvhost::Connection*, int, int, const nvhost::BoardCaller&) override { return -1; }
  std::string refuse_board(const std::string&, const std::string&, const std::string& line,
                           const std::string&) override {
    return line;
  }
  const std::string& dir() const override { return dir_; }
  uint64_t check_password(nvhost::LoginAttempt attempt, nvhost::LoginCheck::Done done) override {
    done_ = std::move(done);
    name_ = attempt.name;
    answer_.data = this;
    uv_timer_start(
        &answer_,
        [](uv_timer_t* t) {
          auto* self = static_cast<RecordingHost*>(t->data);
          nvhost::LoginVerdict v;
          v.kind = nvhost::LoginVerdict::Kind::kAccepted;
          v.account.name = self->name_;
          self->done_(v);
        },
        0, 0);
    return 1;
  }
  void cancel_check(uint64_t) override {}
  int attach(nvhost::Connection* conn, int, int, const nvhost::Account*) override {
    conn->session()->set_char_mode(true);
    conn->session()->send("ready> ");
    conn_ = conn;
    return 0;
  }
  void lost(int) override { conn_ = nullptr; }
  void output_drained(int) override {}
  void typed_line(int, std::string_view) override {}
  void typed_key(int, unsigned char key) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      keys_.push_back(static_cast<char>(key));
    }
    cv_.notify_all();
    if (on_key && conn_ != nullptr) on_key(conn_, key);
  }
  void resized(int, int, int) override {}
  void begin() override {}
  void end() override {}
  int login_delay_ms() const override { return 0; }
  int max_login_tries() const override { return 3; }
  int64_t login_timeout_ms() const override { return 0; }
  std::string board_name() const override { return "Test BBS"; }

 private:
  uv_loop_t* loop_;
  uv_timer_t answer_{};
  nvhost::LoginCheck::Done done_;
  std::string name_;
  nvhost::Connection* conn_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string keys_;
};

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
    });
    stop_async.data = this;
    host = std::make_unique<RecordingHost>(&loop);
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

  fs::path dir;
  uv_loop_t loop{};
  uv_async_t stop_async{};
  std::unique_ptr<RecordingHost> host;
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

}  // namespace
