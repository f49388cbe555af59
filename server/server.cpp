// nvhost's libuv event loop: listener, connections, timers and signals.
#include "server/server.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <uv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/host.h"
#include "runtime/dfa_control.h"
#include "runtime/nvrt.h"
#include "runtime/rt_text.h"
#include "server/accounts.h"
#include "server/address_limit.h"
#include "server/board.h"
#include "server/channel_input.h"
#include "server/connection.h"
#include "server/door_conn.h"
#include "server/door_wire.h"
#include "server/host_init.h"
#include "server/listener.h"
#include "server/login_check.h"
#include "server/oplog.h"
#include "server/rlogin_conn.h"
#include "server/ssh_server.h"
#include "server/telnet_way.h"
#include "server/top_level.h"
#include "server/web_server.h"

namespace nvhost {

namespace {

constexpr int64_t kCleanupIntervalMs = 24LL * 3600 * 1000;
// Descriptors kept for the files of the host and its modules.
constexpr int kFilesReserve = 64;

int64_t real_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A channel's connection, whichever way it came in.
struct Line {
  Connection* conn = nullptr;
  uv_timer_t* pause = nullptr;  // the pause after a failed login
  uint64_t check_ticket = 0;    // the login being checked
  bool held = false;            // its input is held until its output drains
  bool stalled = false;         // it reads nothing: being hung up
};

class Server final : public nvrt::FrontEnd,
                     public TopLevelHost,
                     public SessionTimeouts::Host,
                     public ConnectionHost {
 public:
  explicit Server(const ServerSettings& s)
      : settings_(s), guard_(s.penalties), address_limit_(s.max_per_address), timeouts_(s.timeouts, this) {}
  int run();

  // ConnectionHost
  uv_loop_t* loop() override { return loop_; }
  bool admit(const std::string& address, std::string* refusal, int allowance) override;
  void release(const std::string& address) override;
  uint64_t check_password(LoginAttempt attempt, LoginCheck::Done done) override {
    return login_check_->check(std::move(attempt), std::move(done));
  }
  void cancel_check(uint64_t ticket) override { login_check_->cancel(ticket); }
  int attach(Connection* conn, int width, int height, const Account* login) override;
  int attach_board(Connection* conn, int width, int height, const BoardCaller& caller) override;
  std::string refuse_board(const std::string& address, const std::string& name, const std::string& line,
                           const std::string& log_line) override;
  const std::string& dir() const override { return settings_.dir; }
  void lost(int channel) override { release_line(channel); }
  void output_drained(int channel) override;
  void typed_line(int channel, std::string_view line) override { input_.line(channel, line); }
  void typed_key(int channel, unsigned char key) override { input_.key(channel, key); }
  void resized(int channel, int width, int height) override;
  void begin() override { sync_clock(); }
  void end() override { after_dispatch(); }
  int login_delay_ms() const override { return top_settings_.login_delay_ms; }
  int max_login_tries() const override { return top_settings_.max_login_tries; }
  int64_t login_timeout_ms() const override { return settings_.timeouts.login_ms; }
  std::string board_name() const override { return board_name_utf8(top_settings_.board); }

  // FrontEnd
  void send(int channel, std::string_view bytes) override;
  void mode_changed(int channel, int mode) override;
  // The runtime's lines carry their own time stamp.
  void log(std::string_view line) override { oplog_stamped(line); }
  void background_done() override { after_dispatch(); }

  // TopLevelHost
  void set_secret(int channel, bool on) override;
  void pause_input(int channel, int ms) override;
  void check_login(int channel, LoginAttempt attempt) override;
  void drop(int channel) override;
  void logged_in(int channel, const Account& account) override;
  std::string peer(int channel) override;
  void log(const std::string& line) override { oplog(line); }

  // SessionTimeouts::Host
  void tell(int channel, const std::string& line) override;
  void hang_up(int channel) override { drop(channel); }

 private:
  static void on_pause_over(uv_timer_t* timer);
  static void on_rt_timer(uv_timer_t* timer);
  static void on_timeout_timer(uv_timer_t* timer);
  static void on_cleanup_timer(uv_timer_t* timer);
  static void on_signal(uv_signal_t* handle, int signum);

  void sync_clock();
  void after_dispatch();
  void arm_timers();
  void stop();
  void watch_services();
  void watch_backlog(int channel, Line* line);
  Session* session_of(int channel);
  Connection* release_line(int channel);
  void hang_up_line(int channel);
  bool start_ways();
  void stop_ways();
  // attach, and for a board's caller the module to go into (greet_board).
  int attach(Connection* conn, int width, int height, const Account* login, const std::string* door);
  bool load_board(BoardSettings* board);

  ServerSettings settings_;
  TopLevelSettings top_settings_;
  uv_loop_t* loop_ = nullptr;
  uv_timer_t rt_timer_{};
  uv_timer_t timeout_timer_{};
  uv_timer_t cleanup_timer_{};
  uv_signal_t sig_hup_{}, sig_term_{}, sig_int_{}, sig_usr1_{};
  std::map<int, Line> lines_;
  std::unique_ptr<TelnetWay> telnet_;
  std::unique_ptr<SshServer> ssh_;
  std::unique_ptr<WebServer> web_;
  std::unique_ptr<StreamWay> rlogin_;
  std::unique_ptr<StreamWay> door_;
  std::vector<int> drops_;
  std::vector<std::string> descriptors_;
  bool stopping_ = false;
  bool in_after_ = false;
  int connections_ = 0;      // admitted and not yet released, every way in
  int max_connections_ = 0;  // within the descriptors the process may have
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
  ChannelInput input_{&timeouts_};
  std::unique_ptr<LoginCheck> login_check_;
};

// The server that runs a handle's loop: the loop's data (set by run).
Server* server_of(const uv_handle_t* handle) { return static_cast<Server*>(handle->loop->data); }
template <class Handle>
Server* server_of(const Handle* handle) {
  return server_of(reinterpret_cast<const uv_handle_t*>(handle));
}

void Server::resized(int channel, int width, int height) {
  if (!nvrt::connected(channel)) return;
  TerminalSize size = clamp_terminal_size(width, height);
  nvrt::resize(channel, size.width, size.height);
}

Session* Server::session_of(int channel) {
  auto it = lines_.find(channel);
  return it == lines_.end() ? nullptr : it->second.conn->session();
}

void Server::send(int channel, std::string_view bytes) {
  auto it = lines_.find(channel);
  if (it == lines_.end() || it->second.stalled) return;
  it->second.conn->session()->send(bytes);
  watch_backlog(channel, &it->second);
}

// After output: a terminal far behind has its input held, one that reads
// nothing is hung up.
void Server::watch_backlog(int channel, Line* line) {
  size_t backlog = line->conn->backlog();
  if (backlog > kMaxQueuedOutput) {
    line->stalled = true;
    oplog("channel " + std::to_string(channel) + ": the terminal reads nothing; hanging up");
    drop(channel);
    return;
  }
  if (line->held || backlog <= kReadHighWater) return;
  line->held = true;
  line->conn->hold_input(true);
  oplog("channel " + std::to_string(channel) +
        ": the terminal reads slowly; not reading from it until it catches up");
}

void Server::output_drained(int channel) {
  auto it = lines_.find(channel);
  if (it == lines_.end() || !it->second.held || it->second.stalled) return;
  it->second.held = false;
  sync_clock();
  it->second.conn->hold_input(false);
  after_dispatch();
}

void Server::mode_changed(int channel, int mode) {
  if (Session* s = session_of(channel)) s->set_char_mode(mode == 1);
}

void Server::set_secret(int channel, bool on) {
  if (Session* s = session_of(channel)) s->set_secret(on);
}

void Server::pause_input(int channel, int ms) {
  auto it = lines_.find(channel);
  if (it == lines_.end()) return;
  it->second.conn->session()->set_paused(true);
  uv_timer_start(it->second.pause, on_pause_over, static_cast<uint64_t>(std::max(ms, 0)), 0);
}

void Server::on_pause_over(uv_timer_t* timer) {
  int channel = static_cast<int>(reinterpret_cast<intptr_t>(timer->data));
  Server* server = server_of(timer);
  auto it = server->lines_.find(channel);
  if (it == server->lines_.end()) return;
  it->second.conn->session()->set_paused(false);
  server->sync_clock();
  top_level::resume(channel);
  server->after_dispatch();
}

void Server::check_login(int channel, LoginAttempt attempt) {
  auto it = lines_.find(channel);
  if (it == lines_.end()) return;
  Line& line = it->second;
  // Nothing typed while the check runs is taken, not even as the next line.
  line.conn->session()->set_paused(true);
  attempt.address = line.conn->address();
  line.check_ticket = login_check_->check(std::move(attempt), [this, channel](const LoginVerdict& v) {
    auto found = lines_.find(channel);
    if (found == lines_.end()) return;
    found->second.check_ticket = 0;
    sync_clock();
    found->second.conn->session()->set_paused(false);
    top_level::login_checked(channel, v);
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
  auto it = lines_.find(channel);
  if (it == lines_.end()) return "?";
  Connection* c = it->second.conn;
  if (std::string_view(c->kind()) == "telnet") return c->peer();
  return c->peer() + " over " + c->kind();
}

bool Server::admit(const std::string& address, std::string* refusal, int allowance) {
  if (stopping_) {
    *refusal = "The system is shutting down.";
    return false;
  }
  if (connections_ >= max_connections_) {
    oplog("refused a connection from " + address + ": " + std::to_string(connections_) +
          " connections at once, the most the host takes");
    *refusal = "Sorry, the system takes no more connections now. Please call again later.";
    return false;
  }
  if (!address_limit_.admit(address, refusal, allowance)) {
    oplog("refused a connection from " + address + ": " + std::to_string(address_limit_.max()) +
          " connections from that address");
    return false;
  }
  *refusal = login_check_->refusal(address);
  if (!refusal->empty()) {
    address_limit_.release(address);
    return false;
  }
  connections_++;
  return true;
}

void Server::release(const std::string& address) {
  address_limit_.release(address);
  connections_--;
}

int Server::attach_board(Connection* conn, int width, int height, const BoardCaller& caller) {
  Account account;
  std::string error;
  if (!AccountStore(settings_.dir).board_player(caller.account, &account, &error)) {
    oplog(std::string("refused ") + conn->kind() + " caller " + caller.account + " from " + conn->peer() +
          ": " + error);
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
  oplog(log_line);  // through the log's text filter
  std::string refused = login_check_->count_failure(address, name);
  return refused.empty() ? line : line + "\n" + refused;
}

int Server::attach(Connection* conn, int width, int height, const Account* login) {
  return attach(conn, width, height, login, nullptr);
}

int Server::attach(Connection* conn, int width, int height, const Account* login, const std::string* door) {
  TerminalSize size = clamp_terminal_size(width, height);
  account acc{};
  acc.scnwid = static_cast<uint8_t>(size.width);
  acc.scnlen = static_cast<uint8_t>(size.height);
  acc.termkind = conn->session()->utf8() ? ACC_TERM_UTF8 : ACC_TERM_CP437;
  int channel = stopping_ ? -1 : nvrt::connect(acc);
  if (channel < 0) {
    std::string over = std::string_view(conn->kind()) == "telnet" ? "" : std::string(" over ") + conn->kind();
    oplog("refused a connection from " + conn->peer() + over + ": all " +
          std::to_string(settings_.max_channels) + " channels are in use");
    conn->session()->send("\nSorry, all " + std::to_string(settings_.max_channels) +
                          " lines are busy. Please call again later.\n");
    conn->hang_up(true);
    return -1;
  }
  Line line;
  line.conn = conn;
  line.pause = new uv_timer_t;
  uv_timer_init(loop_, line.pause);
  line.pause->data = reinterpret_cast<void*>(static_cast<intptr_t>(channel));
  lines_[channel] = line;
  timeouts_.opened(channel, nvrt::clock_ms());
  oplog("channel " + std::to_string(channel) + ": connection from " + peer(channel));
  if (door != nullptr && login != nullptr) top_level::greet_board(channel, *login, *door);
  else if (login != nullptr) top_level::greet_account(channel, *login);
  else top_level::greet(channel);
  return channel;
}

// Forgets a channel's connection and has the runtime hang the channel up;
// returns the connection, or null for a channel that has none.
Connection* Server::release_line(int channel) {
  auto it = lines_.find(channel);
  if (it == lines_.end()) return nullptr;
  Line line = it->second;
  std::string shown = peer(channel);
  lines_.erase(it);
  if (line.check_ticket != 0) login_check_->cancel(line.check_ticket);
  uv_close(reinterpret_cast<uv_handle_t*>(line.pause),
           [](uv_handle_t* h) { delete reinterpret_cast<uv_timer_t*>(h); });
  timeouts_.closed(channel);
  if (nvrt::connected(channel)) {
    nvrt::hangup(channel);
    oplog("channel " + std::to_string(channel) + ": hung up (" + shown + ")");
  }
  return line.conn;
}

// A stalled caller would never take the rest: its connection closes at once.
void Server::hang_up_line(int channel) {
  auto it = lines_.find(channel);
  if (it == lines_.end()) return;
  bool stalled = it->second.stalled;
  if (Connection* conn = release_line(channel)) conn->hang_up(!stalled);
}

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
    for (int ch : drops) hang_up_line(ch);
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

void Server::on_signal(uv_signal_t* handle, int signum) {
  Server* self = server_of(handle);
  if (signum == SIGHUP) {
    self->sync_clock();
    BoardSettings board;
    if (self->load_board(&board)) {
      self->top_settings_.board = board;
      top_level::set_board(board);
      oplog(std::string("reloaded ") + kBoardFile);
    }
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
  if (signum == SIGUSR1) {
    // Every log line opens NVHOST.LOG (and the module's NV_LOG.LOG) anew,
    // so after a rotation this one already starts the new file.
    nvrt::host_log("log reopened on SIGUSR1");
    return;
  }
  oplog(std::string("stopping on ") + (signum == SIGTERM ? "SIGTERM" : "SIGINT"));
  self->stop();
}

void Server::stop() {
  if (stopping_) return;
  sync_clock();
  std::vector<int> channels;
  for (const auto& [ch, line] : lines_) channels.push_back(ch);
  for (int ch : channels) {
    if (Session* s = session_of(ch)) s->send("\n\x1b[0mThe system is shutting down. Goodbye.\n");
    hang_up_line(ch);
  }
  top_level::run_pending();
  stopping_ = true;
  stop_ways();
  login_check_->cancel_all();
  nvrt::cleanup();
  nvrt::shutdown();
  for (uv_handle_t* h :
       {reinterpret_cast<uv_handle_t*>(&rt_timer_), reinterpret_cast<uv_handle_t*>(&timeout_timer_),
        reinterpret_cast<uv_handle_t*>(&cleanup_timer_), reinterpret_cast<uv_handle_t*>(&sig_hup_),
        reinterpret_cast<uv_handle_t*>(&sig_usr1_), reinterpret_cast<uv_handle_t*>(&sig_term_),
        reinterpret_cast<uv_handle_t*>(&sig_int_)}) {
    uv_close(h, nullptr);
  }
}

void Server::stop_ways() {
  if (telnet_) telnet_->stop();
  if (ssh_) ssh_->stop();
  if (web_) web_->stop();
  if (rlogin_) rlogin_->stop();
  if (door_) door_->stop();
}

bool Server::start_ways() {
  std::string error;
  telnet_ = std::make_unique<TelnetWay>(this);
  int port = telnet_->start(settings_.listen_host, settings_.listen_port, &error);
  if (port < 0) {
    oplog(error);
    return false;
  }
  oplog("listening on " + telnet_->bound());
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
    web_ = std::make_unique<WebServer>(this, ws);
    if (!web_->start()) return false;
  }
  if (settings_.rlogin_port >= 0) {
    rlogin_ = std::make_unique<StreamWay>(this, "RLogin",
                                          [](StreamWay* w) { return std::make_unique<RloginConn>(w); });
    if (rlogin_->listen_tcp(settings_.rlogin_host, settings_.rlogin_port, &error) < 0) {
      oplog(error);
      return false;
    }
    oplog("RLogin listening on " + rlogin_->bound());
  }
  if (!settings_.door_tag.empty()) {
    std::string tag = settings_.door_tag;
    door_ = std::make_unique<StreamWay>(this, "door",
                                        [tag](StreamWay* w) { return std::make_unique<DoorConn>(w, tag); });
    // The host's group may run doors (a board's user in that group).
    if (!door_->listen_unix(settings_.dir + "/" + kDoorSocketName, 0660, &error)) {
      oplog(error);
      return false;
    }
    oplog("door listening on " + door_->bound());
  }
  return true;
}

// The host directory's NVHOST.MCV; false (logged) when it is not a
// message file.
bool Server::load_board(BoardSettings* board) {
  std::string error;
  std::vector<std::string> warnings;
  bool ok = nvhost::load_board(settings_.dir, board, &error, &warnings);
  for (const std::string& w : warnings) oplog(w);
  if (!ok) oplog("cannot read the board's settings: " + error);
  return ok;
}

// The descriptors the process may have: the soft limit raised to the hard
// one. A few are kept for the files of the host and its modules, which
// then open whatever number of callers come.
int descriptor_room() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024 - kFilesReserve;
  if (lim.rlim_cur < lim.rlim_max) {
    rlim_t was = lim.rlim_cur;
    lim.rlim_cur = lim.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) lim.rlim_cur = was;
  }
  rlim_t room = std::min<rlim_t>(lim.rlim_cur, 1 << 20);
  return static_cast<int>(room > 2 * kFilesReserve ? room - kFilesReserve : room / 2);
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
  sigaddset(&held, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  // Each connection takes a descriptor (two while a web page loads).
  max_connections_ = std::min(settings_.max_connections, descriptor_room() / 2);
  login_check_ = std::make_unique<LoginCheck>(
      loop_, settings_.dir, &guard_, [] { return nvrt::clock_ms(); },
      [](const std::string& line) { oplog(line); });

  nvrt::Settings rs;
  rs.dir = settings_.dir;
  rs.drives = settings_.drives;
  rs.max_channels = settings_.max_channels;
  rs.shipped_messages = installed_paths().data_dir;
  std::string error;
  nvrt::run_background_on(loop_);
  nvrt::dfa_set_background_checkpoints(true);
  if (!nvrt::start(rs, this, &error)) {
    oplog("cannot start the host: " + error);
    return 1;
  }
  top_settings_.dir = settings_.dir;
  if (!load_board(&top_settings_.board)) {
    nvrt::shutdown();
    return 1;
  }
  top_settings_.login_delay_ms = settings_.login_delay_ms;
  top_settings_.max_login_tries = settings_.max_login_tries;
  const std::vector<std::string> descriptors = module_descriptors(settings_.dir);
  for (const std::string& d : descriptors) {
    nvrt::ModuleDescriptor described;
    if (nvrt::read_descriptor(d, &described, nullptr) && described.sysop_menu)
      top_settings_.sysop_modules.push_back(described.name);
  }
  top_level::install(this, top_settings_);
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
  if (!start_ways()) {
    stop_ways();
    uv_run(loop_, UV_RUN_DEFAULT);  // lets the closed handles go
    telnet_.reset();
    ssh_.reset();
    web_.reset();
    rlogin_.reset();
    door_.reset();
    nvrt::shutdown();
    return 1;
  }
  uv_timer_init(loop_, &rt_timer_);
  uv_timer_init(loop_, &timeout_timer_);
  uv_timer_init(loop_, &cleanup_timer_);
  uv_timer_start(&cleanup_timer_, on_cleanup_timer, kCleanupIntervalMs, kCleanupIntervalMs);
  uv_signal_init(loop_, &sig_hup_);
  uv_signal_init(loop_, &sig_term_);
  uv_signal_init(loop_, &sig_int_);
  uv_signal_init(loop_, &sig_usr1_);
  uv_signal_start(&sig_hup_, on_signal, SIGHUP);
  uv_signal_start(&sig_term_, on_signal, SIGTERM);
  uv_signal_start(&sig_int_, on_signal, SIGINT);
  uv_signal_start(&sig_usr1_, on_signal, SIGUSR1);
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
  after_dispatch();

  uv_run(loop_, UV_RUN_DEFAULT);
  telnet_.reset();
  ssh_.reset();
  web_.reset();
  rlogin_.reset();
  door_.reset();
  uv_run(loop_, UV_RUN_DEFAULT);  // what the ways in closed last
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
