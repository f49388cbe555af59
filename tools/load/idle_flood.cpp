// The idle crowd's poll loop.
#include "tools/load/idle_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/load/load_engine.h"

namespace nvload {

namespace {

constexpr int64_t kRetryMs = 1000;

}  // namespace

void IdleFlood::start(const std::string& source, const std::vector<int>& ports, int count) {
  source_ = source;
  conns_.assign(static_cast<size_t>(count), Conn{});
  for (size_t i = 0; i < conns_.size(); i++) conns_[i].port = ports[i % ports.size()];
  stop_ = false;
  thread_ = std::thread([this] { run(); });
}

void IdleFlood::connect(Conn& c, int64_t now) {
  c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (c.fd < 0) {
    c.retry_at = now + kRetryMs;
    return;
  }
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source_.c_str(), &from.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(c.port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
      (::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0 && errno != EINPROGRESS)) {
    close(c.fd);
    c.fd = -1;
    c.retry_at = now + kRetryMs;
    return;
  }
  c.connecting = true;
  connects_++;
}

void IdleFlood::run() {
  std::vector<pollfd> fds;
  std::vector<Conn*> of;
  char buf[4096];
  while (!stop_) {
    int64_t now = now_ms();
    fds.clear();
    of.clear();
    int open = 0;
    for (Conn& c : conns_) {
      if (c.fd < 0 && now >= c.retry_at) connect(c, now);
      if (c.fd < 0) continue;
      if (!c.connecting) open++;
      fds.push_back({c.fd, static_cast<short>(c.connecting ? POLLOUT : POLLIN), 0});
      of.push_back(&c);
    }
    open_ = open;
    most_open_ = std::max(most_open_.load(), open);
    if (poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR) break;
    now = now_ms();
    for (size_t i = 0; i < fds.size(); i++) {
      Conn& c = *of[i];
      short r = fds[i].revents;
      if (r == 0) continue;
      bool lost = false;
      if (c.connecting) {
        int err = 0;
        socklen_t len = sizeof(err);
        getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        c.connecting = false;
        lost = err != 0;
      } else {
        // What the host says (a greeting, a refusal) is read and dropped;
        // only its end matters.
        ssize_t n = recv(c.fd, buf, sizeof(buf), 0);
        lost = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
        if (lost) hung_up_++;
      }
      if (lost) {
        close(c.fd);
        c.fd = -1;
        c.retry_at = now + kRetryMs;
      }
    }
  }
  for (Conn& c : conns_) {
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
  }
  open_ = 0;
}

void IdleFlood::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace nvload
