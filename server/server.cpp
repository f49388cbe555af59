// nvhost's libuv event loop: listener, connections, timers and signals.
#include "server/server.h"

#include <dirent.h>
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <uv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/host.h"
#include "runtime/nvrt.h"
#include "runtime/rt_text.h"
#include "server/accounts.h"
#include "server/address_limit.h"
#include "server/door_conn.h"
#include "server/door_wire.h"
#include "server/listen_tcp.h"
#include "server/login_check.h"
#include "server/oplog.h"
#include "server/output_queue.h"
#include "server/remote_host.h"
#include "server/rlogin_conn.h"
#include "server/ssh_server.h"
#include "server/telnet_conn.h"
#include "server/top_level.h"
#include "server/web_server.h"

namespace nvhost {

namespace {

constexpr int64_t kCleanupIntervalMs = 24LL * 3600 * 1000;
constexpr int kSocketSendBuffer = 128 << 10;  // the kernel doubles it
// A terminal with this much output waiting is not read from, and what it
// typed in the read at hand is kept for later (so that it makes no more
// output), until the waiting output is down to the low mark.
constexpr size_t kReadHighWater = 256 << 10;
constexpr size_t kReadLowWater = 64 << 10;
constexpr size_t kReadSize = 4096;  // taken from a socket at a time
// Connections taken per turn of the loop: a crowd calling at once is let in
// a few at a time, between the reads of the users already in.
constexpr int kAcceptsPerTurn = 8;

int64_t real_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class Server;

struct Conn final : TelnetConn::Owner {
  explicit Conn(Server* s) : server(s), telnet(this) {}
  void write_raw(std::string_view bytes) override;
  void typed_line(std::string_view line) override;
  void typed_key(unsigned char key) override;
  void resized(int width, int height) override;
  void telnet_error(std::string_view message, bool fatal) override;

  Server* server;
  uv_tcp_t tcp{};
  uv_timer_t pause{};
  TelnetConn telnet;
  OutputQueue out;
  int channel = -1;
  std::string peer;           // address and port, for the log
  std::string address;        // address only, for the cap and the penalties
  bool counted = false;       // in the cap of its address
  uint64_t check_ticket = 0;  // the login being checked
  bool closing = false;
  bool stalled = false;  // too much output waits: being hung up
  bool held = false;     // not read from until its output drains
  int open_handles = 0;
};

// A channel whose caller came in over SSH or the web.
struct Remote {
  RemoteConn* conn = nullptr;
  uv_timer_t* pause = nullptr;  // the pause after a failed login
  uint64_t check_ticket = 0;    // the login being checked
};

class Server final : public nvrt::FrontEnd,
                     public TopLevelHost,
                     public SessionTimeouts::Host,
                     public RemoteHost {
 public:
  explicit Server(const ServerSettings& s)
      : settings_(s), guard_(s.penalties), address_limit_(s.max_per_address), timeouts_(s.timeouts, this) {}
  int run();

  // RemoteHost
  uv_loop_t* loop() override { return loop_; }
  bool admit(const std::string& address, std::string* refusal) override;
  void release(const std::string& address) override { address_limit_.release(address); }
  uint64_t check_password(LoginAttempt attempt, LoginCheck::Done done) override {
    return login_check_->check(std::move(attempt), std::move(done));
  }
  void cancel_check(uint64_t ticket) override { login_check_->cancel(ticket); }
  int attach(RemoteConn* conn, int width, int height, const Account* login) override;
  int attach_board(RemoteConn* conn, int width, int height, const BoardCaller& caller) override;
  std::string refuse_board(const std::string& address, const std::string& name, const std::string& line,
                           const std::string& log_line) override;
  const std::string& dir() const override { return settings_.dir; }
  void lost(int channel) override;
  void typed_line(int channel, std::string_view line) override;
  void typed_key(int channel, unsigned char key) override;
  void resized(int channel, int width, int height) override;
  void begin() override { sync_clock(); }
  void end() override { after_dispatch(); }
  int login_delay_ms() const override { return settings_.login_delay_ms; }
  int max_login_tries() const override { return TopLevelSettings{}.max_login_tries; }
  int64_t login_timeout_ms() const override { return settings_.timeouts.login_ms; }

  // FrontEnd
  void send(int channel, std::string_view bytes) override;
  void mode_changed(int channel, int mode) override;
  // The runtime's lines carry their own time stamp.
  void log(std::string_view line) override { oplog_stamped(line); }

  // TopLevelHost
  void set_secret(int channel, bool on) override;
  void pause_input(int channel, int ms) override;
  void check_login(int channel, const std::string& name, std::string password) override;
  void drop(int channel) override;
  void logged_in(int channel, const Account& account) override;
  std::string peer(int channel) override;
  void log(const std::string& line) override { oplog(line); }

  // SessionTimeouts::Host
  void tell(int channel, const std::string& line) override;
  void hang_up(int channel) override { drop(channel); }

  // Calls from the connections.
  void activity(int channel) { timeouts_.activity(channel, nvrt::clock_ms()); }
  void sync_clock();
  void after_dispatch();
  void write(Conn* c, std::string_view bytes);
  void lost(Conn* c);

 private:
  static void on_connection(uv_stream_t* server, int status);
  static void on_alloc(uv_handle_t*, size_t, uv_buf_t* buf);
  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void on_shutdown(uv_shutdown_t* req, int status);
  static void on_stop_timeout(uv_timer_t* timer);
  static void on_conn_closed(uv_handle_t* handle);
  static void on_pause_over(uv_timer_t* timer);
  static void on_rt_timer(uv_timer_t* timer);
  static void on_timeout_timer(uv_timer_t* timer);
  static void on_turn_end(uv_check_t* check);
  static void on_cleanup_timer(uv_timer_t* timer);
  static void on_signal(uv_signal_t* handle, int signum);

  bool listen_socket();
  void accept_one();
  void close_conn(Conn* c, bool flush_first);
  static void close_handles(Conn* c);
  void arm_timers();
  void refuse(Conn* c, const std::string& line);
  void stop();
  void watch_services();
  Conn* conn_of(int channel);
  Session* session_of(int channel);
  RemoteConn* release_remote(int channel);
  void hang_up_remote(int channel);
  static void on_remote_pause_over(uv_timer_t* timer);
  bool start_remote_listeners();
  // attach, and for a board's caller the module to go into (greet_board).
  int attach(RemoteConn* conn, int width, int height, const Account* login, const std::string* door);

  ServerSettings settings_;
  uv_loop_t* loop_ = nullptr;
  uv_tcp_t listener_{};
  uv_timer_t rt_timer_{};
  uv_timer_t timeout_timer_{};
  uv_check_t turn_check_{};
  int accepts_this_turn_ = 0;
  bool accept_waiting_ = false;  // a connection waits in libuv for the next turn
  uv_timer_t cleanup_timer_{};
  uv_timer_t stop_timer_{};  // bounds how long the goodbyes may take
  uv_signal_t sig_hup_{}, sig_term_{}, sig_int_{};
  std::vector<std::unique_ptr<Conn>> conns_;
  std::map<int, Remote> remotes_;
  std::unique_ptr<SshServer> ssh_;
  std::unique_ptr<WebServer> web_;
  std::unique_ptr<StreamListener> rlogin_;
  std::unique_ptr<StreamListener> door_;
  std::vector<int> drops_;
  std::vector<std::string> descriptors_;
  bool stopping_ = false;
  bool in_after_ = false;
  // The services that loaded modules offer, as their descriptors name them.
  struct Service {
    std::string descriptor;   // the module's descriptor file
    std::string name;         // the descriptor's service, "question"
    short (*active)();        // the descriptor's active function
    bool was_active = false;  // as last logged
  };
  std::vector<Service> services_;
  LoginGuard guard_;
  AddressLimit address_limit_;
  SessionTimeouts timeouts_;
  std::unique_ptr<LoginCheck> login_check_;
};

// The server that runs a handle's loop: the loop's data (set by run).
Server* server_of(const uv_handle_t* handle) { return static_cast<Server*>(handle->loop->data); }
template <class Handle>
Server* server_of(const Handle* handle) {
  return server_of(reinterpret_cast<const uv_handle_t*>(handle));
}

char g_read_buf[kReadSize];

void Conn::write_raw(std::string_view bytes) { server->write(this, bytes); }

void Conn::typed_line(std::string_view line) {
  if (channel < 0 || closing) return;
  server->typed_line(channel, line);
}

void Conn::typed_key(unsigned char key) {
  if (channel < 0 || closing) return;
  server->typed_key(channel, key);
}

void Conn::resized(int width, int height) {
  if (channel < 0) return;
  server->resized(channel, width, height);
}

void Server::typed_line(int channel, std::string_view line) {
  if (!nvrt::connected(channel)) return;
  activity(channel);
  if (nvrt::mode(channel) == 1) {  // the mode changed under a line being typed
    for (unsigned char k : line) nvrt::key(channel, k);
    nvrt::key(channel, '\r');
    return;
  }
  nvrt::line(channel, line);
}

void Server::typed_key(int channel, unsigned char key) {
  if (!nvrt::connected(channel)) return;
  activity(channel);
  nvrt::key(channel, key);
}

void Server::resized(int channel, int width, int height) {
  if (!nvrt::connected(channel)) return;
  account* acc = uacoff(channel);
  acc->scnwid = static_cast<uint8_t>(std::clamp(width, 20, 255));
  acc->scnlen = static_cast<uint8_t>(std::clamp(height, 5, 255));
}

void Conn::telnet_error(std::string_view message, bool fatal) {
  oplog("channel " + std::to_string(channel) + ": telnet: " + std::string(message));
  if (fatal && channel >= 0) server->drop(channel);
}

Conn* Server::conn_of(int channel) {
  for (auto& c : conns_) {
    if (c->channel == channel && !c->closing) return c.get();
  }
  return nullptr;
}

Session* Server::session_of(int channel) {
  if (Conn* c = conn_of(channel)) return &c->telnet;
  auto it = remotes_.find(channel);
  return it == remotes_.end() ? nullptr : it->second.conn->session();
}

void Server::send(int channel, std::string_view bytes) {
  if (Session* s = session_of(channel)) s->send(bytes);
}

void Server::mode_changed(int channel, int mode) {
  if (Session* s = session_of(channel)) s->set_char_mode(mode == 1);
}

void Server::set_secret(int channel, bool on) {
  if (Session* s = session_of(channel)) s->set_secret(on);
}

void Server::pause_input(int channel, int ms) {
  uint64_t due = static_cast<uint64_t>(std::max(ms, 0));
  auto remote = remotes_.find(channel);
  if (remote != remotes_.end()) {
    remote->second.conn->session()->set_paused(true);
    uv_timer_start(remote->second.pause, on_remote_pause_over, due, 0);
    return;
  }
  Conn* c = conn_of(channel);
  if (c == nullptr) return;
  c->telnet.set_paused(true);
  uv_timer_start(&c->pause, on_pause_over, due, 0);
}

void Server::check_login(int channel, const std::string& name, std::string password) {
  auto remote = remotes_.find(channel);
  if (remote != remotes_.end()) {
    Remote& r = remote->second;
    r.conn->session()->set_paused(true);
    r.check_ticket = login_check_->check({r.conn->address(), name, std::move(password)},
                                         [this, channel](const LoginVerdict& v) {
                                           auto it = remotes_.find(channel);
                                           if (it == remotes_.end()) return;
                                           it->second.check_ticket = 0;
                                           sync_clock();
                                           it->second.conn->session()->set_paused(false);
                                           top_level::login_checked(channel, v);
                                           after_dispatch();
                                         });
    return;
  }
  Conn* c = conn_of(channel);
  if (c == nullptr) return;
  // Nothing typed while the check runs is taken, not even as the next line.
  c->telnet.set_paused(true);
  c->check_ticket =
      login_check_->check({c->address, name, std::move(password)}, [this, c](const LoginVerdict& v) {
        c->check_ticket = 0;
        sync_clock();
        c->telnet.set_paused(false);
        top_level::login_checked(c->channel, v);
        after_dispatch();
      });
}

void Server::tell(int channel, const std::string& line) {
  if (Session* s = session_of(channel)) s->send("\n\x1b[0m" + line + "\n");
}

void Server::drop(int channel) {
  // A channel on its way out takes no more input, not even the rest of the
  // read it is in (after a last failed login, that could be echoed).
  if (Session* s = session_of(channel)) s->set_paused(true);
  if (std::find(drops_.begin(), drops_.end(), channel) == drops_.end()) drops_.push_back(channel);
}

void Server::logged_in(int channel, const Account& acc) {
  Session* s = session_of(channel);
  if (s == nullptr) return;
  s->set_term_setting(acc.terminal);
  timeouts_.logged_in(channel, nvrt::clock_ms());
  uacoff(channel)->termkind = s->utf8() ? ACC_TERM_UTF8 : ACC_TERM_CP437;
}

std::string Server::peer(int channel) {
  auto remote = remotes_.find(channel);
  if (remote != remotes_.end()) return remote->second.conn->peer() + " over " + remote->second.conn->kind();
  Conn* c = conn_of(channel);
  return c == nullptr ? std::string("?") : c->peer;
}

bool Server::admit(const std::string& address, std::string* refusal) {
  if (stopping_) {
    *refusal = "The system is shutting down.";
    return false;
  }
  if (!address_limit_.admit(address, refusal)) {
    oplog("refused a connection from " + address + ": " + std::to_string(address_limit_.max()) +
          " connections from that address");
    return false;
  }
  *refusal = login_check_->refusal(address);
  if (refusal->empty()) return true;
  address_limit_.release(address);
  return false;
}

int Server::attach_board(RemoteConn* conn, int width, int height, const BoardCaller& caller) {
  Account account;
  std::string error;
  if (!AccountStore(settings_.dir).board_player(caller.account, &account, &error)) {
    oplog(std::string("refused ") + conn->kind() + " caller " + caller.account + " from " + conn->peer() + ": " +
          error);
    conn->session()->send("\nThe host cannot keep your account just now. Please call again later.\n");
    conn->hang_up(true);
    return -1;
  }
  int channel = attach(conn, width, height, &account, &caller.descriptor);
  if (channel >= 0 && caller.limit_ms >= 0) timeouts_.limit(channel, nvrt::clock_ms() + caller.limit_ms);
  return channel;
}

std::string Server::refuse_board(const std::string& address, const std::string& name, const std::string& line,
                                 const std::string& log_line) {
  std::string shown = log_line;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  oplog(shown);
  std::string refused = login_check_->count_failure(address, name);
  return refused.empty() ? line : line + "\n" + refused;
}

int Server::attach(RemoteConn* conn, int width, int height, const Account* login) {
  return attach(conn, width, height, login, nullptr);
}

int Server::attach(RemoteConn* conn, int width, int height, const Account* login, const std::string* door) {
  account acc{};
  acc.scnwid = static_cast<uint8_t>(std::clamp(width, 20, 255));
  acc.scnlen = static_cast<uint8_t>(std::clamp(height, 5, 255));
  acc.termkind = conn->session()->utf8() ? ACC_TERM_UTF8 : ACC_TERM_CP437;
  int channel = stopping_ ? -1 : nvrt::connect(acc);
  if (channel < 0) {
    oplog("refused a connection from " + conn->peer() + " over " + conn->kind() + ": all " +
          std::to_string(settings_.max_channels) + " channels are in use");
    conn->session()->send("\nSorry, all " + std::to_string(settings_.max_channels) +
                          " lines are busy. Please call again later.\n");
    conn->hang_up(true);
    return -1;
  }
  Remote r;
  r.conn = conn;
  r.pause = new uv_timer_t;
  uv_timer_init(loop_, r.pause);
  r.pause->data = reinterpret_cast<void*>(static_cast<intptr_t>(channel));
  remotes_[channel] = r;
  timeouts_.opened(channel, nvrt::clock_ms());
  oplog("channel " + std::to_string(channel) + ": connection from " + peer(channel));
  if (door != nullptr && login != nullptr) top_level::greet_board(channel, *login, *door);
  else if (login != nullptr) top_level::greet_account(channel, *login);
  else top_level::greet(channel);
  return channel;
}

void Server::on_remote_pause_over(uv_timer_t* timer) {
  int channel = static_cast<int>(reinterpret_cast<intptr_t>(timer->data));
  Server* server = server_of(timer);
  auto it = server->remotes_.find(channel);
  if (it == server->remotes_.end()) return;
  it->second.conn->session()->set_paused(false);
  server->sync_clock();
  top_level::resume(channel);
  server->after_dispatch();
}

// Forgets a remote channel and has the runtime hang it up; returns its
// connection, or null for a channel that is not a remote one.
RemoteConn* Server::release_remote(int channel) {
  auto it = remotes_.find(channel);
  if (it == remotes_.end()) return nullptr;
  Remote r = it->second;
  remotes_.erase(it);
  if (r.check_ticket != 0) login_check_->cancel(r.check_ticket);
  uv_close(reinterpret_cast<uv_handle_t*>(r.pause),
           [](uv_handle_t* h) { delete reinterpret_cast<uv_timer_t*>(h); });
  timeouts_.closed(channel);
  if (nvrt::connected(channel)) {
    nvrt::hangup(channel);
    oplog("channel " + std::to_string(channel) + ": hung up (" + r.conn->peer() + " over " + r.conn->kind() +
          ")");
  }
  return r.conn;
}

// A stalled caller would never take the rest: its connection closes at once.
void Server::hang_up_remote(int channel) {
  if (RemoteConn* conn = release_remote(channel)) conn->hang_up(!conn->stalled());
}

void Server::lost(int channel) { release_remote(channel); }

void Server::sync_clock() {
  int64_t behind = real_ms() - nvrt::clock_ms();
  if (behind > 0) nvrt::advance_ms(behind);
}

void Server::after_dispatch() {
  if (in_after_) return;
  in_after_ = true;
  for (int rounds = 0; rounds < 100; rounds++) {
    top_level::run_pending();
    if (drops_.empty()) break;
    std::vector<int> drops;
    drops.swap(drops_);
    for (int ch : drops) {
      // A stalled terminal would never take the rest: close it at once.
      if (Conn* c = conn_of(ch)) close_conn(c, !c->stalled);
      else hang_up_remote(ch);
    }
  }
  in_after_ = false;
  watch_services();
  arm_timers();
}

// Tells the operator when a module's service comes up or goes down (the
// question module: its delayed open, a reload, a missing file).
void Server::watch_services() {
  if (stopping_) return;
  for (Service& service : services_) {
    bool active = service.active() != 0;
    if (active == service.was_active) continue;
    service.was_active = active;
    oplog(service.name + (active ? " service active" : " service inactive"));
  }
}

void Server::arm_timers() {
  if (stopping_) return;
  int64_t due = nvrt::next_timer_in_ms();
  if (due < 0) uv_timer_stop(&rt_timer_);
  else uv_timer_start(&rt_timer_, on_rt_timer, static_cast<uint64_t>(due), 0);
  int64_t next = timeouts_.next_due();
  if (next < 0) uv_timer_stop(&timeout_timer_);
  else
    uv_timer_start(&timeout_timer_, on_timeout_timer,
                   static_cast<uint64_t>(std::max<int64_t>(next - nvrt::clock_ms(), 0)), 0);
}

void Server::write(Conn* c, std::string_view bytes) {
  if (c->closing || bytes.empty()) return;
  if (c->out.write(bytes)) {
    if (!c->held && c->out.backlog() > kReadHighWater) {
      c->held = true;
      c->telnet.set_held(true);
      uv_read_stop(reinterpret_cast<uv_stream_t*>(&c->tcp));
      oplog("channel " + std::to_string(c->channel) +
            ": the terminal reads slowly; not reading from it until it catches up");
    }
    return;
  }
  if (!c->out.overflowed() || c->stalled) return;
  c->stalled = true;
  oplog("channel " + std::to_string(c->channel) + ": the terminal reads nothing; hanging up");
  if (c->channel >= 0) drop(c->channel);
}

// Hangs a connection up: the runtime frees its channel (calling every
// module's hang-up routine), then the socket closes, after what was
// written has gone out when flush_first.
void Server::close_conn(Conn* c, bool flush_first) {
  if (c->closing) return;
  if (c->check_ticket != 0) login_check_->cancel(c->check_ticket);
  c->check_ticket = 0;
  if (c->counted) address_limit_.release(c->address);
  c->counted = false;
  if (c->channel >= 0) timeouts_.closed(c->channel);
  if (c->channel >= 0 && nvrt::connected(c->channel)) {
    nvrt::hangup(c->channel);
    oplog("channel " + std::to_string(c->channel) + ": hung up (" + c->peer + ")");
  }
  c->closing = true;
  uv_timer_stop(&c->pause);
  auto* stream = reinterpret_cast<uv_stream_t*>(&c->tcp);
  if (flush_first) {
    c->out.flush_all();
    auto* req = new uv_shutdown_t;
    req->data = c;
    if (uv_shutdown(req, stream, on_shutdown) == 0) return;
    delete req;
  }
  close_handles(c);
}

void Server::close_handles(Conn* c) {
  for (uv_handle_t* h :
       {reinterpret_cast<uv_handle_t*>(&c->tcp), reinterpret_cast<uv_handle_t*>(&c->pause)}) {
    if (!uv_is_closing(h)) uv_close(h, on_conn_closed);
  }
}

void Server::on_shutdown(uv_shutdown_t* req, int) {
  Conn* c = static_cast<Conn*>(req->data);
  delete req;
  close_handles(c);
}

// The goodbyes of a stop did not all go out in time: close what is left.
void Server::on_stop_timeout(uv_timer_t* timer) {
  for (auto& c : server_of(timer)->conns_) close_handles(c.get());
  uv_close(reinterpret_cast<uv_handle_t*>(timer), nullptr);
}

void Server::on_conn_closed(uv_handle_t* handle) {
  Conn* c = static_cast<Conn*>(handle->data);
  if (--c->open_handles > 0) return;
  Server* self = c->server;  // c goes with its entry
  auto& v = self->conns_;
  v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
  auto* stop_timer = reinterpret_cast<uv_handle_t*>(&self->stop_timer_);
  if (self->stopping_ && v.empty() && !uv_is_closing(stop_timer)) uv_close(stop_timer, nullptr);
}

void Server::lost(Conn* c) {
  close_conn(c, false);
  after_dispatch();
}

void Server::on_alloc(uv_handle_t*, size_t, uv_buf_t* buf) {
  *buf = uv_buf_init(g_read_buf, sizeof(g_read_buf));
}

void Server::on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  Conn* c = static_cast<Conn*>(stream->data);
  if (nread < 0) {
    if (!c->closing) {
      c->server->sync_clock();
      c->server->lost(c);
    }
    return;
  }
  if (nread == 0 || c->closing) return;
  c->server->sync_clock();
  c->telnet.receive(std::string_view(buf->base, static_cast<size_t>(nread)));
  c->server->after_dispatch();
}

void Server::on_pause_over(uv_timer_t* timer) {
  Conn* c = static_cast<Conn*>(timer->data);
  if (c->closing) return;
  c->telnet.set_paused(false);
  c->server->sync_clock();
  top_level::resume(c->channel);
  c->server->after_dispatch();
}

void Server::on_rt_timer(uv_timer_t* timer) {
  server_of(timer)->sync_clock();
  server_of(timer)->after_dispatch();
}

void Server::on_timeout_timer(uv_timer_t* timer) {
  Server* self = server_of(timer);
  self->sync_clock();
  self->timeouts_.run(nvrt::clock_ms());
  self->after_dispatch();
}

void Server::on_cleanup_timer(uv_timer_t* timer) {
  server_of(timer)->sync_clock();
  oplog("daily clean-up");
  nvrt::cleanup();
  server_of(timer)->after_dispatch();
}

void Server::on_connection(uv_stream_t* listener, int status) {
  if (status < 0) {
    oplog(std::string("accept failed: ") + uv_strerror(status));
    return;
  }
  Server* server = server_of(listener);
  if (server->accepts_this_turn_ >= kAcceptsPerTurn) {
    // Not taken now: libuv keeps it and listens again once it is.
    server->accept_waiting_ = true;
    return;
  }
  server->accepts_this_turn_++;
  server->accept_one();
}

void Server::on_turn_end(uv_check_t* check) {
  Server* server = server_of(check);
  server->accepts_this_turn_ = 0;
  if (!server->accept_waiting_ || server->stopping_) return;
  server->accept_waiting_ = false;
  server->accepts_this_turn_ = 1;
  server->accept_one();
}

void Server::accept_one() {
  auto c = std::make_unique<Conn>(this);
  uv_tcp_init(loop_, &c->tcp);
  uv_timer_init(loop_, &c->pause);
  c->tcp.data = c.get();
  c->pause.data = c.get();
  c->out.attach(reinterpret_cast<uv_stream_t*>(&c->tcp));
  Conn* conn = c.get();
  c->out.on_drained(kReadLowWater, [this, conn] {
    if (conn->closing) return;
    if (conn->out.failed()) {  // the peer is gone
      sync_clock();
      lost(conn);
      return;
    }
    if (!conn->held) return;
    conn->held = false;
    // What it typed while held is taken now; that may hold it again.
    sync_clock();
    conn->telnet.set_held(false);
    after_dispatch();
    if (!conn->held && !conn->closing) {
      uv_read_start(reinterpret_cast<uv_stream_t*>(&conn->tcp), on_alloc, on_read);
    }
  });
  c->open_handles = 2;
  Conn* raw = c.get();
  conns_.push_back(std::move(c));
  if (uv_accept(reinterpret_cast<uv_stream_t*>(&listener_), reinterpret_cast<uv_stream_t*>(&raw->tcp)) != 0) {
    raw->closing = true;
    uv_close(reinterpret_cast<uv_handle_t*>(&raw->tcp), on_conn_closed);
    uv_close(reinterpret_cast<uv_handle_t*>(&raw->pause), on_conn_closed);
    return;
  }
  uv_tcp_nodelay(&raw->tcp, 1);
  // The kernel's share of a terminal that stops reading stays small as
  // well; the output queue holds the rest, within its cap.
  int send_buffer = kSocketSendBuffer;
  uv_send_buffer_size(reinterpret_cast<uv_handle_t*>(&raw->tcp), &send_buffer);
  raw->peer = peer_name(&raw->tcp);
  raw->address = peer_address(raw->peer);
  sync_clock();
  std::string refusal;
  if (!address_limit_.admit(raw->address, &refusal)) {
    oplog("refused a connection from " + raw->peer + ": " + std::to_string(address_limit_.max()) +
          " connections from that address");
    refuse(raw, refusal);
    return;
  }
  raw->counted = true;
  refusal = login_check_->refusal(raw->address);
  if (!refusal.empty()) {
    refuse(raw, refusal);
    return;
  }
  account acc{};
  acc.scnwid = 80;
  acc.scnlen = 24;
  acc.termkind = ACC_TERM_UTF8;
  raw->channel = nvrt::connect(acc);
  if (raw->channel < 0) {
    oplog("refused a connection from " + raw->peer + ": all " + std::to_string(settings_.max_channels) +
          " channels are in use");
    refuse(raw, "Sorry, all " + std::to_string(settings_.max_channels) +
                    " lines are busy. Please call again later.");
    return;
  }
  raw->telnet.start();
  timeouts_.opened(raw->channel, nvrt::clock_ms());
  oplog("channel " + std::to_string(raw->channel) + ": connection from " + raw->peer);
  uv_read_start(reinterpret_cast<uv_stream_t*>(&raw->tcp), on_alloc, on_read);
  top_level::greet(raw->channel);
  after_dispatch();
}

// Tells a connection that has no channel why, in one line, and hangs up.
void Server::refuse(Conn* c, const std::string& line) {
  c->telnet.start();
  c->telnet.send("\n" + line + "\n");
  close_conn(c, true);
}

void Server::on_signal(uv_signal_t* handle, int signum) {
  Server* self = server_of(handle);
  if (signum == SIGHUP) {
    self->sync_clock();
    for (const std::string& d : self->descriptors_) {
      // A module's reload may close its service and open it again at once
      // (the question module's database): the operator hears of both.
      for (Service& service : self->services_) {
        if (service.descriptor == d && service.was_active) {
          service.was_active = false;
          oplog(service.name + " service inactive");
        }
      }
      oplog(nvrt::reload_module(d) ? "reloaded " + d : d + " has no reload routine");
      self->watch_services();
    }
    self->after_dispatch();
    return;
  }
  oplog(std::string("stopping on ") + (signum == SIGTERM ? "SIGTERM" : "SIGINT"));
  self->stop();
}

void Server::stop() {
  if (stopping_) return;
  sync_clock();
  for (auto& c : conns_) {
    if (c->closing || c->channel < 0) continue;
    c->telnet.send("\n\x1b[0mThe system is shutting down. Goodbye.\n");
    close_conn(c.get(), !c->stalled);
  }
  std::vector<int> remote_channels;
  for (const auto& [ch, r] : remotes_) remote_channels.push_back(ch);
  for (int ch : remote_channels) {
    if (Session* s = session_of(ch)) s->send("\n\x1b[0mThe system is shutting down. Goodbye.\n");
    hang_up_remote(ch);
  }
  top_level::run_pending();
  stopping_ = true;
  if (ssh_) ssh_->stop();
  if (web_) web_->stop();
  if (rlogin_) rlogin_->stop();
  if (door_) door_->stop();
  login_check_->cancel_all();
  nvrt::cleanup();
  nvrt::shutdown();
  uv_close(reinterpret_cast<uv_handle_t*>(&listener_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&rt_timer_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&timeout_timer_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&turn_check_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&cleanup_timer_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&sig_hup_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&sig_term_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&sig_int_), nullptr);
  if (conns_.empty()) uv_close(reinterpret_cast<uv_handle_t*>(&stop_timer_), nullptr);
  else uv_timer_start(&stop_timer_, on_stop_timeout, 5000, 0);
}

bool Server::listen_socket() {
  // A numeric address, or a host name resolved once at start (localhost);
  // the first address of the name that takes the bind is the one.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string port_text = std::to_string(settings_.listen_port);
  int gai = getaddrinfo(settings_.listen_host.c_str(), port_text.c_str(), &hints, &found);
  if (gai != 0) {
    oplog("cannot listen on " + settings_.listen_host + ": " + gai_strerror(gai));
    return false;
  }
  // A crowd calling at once waits in the kernel's queue instead of being
  // dropped there and retried seconds later.
  int rc = UV_EADDRNOTAVAIL;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    uv_tcp_init(loop_, &listener_);
    rc = uv_tcp_bind(&listener_, a->ai_addr, 0);
    if (rc == 0) rc = uv_listen(reinterpret_cast<uv_stream_t*>(&listener_), SOMAXCONN, on_connection);
    if (rc == 0) break;
    uv_close(reinterpret_cast<uv_handle_t*>(&listener_), nullptr);
    uv_run(loop_, UV_RUN_NOWAIT);  // lets the closed handle go before the next try
  }
  freeaddrinfo(found);
  if (rc != 0) {
    oplog("cannot listen on " + settings_.listen_host + ":" + std::to_string(settings_.listen_port) + ": " +
          uv_strerror(rc));
    return false;
  }
  sockaddr_storage bound{};
  int len = sizeof(bound);
  uv_tcp_getsockname(&listener_, reinterpret_cast<sockaddr*>(&bound), &len);
  bool v6 = bound.ss_family == AF_INET6;
  char host[INET6_ADDRSTRLEN] = "?";
  if (v6) uv_ip6_name(reinterpret_cast<sockaddr_in6*>(&bound), host, sizeof(host));
  else uv_ip4_name(reinterpret_cast<sockaddr_in*>(&bound), host, sizeof(host));
  int port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  std::string shown = v6 ? "[" + std::string(host) + "]" : std::string(host);
  oplog("listening on " + shown + ":" + std::to_string(port));
  return true;
}

bool Server::start_remote_listeners() {
  if (settings_.ssh_port >= 0) {
    SshSettings ss;
    ss.host = settings_.ssh_host;
    ss.port = settings_.ssh_port;
    ss.dir = settings_.dir;
    ssh_ = std::make_unique<SshServer>(this, ss);
    if (!ssh_->start()) return false;
  }
  if (settings_.web_port >= 0) {
    WebSettings ws;
    ws.host = settings_.web_host;
    ws.port = settings_.web_port;
    ws.root = settings_.web_root;
    ws.origins = settings_.web_origins;
    ws.dir = settings_.dir;
    ws.bbs_name = settings_.bbs_name;
    web_ = std::make_unique<WebServer>(this, ws);
    if (!web_->start()) return false;
  }
  if (settings_.rlogin_port >= 0) {
    rlogin_ = std::make_unique<StreamListener>(
        this, "RLogin", [](StreamListener* l, std::string, std::string) { return std::make_unique<RloginConn>(l); });
    if (!rlogin_->listen_tcp_on(settings_.rlogin_host, settings_.rlogin_port)) return false;
  }
  if (!settings_.door_tag.empty()) {
    std::string tag = settings_.door_tag;
    door_ = std::make_unique<StreamListener>(this, "door", [tag](StreamListener* l, std::string, std::string) {
      return std::make_unique<DoorConn>(l, tag);
    });
    // The host's group may run doors (a board's user in that group).
    if (!door_->listen_unix_on(settings_.dir + "/" + kDoorSocketName, 0660)) return false;
  }
  return true;
}

int Server::run() {
  loop_ = uv_default_loop();
  loop_->data = this;  // the callbacks find the server through their handle's loop
  signal(SIGPIPE, SIG_IGN);
  // A stop or reload asked for while the host starts (as soon as it says
  // it listens) waits until the loop takes signals, instead of killing it.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGINT);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  login_check_ = std::make_unique<LoginCheck>(
      loop_, settings_.dir, &guard_, [] { return nvrt::clock_ms(); },
      [](const std::string& line) { oplog(line); });

  nvrt::Settings rs;
  rs.dir = settings_.dir;
  rs.drives = settings_.drives;
  rs.max_channels = settings_.max_channels;
  std::string error;
  if (!nvrt::start(rs, this, &error)) {
    oplog("cannot start the host: " + error);
    return 1;
  }
  TopLevelSettings ts;
  ts.dir = settings_.dir;
  ts.bbs_name = settings_.bbs_name;
  ts.login_delay_ms = settings_.login_delay_ms;
  const std::vector<std::string> descriptors = module_descriptors(settings_.dir);
  for (const std::string& d : descriptors) {
    nvrt::ModuleDescriptor described;
    if (nvrt::read_descriptor(d, &described, nullptr) && described.sysop_menu)
      ts.sysop_modules.push_back(described.name);
  }
  top_level::install(this, ts);
  nvrt::set_clock(real_ms());
  for (const std::string& d : descriptors) {
    if (nvrt::load_module(d, &error)) {
      oplog("loaded " + d + " (" + gmdnam(d.c_str()) + ")");
      descriptors_.push_back(d);
      nvrt::ModuleDescriptor described;
      if (nvrt::read_descriptor(d, &described, nullptr) && !described.service.empty()) {
        void* active = nvrt::module_symbol(d, described.active.c_str());
        if (active != nullptr)
          services_.push_back({d, described.service, reinterpret_cast<short (*)()>(active)});
      }
    } else {
      oplog("cannot load " + d + ": " + error);
    }
  }
  if (!listen_socket()) {
    nvrt::shutdown();
    return 1;
  }
  if (!start_remote_listeners()) {
    uv_close(reinterpret_cast<uv_handle_t*>(&listener_), nullptr);
    if (ssh_) ssh_->stop();
    if (web_) web_->stop();
    if (rlogin_) rlogin_->stop();
    if (door_) door_->stop();
    uv_run(loop_, UV_RUN_DEFAULT);  // lets the closed handles go
    ssh_.reset();
    web_.reset();
    rlogin_.reset();
    door_.reset();
    nvrt::shutdown();
    return 1;
  }
  uv_timer_init(loop_, &rt_timer_);
  uv_timer_init(loop_, &timeout_timer_);
  uv_check_init(loop_, &turn_check_);
  uv_check_start(&turn_check_, on_turn_end);
  uv_timer_init(loop_, &cleanup_timer_);
  uv_timer_init(loop_, &stop_timer_);
  uv_timer_start(&cleanup_timer_, on_cleanup_timer, kCleanupIntervalMs, kCleanupIntervalMs);
  uv_signal_init(loop_, &sig_hup_);
  uv_signal_init(loop_, &sig_term_);
  uv_signal_init(loop_, &sig_int_);
  uv_signal_start(&sig_hup_, on_signal, SIGHUP);
  uv_signal_start(&sig_term_, on_signal, SIGTERM);
  uv_signal_start(&sig_int_, on_signal, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
  after_dispatch();

  uv_run(loop_, UV_RUN_DEFAULT);
  ssh_.reset();
  web_.reset();
  rlogin_.reset();
  door_.reset();
  uv_run(loop_, UV_RUN_DEFAULT);  // what the listeners closed last
  uv_loop_close(loop_);
  loop_->data = nullptr;
  oplog("stopped");
  return 0;
}

}  // namespace

std::vector<std::string> module_descriptors(const std::string& dir) {
  struct Found {
    std::string file;
    int order;
  };
  std::vector<Found> found;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return {};
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < 5 || nvrt::ascii_upper(name.substr(name.size() - 4)) != ".MDF") continue;
    nvrt::ModuleDescriptor described;
    if (nvrt::read_descriptor(name, &described, nullptr) && !described.library.empty())
      found.push_back({name, described.order});
  }
  closedir(d);
  // By the descriptors' order: a module whose exports others use at their
  // own start (the question module) comes before them.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.order != b.order ? a.order < b.order : a.file < b.file;
  });
  std::vector<std::string> out;
  for (Found& f : found) out.push_back(std::move(f.file));
  return out;
}

int run_server(const ServerSettings& settings) {
  Server server(settings);
  return server.run();
}

}  // namespace nvhost
