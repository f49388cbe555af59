// Listener: bind, listen and accept on the loop, with pauses when out of
// descriptors.
#include "server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/oplog.h"

namespace nvhost {

namespace {

// A socket bound and listening on one address, or -1 with *error_code.
int bind_one(const addrinfo* a, int* error_code) {
  // accept_some accepts until the kernel has nothing left, so the socket must be non-blocking or
  // the last try would stall the loop.
  int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) {
    *error_code = errno;
    return -1;
  }
  int on = 1;
  // Lets a restarted host bind its port while connections of the earlier run still sit in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  // "::1" means that address only, never the IPv4 ones as well.
  if (a->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
  if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
    *error_code = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes *port only for IPv4 and IPv6, so callers set it to 0 first; another family leaves the
// host as "?".
std::string name_of(const sockaddr_storage& addr, int* port) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof(host));
    *port = ntohs(a->sin6_port);
  } else if (addr.ss_family == AF_INET) {
    auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof(host));
    *port = ntohs(a->sin_port);
  }
  return host;
}

}  // namespace

Listener::Listener(uv_loop_t* loop, std::string what, Accepted accepted)
    : loop_(loop), what_(std::move(what)), accepted_(std::move(accepted)) {}

Listener::~Listener() {
  if (fd_ >= 0 && !open_) ::close(fd_);
}

int Listener::listen(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string port_text = std::to_string(port);
  int gai = getaddrinfo(host.c_str(), port_text.c_str(), &hints, &found);
  if (gai != 0) {
    *error = "cannot listen on " + host + ": " + gai_strerror(gai);
    return -1;
  }
  // The reason reported if there was no address to try. Each failed bind_one overwrites it, so
  // otherwise the message gives the failure of the last address.
  int code = EADDRNOTAVAIL;
  for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) fd_ = bind_one(a, &code);
  freeaddrinfo(found);
  if (fd_ < 0) {
    *error = "cannot listen on " + shown_address(host, port) + ": " + std::strerror(code);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof(bound);
  // With port 0 the kernel picks the port, so the real one is read back from the socket.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
  int bound_port = 0;
  std::string bound_host = name_of(bound, &bound_port);
  bound_ = shown_address(bound_host, bound_port);
  uv_poll_init(loop_, &poll_, fd_);
  uv_check_init(loop_, &turn_);
  uv_timer_init(loop_, &pause_);
  poll_.data = turn_.data = pause_.data = this;
  open_ = true;
  uv_poll_start(&poll_, UV_READABLE, on_poll);
  uv_check_start(&turn_, on_turn);
  return bound_port;
}

// A second call does nothing. uv_close only finishes on a later phase of the loop and the handles
// are members, so the Listener must outlive that phase. The poll handle is closed before the
// descriptor, because libuv must not be left polling a closed one.
void Listener::close() {
  if (!open_) return;
  open_ = false;
  int fd = fd_;
  fd_ = -1;
  uv_close(reinterpret_cast<uv_handle_t*>(&poll_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&turn_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&pause_), nullptr);
  ::close(fd);
}

void Listener::on_poll(uv_poll_t* poll, int status, int) {
  if (status < 0) return;
  static_cast<Listener*>(poll->data)->accept_some();
}

// The connections left over are taken at the end of the turn, a few again.
void Listener::on_turn(uv_check_t* check) {
  // Check handles run right after the loop's poll phase. With 20 connections waiting, on_poll
  // takes 8, this takes 8 more, and the last 4 are taken after the next poll. waiting_ is cleared
  // first because accept_some sets it again when its batch is full.
  auto* self = static_cast<Listener*>(check->data);
  if (!self->waiting_ || !self->open_) return;
  self->waiting_ = false;
  self->accept_some();
}

void Listener::on_pause_over(uv_timer_t* timer) {
  auto* self = static_cast<Listener*>(timer->data);
  if (self->open_) uv_poll_start(&self->poll_, UV_READABLE, on_poll);
}

void Listener::accept_some() {
  // open_ is tested on each round because accepted_ may call close(), which sets fd_ to -1. A
  // connection that was given up also uses one of the rounds.
  for (int taken = 0; taken < kAcceptsPerTurn && open_; taken++) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == ECONNABORTED || errno == EINTR) continue;  // gave up before it was taken
      if (errno == EMFILE || errno == ENFILE) {
        oplog(what_ + ": out of descriptors; accepting again in " + std::to_string(kAcceptPauseMs) + " ms");
        // The untaken connection keeps the socket readable, so without this stop the poll would
        // fire on every turn and spin the loop for the whole pause.
        uv_poll_stop(&poll_);
        uv_timer_start(&pause_, on_pause_over, kAcceptPauseMs, 0);
      }
      return;  // nothing more waits
    }
    // Each key's echo goes out at once, not after the peer's delayed ack.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    int port = 0;
    std::string host = name_of(addr, &port);
    accepted_(fd, host + ":" + std::to_string(port));
  }
  waiting_ = true;
}

std::string peer_name(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "?:0";
  int port = 0;
  std::string host = name_of(addr, &port);
  return host + ":" + std::to_string(port);
}

// Cuts at the last colon because an IPv6 address has colons of its own: "::1:4000" gives "::1",
// and "?:0" gives "?".
std::string peer_address(const std::string& peer) { return peer.substr(0, peer.rfind(':')); }

// A colon in the host marks it as IPv6: "::1" with 2323 gives "[::1]:2323".
std::string shown_address(const std::string& host, int port) {
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace nvhost
