// Keystroke-to-echo times of one logged-in user.
#include "tools/load/echo_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace nvload {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGiveUpMs = 5000;  // a key whose echo takes longer counts as this

}  // namespace

bool EchoProbe::wait_for(const std::string& text, int timeout_ms, std::string* seen) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (seen->find(text) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof(buf), 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    seen->append(buf, static_cast<size_t>(n));
  }
  seen->erase(0, seen->find(text) + text.size());
  return true;
}

bool EchoProbe::start(int port, const std::string& source, const std::string& name,
                      const std::string& password, std::string* error) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
      connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    *error = "the echo user cannot connect";
    return false;
  }
  std::string seen;
  auto say = [this](const std::string& line) {
    return send(fd_, line.data(), line.size(), MSG_NOSIGNAL) > 0;
  };
  if (!wait_for("Name: ", 10000, &seen) || !say(name + "\r\n") || !wait_for("Password: ", 10000, &seen) ||
      !say(password + "\r\n") || !wait_for("Your choice: ", 10000, &seen)) {
    *error = "the echo user cannot log in: " + seen;
    return false;
  }
  alive_ = true;
  thread_ = std::thread([this] { type(); });
  return true;
}

void EchoProbe::type() {
  std::string seen;
  bool letter = true;
  auto next = Clock::now();
  while (!stop_) {
    std::this_thread::sleep_until(next);
    next += std::chrono::milliseconds(10);
    const std::string key = letter ? "x" : "\x7f";
    const std::string echo = letter ? "x" : "\b \b";
    letter = !letter;
    int phase = phase_;
    auto sent = Clock::now();
    if (send(fd_, key.data(), key.size(), MSG_NOSIGNAL) <= 0) break;
    bool ok = wait_for(echo, kGiveUpMs, &seen);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    if (!ok) ms = kGiveUpMs;
    if (phase >= 0) {
      std::lock_guard<std::mutex> lock(mu_);
      samples_[phase].push_back(ms);
    }
    if (closed_) break;
    if (Clock::now() > next) next = Clock::now();
  }
  alive_ = false;
}

std::vector<double> EchoProbe::samples(int phase) {
  std::lock_guard<std::mutex> lock(mu_);
  return samples_[phase];
}

void EchoProbe::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace nvload
