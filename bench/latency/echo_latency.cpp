// nv_echo_latency: how long a typed key takes to come back as its echo,
// over telnet, SSH, the web terminal's WebSocket, RLogin and a native door,
// against a running nvhost (scripts/echo_latency.sh starts one).
//
//   nv_echo_latency --telnet PORT --ssh PORT --web PORT --user NAME --password PW [--keys N]
//                   [--rlogin PORT] [--door NVHOST --dir DIR [--doors N]]
//
// The web terminal is timed twice: "web" is a WebSocket client on a plain
// socket, as telnet's is (the goal's figure), and "web/lws" libwebsockets'
// own client, so that a tail of the client's own would show. RLogin is an
// ordinary caller at the login prompt. The door is `NVHOST
// --dir DIR door` run as a board runs it, on a socket it inherits (the
// board's end is this program), with the player in the trivia room; its
// key is "~", which the room's own output does not hold. --doors N first
// starts N doors more, waits until each is in the room, and prints their
// resident memory (VmRSS), so that the echoes are timed among them.
//
// Each way in types N keys at a line prompt ("a", then Backspace, so the
// line never fills) and waits for each echo ("a", then "\b \b"), the ways
// taking turns key by key, so that whatever else the machine does weighs
// on all of them alike. It prints the 50th, 90th and 99th percentile and
// the worst, in microseconds, and each one's p99 beside telnet's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/latency/crowd.h"
#include "bench/latency/echo_floor.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = 10000;

struct Args {
  int telnet = 0, ssh = 0, web = 0, rlogin = 0, keys = 2000, doors = 0;
  std::string user, password, door, dir;
  int crowd = 200, rate = 20000;
  int sshd = 0;                                // a private OpenSSH sshd's port, 0: none
  std::string sshd_user, sshd_key, sshd_note;  // its login, or why there is none
};

// One way in: send bytes, and read until the data since the last mark
// holds a text.
class Link {
 public:
  virtual ~Link() = default;
  virtual bool send(const std::string& bytes) = 0;
  // Appends what came within timeout_ms to *in; false on an error or end.
  virtual bool read(std::string* in, int timeout_ms) = 0;
  // The key typed and looked for as its echo.
  virtual const char* key() const { return "a"; }

  bool wait_for(const std::string& needle) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (buf_.find(needle) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || !read(&buf_, static_cast<int>(left))) return false;
    }
    buf_.erase(0, buf_.find(needle) + needle.size());
    return true;
  }

 private:
  std::string buf_;
};

int connect_tcp(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return fd;
}

// A plain stream socket: what telnet, RLogin and a door's relay share once
// their connection stands.
class SocketLink : public Link {
 public:
  explicit SocketLink(int fd = -1) : fd_(fd) {}
  ~SocketLink() override {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool send(const std::string& bytes) override {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  bool read(std::string* in, int timeout_ms) override {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[8192];
    ssize_t n = recv(fd_, buf, sizeof(buf), 0);
    if (n <= 0) return false;
    in->append(buf, static_cast<size_t>(n));
    return true;
  }

 protected:
  int fd_;
};

// Telnet: a plain socket. The host's option offers are left unanswered
// (the echo does not need them) and skipped when looking for the echo.
class TelnetLink final : public SocketLink {
 public:
  explicit TelnetLink(int port) : SocketLink(connect_tcp(port)) {}
};

// RLogin: the handshake of an ordinary caller and a window-size record,
// then the same plain socket as telnet.
class RloginLink final : public SocketLink {
 public:
  explicit RloginLink(int port) : SocketLink(connect_tcp(port)) {
    static const char kHello[] = "\0bench\0bench\0ansi-bbs/38400\0";
    static const char kWindow[] = "\xff\xffss\x00\x18\x00\x50\x00\x00\x00\x00";
    if (fd_ >= 0) {
      send(std::string(kHello, sizeof kHello - 1));
      send(std::string(kWindow, sizeof kWindow - 1));
    }
  }
};

// A native door, `nvhost door` on the board's socket (a socket pair: the
// door inherits one end as DOOR32.SYS's handle, this program keeps the
// other).
class DoorLink final : public SocketLink {
 public:
  DoorLink(const std::string& nvhost, const std::string& dir, int n) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    // The drop file's name gives its kind: one folder per node.
    std::string node = dir + "/bench-node-" + std::to_string(n);
    ::mkdir(node.c_str(), 0700);
    std::string drop = node + "/DOOR32.SYS";
    std::ofstream(drop) << "2\r\n9\r\n38400\r\nBench\r\n1\r\nBench Door\r\nBench" << n
                        << "\r\n10\r\n600\r\n1\r\n1\r\n";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(sv[1], 9);
      int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      execl(nvhost.c_str(), nvhost.c_str(), "--dir", dir.c_str(), "door", drop.c_str(), nullptr);
      _exit(127);
    }
    close(sv[1]);
    fd_ = sv[0];
  }
  ~DoorLink() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return SocketLink::ok() && pid_ > 0; }
  pid_t pid() const { return pid_; }
  const char* key() const override { return "~"; }

 private:
  pid_t pid_ = -1;
};

// A process's resident memory in KiB, from /proc; 0 when unknown.
long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// SSH: libssh's client with a pty, logged in by password.
class SshLink final : public Link {
 public:
  // With a key_file the login is by that private key, else by password.
  SshLink(int port, const std::string& user, const std::string& password, const std::string& key_file = {}) {
    session_ = ssh_new();
    long timeout = 10;
    ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str());
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    int nodelay = 1;  // as OpenSSH's client sets it for an interactive session
    ssh_options_set(session_, SSH_OPTIONS_NODELAY, &nodelay);
    // The host is the one the script just started on loopback.
    if (ssh_connect(session_) != SSH_OK) return;
    if (key_file.empty()) {
      if (ssh_userauth_password(session_, nullptr, password.c_str()) != SSH_AUTH_SUCCESS) return;
    } else {
      ssh_key key = nullptr;
      if (ssh_pki_import_privkey_file(key_file.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) return;
      int auth = ssh_userauth_publickey(session_, nullptr, key);
      ssh_key_free(key);
      if (auth != SSH_AUTH_SUCCESS) return;
    }
    channel_ = ssh_channel_new(session_);
    if (channel_ == nullptr || ssh_channel_open_session(channel_) != SSH_OK) return;
    if (ssh_channel_request_pty_size(channel_, "xterm", 80, 24) != SSH_OK) return;
    ok_ = ssh_channel_request_shell(channel_) == SSH_OK;
  }
  ~SshLink() override {
    if (channel_ != nullptr) ssh_channel_free(channel_);
    ssh_disconnect(session_);
    ssh_free(session_);
  }
  bool ok() const { return ok_; }
  std::string error() { return ssh_get_error(session_); }
  bool send(const std::string& bytes) override {
    return ssh_channel_write(channel_, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
           static_cast<int>(bytes.size());
  }
  bool read(std::string* in, int timeout_ms) override {
    char buf[8192];
    int n = ssh_channel_read_timeout(channel_, buf, sizeof(buf), 0, timeout_ms);
    if (n < 0) return false;
    in->append(buf, static_cast<size_t>(n));
    return n > 0 || !ssh_channel_is_eof(channel_);
  }

 private:
  ssh_session session_ = nullptr;
  ssh_channel channel_ = nullptr;
  bool ok_ = false;
};

// The web terminal: a libwebsockets client on its own poll loop, sending
// the keys as binary frames as the page does.
class WebLink final : public Link {
 public:
  explicit WebLink(int port) {
    static const lws_protocols kProtocols[] = {
        {"nvterm", &WebLink::on_event, 0, 65536, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    lws_set_log_level(LLL_ERR, nullptr);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.user = this;
    context_ = lws_create_context(&info);
    if (context_ == nullptr) return;
    lws_client_connect_info ci;
    std::memset(&ci, 0, sizeof(ci));
    ci.context = context_;
    ci.address = "127.0.0.1";
    ci.port = port;
    ci.path = "/term";
    std::string host = "127.0.0.1:" + std::to_string(port);
    ci.host = host.c_str();
    ci.protocol = "nvterm";
    ci.pwsi = &wsi_;
    if (lws_client_connect_via_info(&ci) == nullptr) return;
    auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!open_ && !failed_ && Clock::now() < deadline) lws_service(context_, 50);
  }
  ~WebLink() override {
    if (context_ != nullptr) lws_context_destroy(context_);
  }
  bool ok() const { return open_; }
  bool send(const std::string& bytes) override {
    out_ += bytes;
    lws_callback_on_writable(wsi_);
    return !failed_;
  }
  bool read(std::string* in, int timeout_ms) override {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (in_.empty() && !failed_ && Clock::now() < deadline) lws_service(context_, 0);
    in->append(in_);
    in_.clear();
    return !failed_;
  }

 private:
  static int on_event(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    auto* self = static_cast<WebLink*>(lws_context_user(lws_get_context(wsi)));
    switch (reason) {
      case LWS_CALLBACK_CLIENT_ESTABLISHED: self->open_ = true; break;
      case LWS_CALLBACK_CLIENT_RECEIVE: self->in_.append(static_cast<const char*>(in), len); break;
      case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (!self->out_.empty()) {
          std::vector<unsigned char> buf(LWS_PRE + self->out_.size());
          std::memcpy(buf.data() + LWS_PRE, self->out_.data(), self->out_.size());
          if (lws_write(wsi, buf.data() + LWS_PRE, self->out_.size(), LWS_WRITE_BINARY) < 0) return -1;
          self->out_.clear();
        }
        break;
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      case LWS_CALLBACK_CLIENT_CLOSED: self->failed_ = true; break;
      default: break;
    }
    return 0;
  }

  lws_context* context_ = nullptr;
  lws* wsi_ = nullptr;
  std::string in_, out_;
  bool open_ = false, failed_ = false;
};

// The web terminal over a plain socket: the WebSocket handshake and
// frames written by hand (each key one masked binary frame, sent at once),
// so that the client's own event loop adds nothing to the time. The
// libwebsockets client above is timed beside it: the two differ only by
// the client.
class RawWebLink final : public SocketLink {
 public:
  explicit RawWebLink(int port) : SocketLink(connect_tcp(port)) {
    if (fd_ < 0) return;
    std::string request = "GET /term HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Protocol: nvterm\r\n\r\n";
    std::string answer;
    if (!SocketLink::send(request)) return;
    auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (answer.find("\r\n\r\n") == std::string::npos && Clock::now() < deadline)
      if (!SocketLink::read(&answer, kWaitMs)) return;
    size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos || answer.compare(0, 12, "HTTP/1.1 101") != 0) return;
    raw_ = answer.substr(end + 4);
    open_ = true;
  }
  bool ok() const { return open_; }
  bool send(const std::string& bytes) override {
    if (bytes.size() > 125) return false;  // a key or two: a one-byte length
    std::string frame = {'\x82', static_cast<char>(0x80 | bytes.size())};
    const char mask[4] = {0x1d, 0x2e, 0x3f, 0x40};
    frame.append(mask, 4);
    for (size_t i = 0; i < bytes.size(); i++) frame += static_cast<char>(bytes[i] ^ mask[i % 4]);
    return SocketLink::send(frame);
  }
  // The payload of every whole frame that came (frames that came with the
  // handshake's answer first); waits for more only when there is none.
  bool read(std::string* in, int timeout_ms) override {
    size_t had = in->size();
    if (!take_frames(in)) return false;
    if (in->size() > had) return true;
    return SocketLink::read(&raw_, timeout_ms) && take_frames(in);
  }

 private:
  // The host sends binary frames, and a text frame before it closes; none
  // is masked. False at a close frame.
  bool take_frames(std::string* in) {
    while (raw_.size() >= 2) {
      size_t len = static_cast<unsigned char>(raw_[1]) & 0x7f, head = 2;
      if (len == 126) {
        if (raw_.size() < 4) break;
        len = static_cast<size_t>(static_cast<unsigned char>(raw_[2]) << 8 |
                                  static_cast<unsigned char>(raw_[3]));
        head = 4;
      } else if (len == 127) {
        if (raw_.size() < 10) break;
        len = 0;
        for (int i = 2; i < 10; i++) len = len << 8 | static_cast<unsigned char>(raw_[i]);
        head = 10;
      }
      if (raw_.size() < head + len) break;
      if ((raw_[0] & 0x0f) == 0x8) return false;  // close
      in->append(raw_, head, len);
      raw_.erase(0, head + len);
    }
    return true;
  }

  std::string raw_;  // bytes from the socket not yet taken as a frame
  bool open_ = false;
};

struct Figures {
  double p50 = 0, p90 = 0, p99 = 0, worst = 0;
  size_t count = 0;
};

// One key at the prompt the link waits at: the time until its echo, in
// microseconds; negative on failure.
double one_key(Link* link, int i) {
  bool add = i % 2 == 0;
  auto start = Clock::now();
  if (!link->send(add ? link->key() : "\x7f") || !link->wait_for(add ? link->key() : "\b \b")) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

Figures figures(std::vector<double> us) {
  Figures out;
  if (us.empty()) return out;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
  };
  out.p50 = at(0.50);
  out.p90 = at(0.90);
  out.p99 = at(0.99);
  out.worst = us.back();
  out.count = us.size();
  return out;
}

void print(const char* name, const Figures& f, double telnet_p99) {
  std::printf("%-7s %6zu keys  p50 %8.0f us  p90 %8.0f us  p99 %8.0f us  worst %8.0f us", name, f.count,
              f.p50, f.p90, f.p99, f.worst);
  if (telnet_p99 > 0) std::printf("  p99 %.2fx telnet's", f.p99 / telnet_p99);
  std::printf("\n");
}

bool parse(int argc, char** argv, Args* a) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--telnet") a->telnet = std::stoi(v);
    else if (k == "--ssh") a->ssh = std::stoi(v);
    else if (k == "--web") a->web = std::stoi(v);
    else if (k == "--keys") a->keys = std::stoi(v);
    else if (k == "--rlogin") a->rlogin = std::stoi(v);
    else if (k == "--door") a->door = v;
    else if (k == "--dir") a->dir = v;
    else if (k == "--doors") a->doors = std::stoi(v);
    else if (k == "--user") a->user = v;
    else if (k == "--password") a->password = v;
    else if (k == "--crowd") a->crowd = std::stoi(v);
    else if (k == "--rate") a->rate = std::stoi(v);
    else if (k == "--sshd") a->sshd = std::stoi(v);
    else if (k == "--sshd-user") a->sshd_user = v;
    else if (k == "--sshd-key") a->sshd_key = v;
    else if (k == "--sshd-note") a->sshd_note = v;
    else return false;
  }
  return a->telnet > 0 && !a->user.empty() && a->keys > 0 && (a->door.empty() || !a->dir.empty()) &&
         a->crowd >= 0 && (a->crowd == 0 || a->rate > 0);
}

struct Way {
  const char* name;
  Link* link;
  std::vector<double> us;
};

// Each way types its keys, the ways taking turns key by key; false when
// one lost its echo.
bool time_keys(std::vector<Way>* ways, int keys) {
  for (int i = 0; i < keys; i++) {
    for (Way& w : *ways) {
      double us = one_key(w.link, i);
      if (us < 0) {
        std::fprintf(stderr, "nv_echo_latency: %s lost its echo\n", w.name);
        return false;
      }
      w.us.push_back(us);
    }
  }
  return true;
}

// The typing crowd of a measurement, or a note of why it is missing.
struct CrowdRun {
  nvlatency::Crowd crowd;
  Clock::time_point t0;
  long sent0 = 0;
  std::string error;
  bool start(bool ssh, int port, const Args& a, const nvlatency::CrowdLogin& login) {
    bool ok = a.crowd == 0 || (ssh ? crowd.start_ssh(port, a.crowd, a.rate, login, &error)
                                   : crowd.start_tcp(port, a.crowd, a.rate, login, &error));
    t0 = Clock::now();
    sent0 = crowd.sent();
    return ok;
  }
  // The crowd's own pace, measured: keys a second since every session
  // typed.
  double rate() const {
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return s > 0 ? static_cast<double>(crowd.sent() - sent0) / s : 0;
  }
};

struct Verdict {
  std::string what;
  double ratio;  // < 0: not measured
  double goal;
  std::string note;
};

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, &a)) {
    std::fprintf(
        stderr,
        "usage: nv_echo_latency --telnet PORT [--ssh PORT] [--web PORT] --user NAME --password PW "
        "[--keys N] [--rlogin PORT] [--door NVHOST --dir DIR [--doors N]] [--crowd N] [--rate KEYS/S] "
        "[--sshd PORT --sshd-user NAME --sshd-key FILE | --sshd-note WHY]\n");
    return 2;
  }
  ssh_init();
  const nvlatency::CrowdLogin host_login{a.user, a.password, ""};
  std::printf("crowd: %d sessions typing %d keys/s in all beside each timed way\n", a.crowd, a.rate);

  // 1. The floor of telnet: the epoll echo server with the same crowd.
  Figures floor;
  {
    nvlatency::EchoFloor server;
    int port = server.start();
    CrowdRun crowd;
    if (port < 0 || !crowd.start(false, port, a, {})) {
      std::fprintf(stderr, "nv_echo_latency: the epoll floor failed: %s\n", crowd.error.c_str());
      return 1;
    }
    TelnetLink link(port);
    std::vector<Way> ways = {{"epoll", &link, {}}};
    if (!link.ok() || !link.wait_for("Name: ") || !time_keys(&ways, a.keys)) return 1;
    floor = figures(ways[0].us);
    print("epoll", floor, 0);
    std::printf("        (crowd typed %.0f keys/s)\n", crowd.rate());
  }

  // 2. nvhost with a crowd of telnet callers: every way in, side by side.
  Figures base;
  std::vector<Verdict> verdicts;
  {
    CrowdRun crowd;
    if (!crowd.start(false, a.telnet, a, host_login)) {
      std::fprintf(stderr, "nv_echo_latency: the telnet crowd failed: %s\n", crowd.error.c_str());
      return 1;
    }
    TelnetLink telnet(a.telnet);
    if (!telnet.ok() || !telnet.wait_for("Name: ")) {
      std::fprintf(stderr, "nv_echo_latency: telnet failed\n");
      return 1;
    }
    std::unique_ptr<SshLink> ssh;
    if (a.ssh > 0) {
      ssh = std::make_unique<SshLink>(a.ssh, a.user, a.password);
      if (!ssh->ok() || !ssh->wait_for("Your choice: ")) {
        std::fprintf(stderr, "nv_echo_latency: SSH failed: %s\n", ssh->error().c_str());
        return 1;
      }
    }
    std::unique_ptr<WebLink> web;
    if (a.web > 0) {
      web = std::make_unique<WebLink>(a.web);
      if (!web->ok() || !web->wait_for("Name: ")) {
        std::fprintf(stderr, "nv_echo_latency: web failed\n");
        return 1;
      }
    }
    std::unique_ptr<RawWebLink> raw_web;
    if (a.web > 0) {
      raw_web = std::make_unique<RawWebLink>(a.web);
      if (!raw_web->ok() || !raw_web->wait_for("Name: ")) {
        std::fprintf(stderr, "nv_echo_latency: web (plain client) failed\n");
        return 1;
      }
    }
    std::unique_ptr<RloginLink> rlogin;
    if (a.rlogin > 0) {
      rlogin = std::make_unique<RloginLink>(a.rlogin);
      if (!rlogin->ok() || !rlogin->wait_for("Name: ")) {
        std::fprintf(stderr, "nv_echo_latency: RLogin failed\n");
        return 1;
      }
    }
    // The crowd of doors first, each in the room, then the one timed.
    std::vector<std::unique_ptr<DoorLink>> doors;
    std::unique_ptr<DoorLink> door;
    if (!a.door.empty()) {
      for (int n = 0; n <= a.doors; n++) {
        auto d = std::make_unique<DoorLink>(a.door, a.dir, n);
        if (!d->ok() || !d->wait_for("In the room: ")) {
          std::fprintf(stderr, "nv_echo_latency: door %d did not reach the room\n", n);
          return 1;
        }
        if (n < a.doors) doors.push_back(std::move(d));
        else door = std::move(d);
      }
      if (a.doors > 0) {
        std::vector<long> kib;
        for (auto& d : doors) kib.push_back(rss_kib(d->pid()));
        std::sort(kib.begin(), kib.end());
        std::printf("doors   %6d in the room  VmRSS median %ld KiB  max %ld KiB\n", a.doors,
                    kib[kib.size() / 2], kib.back());
      }
    }
    std::vector<Way> ways = {{"telnet", &telnet, {}}};
    if (ssh) ways.push_back({"SSH", ssh.get(), {}});
    if (raw_web) ways.push_back({"web", raw_web.get(), {}});
    if (web) ways.push_back({"web/lws", web.get(), {}});
    if (rlogin) ways.push_back({"RLogin", rlogin.get(), {}});
    if (door) ways.push_back({"door", door.get(), {}});
    if (!time_keys(&ways, a.keys)) return 1;
    base = figures(ways[0].us);
    print("telnet", base, 0);
    std::printf("        p99 %.2fx the epoll floor's\n", base.p99 / floor.p99);
    verdicts.push_back(
        {"telnet p99 <= 1.5x the epoll echo floor (same crowd)", base.p99 / floor.p99, 1.5, ""});
    for (size_t k = 1; k < ways.size(); k++) {
      Figures f = figures(ways[k].us);
      print(ways[k].name, f, base.p99);
      std::string name = ways[k].name;
      if (name == "web")
        verdicts.push_back({"web p99 <= 1.5x telnet (telnet crowd)", f.p99 / base.p99, 1.5, ""});
      if (name == "RLogin")
        verdicts.push_back({"RLogin p99 <= 1.2x telnet (telnet crowd)", f.p99 / base.p99, 1.2, ""});
      if (name == "door")
        verdicts.push_back({"native door p99 <= 1.5x telnet (telnet crowd)", f.p99 / base.p99, 1.5, ""});
    }
    std::printf("        (crowd typed %.0f keys/s)\n", crowd.rate());
  }

  // 3. SSH against OpenSSH's sshd on a pty, each with a crowd of SSH
  // sessions of its own.
  if (a.ssh > 0) {
    auto ssh_run = [&](const char* name, int port, const nvlatency::CrowdLogin& login,
                       const std::string& prompt, Figures* out) {
      CrowdRun crowd;
      if (!crowd.start(true, port, a, login)) {
        std::fprintf(stderr, "nv_echo_latency: the SSH crowd of %s failed: %s\n", name, crowd.error.c_str());
        return false;
      }
      SshLink link(port, login.user, login.password, login.key_file);
      std::vector<Way> ways = {{name, &link, {}}};
      // What comes before the keys (nvhost's menu) holds letters too: the
      // timing starts at the prompt, or, on sshd's cat, once a first key
      // has come back.
      bool ready =
          link.ok() && (prompt.empty() ? link.send("z") && link.wait_for("z") : link.wait_for(prompt));
      if (!ready) {
        std::fprintf(stderr, "nv_echo_latency: %s: %s\n", name, link.error().c_str());
        return false;
      }
      if (!time_keys(&ways, a.keys)) return false;
      *out = figures(ways[0].us);
      print(name, *out, 0);
      std::printf("        (crowd typed %.0f keys/s)\n", crowd.rate());
      return true;
    };
    Figures ours, theirs;
    if (!ssh_run("SSH", a.ssh, host_login, "Your choice: ", &ours)) return 1;
    if (a.sshd > 0) {
      if (!ssh_run("sshd", a.sshd, {a.sshd_user, "", a.sshd_key}, "", &theirs)) return 1;
      verdicts.push_back(
          {"SSH p99 <= 1.5x OpenSSH's sshd on a pty (SSH crowds)", ours.p99 / theirs.p99, 1.5, ""});
    } else {
      verdicts.push_back({"SSH p99 <= 1.5x OpenSSH's sshd on a pty (SSH crowds)", -1, 1.5,
                          a.sshd_note.empty() ? "no sshd given" : a.sshd_note});
    }
  }

  std::printf("\n%-58s %8s  %s\n", "goal", "figure", "");
  int rc = 0;
  for (const Verdict& v : verdicts) {
    if (v.ratio < 0) {
      std::printf("%-58s %8s  not measured: %s\n", v.what.c_str(), "-", v.note.c_str());
      continue;
    }
    bool met = v.ratio <= v.goal;
    std::printf("%-58s %7.2fx  %s\n", v.what.c_str(), v.ratio, met ? "met" : "MISSED");
    if (!met) rc = 3;
  }
  return rc;
}
