// The epoll echo floor.
#include "bench/latency/echo_floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace nvlatency {

// The address is left with port 0, so the system picks a free one and getsockname reads it back.
// The socket listens before the thread starts, so clients may connect as soon as this returns.
int EchoFloor::start() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      listen(listen_fd_, 512) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return -1;
  }
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  // The server thread waits without a timeout; this descriptor is how stop() wakes it.
  wake_fd_ = eventfd(0, EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listen_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
  ev.data.fd = wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
  thread_ = std::thread([this] { run(); });
  return ntohs(a.sin_port);
}

void EchoFloor::run() {
  epoll_event events[256];
  char buf[16384];
  std::string out;
  for (;;) {
    // An interrupted wait returns -1, which skips the loop below and waits again.
    int n = epoll_wait(epoll_fd_, events, 256, -1);
    for (int i = 0; i < n; i++) {
      int fd = events[i].data.fd;
      if (fd == wake_fd_) return;
      if (fd == listen_fd_) {
        int c;
        // Takes every pending connection; the listener is non-blocking, so accept4 fails instead
        // of waiting once none is left.
        while ((c = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
          int one = 1;
          setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
          epoll_event ev{};
          ev.events = EPOLLIN;
          ev.data.fd = c;
          epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, c, &ev);
          (void)::send(c, "Name: ", 6, MSG_NOSIGNAL);
        }
        continue;
      }
      // Input beyond the buffer is not lost: the set is level-triggered and reports the descriptor
      // again.
      ssize_t got = recv(fd, buf, sizeof(buf), 0);
      if (got <= 0) {
        close(fd);  // leaves the epoll set with its last descriptor
        continue;
      }
      out.clear();
      for (ssize_t k = 0; k < got; k++) {
        char ch = buf[k];
        // The reply can be longer than the input: "a" and DEL, two bytes, give "a\b \b", four
        // bytes, sent in one call.
        if (ch == 0x7f || ch == '\b') out += "\b \b";
        else out += ch;
      }
      (void)::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
  }
}

void EchoFloor::stop() {
  // Covers a server that never started and a repeated stop, so the descriptors are not closed
  // twice.
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof(one));
  // Join before closing, because run() uses these descriptors until it returns.
  thread_.join();
  close(listen_fd_);
  close(epoll_fd_);
  close(wake_fd_);
}

}  // namespace nvlatency
