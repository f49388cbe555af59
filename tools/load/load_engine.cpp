// The load run's sessions and their poll loop.
#include "tools/load/load_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace nvload {

namespace {

constexpr size_t kRecentMax = 16 << 10;
constexpr size_t kGarbagePerConnection = 4 << 20;
constexpr size_t kChunk = 16 << 10;
constexpr unsigned char IAC = 255, SB = 250, NOP = 241, WILL = 251, DO = 253;

bool reconnects(Role r) { return r == Role::kGuesser || r == Role::kGarbage; }

}  // namespace

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Session& Engine::add(Role role, std::string source, std::string name, std::string password) {
  auto s = std::make_unique<Session>();
  s->role = role;
  s->source = std::move(source);
  s->name = std::move(name);
  s->password = std::move(password);
  sessions_.push_back(std::move(s));
  return *sessions_.back();
}

int Engine::count(const std::function<bool(const Session&)>& pred) const {
  int n = 0;
  for (const auto& s : sessions_) n += pred(*s) ? 1 : 0;
  return n;
}

void Engine::connect(Session& s, int64_t now) {
  s.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.fd < 0) {
    s.next_at = now + 100;
    return;
  }
  if (s.role == Role::kStaller) {
    // A small window: the host's queue, not the kernel, holds what waits.
    int small = 4096;
    setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  }
  int one = 1;
  setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, s.source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port_));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s.fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
      (::connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0 && errno != EINPROGRESS)) {
    close(s.fd);
    s.fd = -1;
    s.next_at = now + 100;
    return;
  }
  s.connecting = true;
  s.open = true;
  s.step = 0;
  s.sent = 0;
  s.recent.clear();
  s.out.clear();
  s.opened_at = now;
  s.connections++;
}

void Engine::lost(Session& s, int64_t now, bool by_host) {
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
  s.open = false;
  s.connecting = false;
  s.closed_at = now;
  if (by_host) s.hung_up_by_host++;
  if (reconnects(s.role)) s.next_at = now + 100;
  else s.ended = true;
}

bool Engine::take(Session& s, const char* text) {
  size_t at = s.recent.find(text);
  if (at == std::string::npos) return false;
  s.recent.erase(0, at + std::strlen(text));
  return true;
}

void Engine::receive(Session& s, int64_t now) {
  char buf[65536];
  while (s.open) {
    ssize_t n = recv(s.fd, buf, sizeof(buf), 0);
    if (n > 0) {
      s.recent.append(buf, static_cast<size_t>(n));
      if (s.recent.size() > kRecentMax) s.recent.erase(0, s.recent.size() - kRecentMax / 2);
      if (static_cast<size_t>(n) < sizeof(buf)) return;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    lost(s, now, true);
  }
}

void Engine::send_out(Session& s, int64_t now) {
  while (s.open && !s.out.empty()) {
    ssize_t n = send(s.fd, s.out.data(), s.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      s.out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EAGAIN && s.blocked_at < 0 && s.step == 3) s.blocked_at = now;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    lost(s, now, true);
  }
}

void Engine::feed_garbage(Session& s) {
  if (s.out.size() >= kChunk || s.sent >= kGarbagePerConnection) return;
  std::string chunk;
  chunk.reserve(kChunk + 8);
  switch (s.garbage) {
    case Garbage::kRandom:
      while (chunk.size() < kChunk) chunk.push_back(static_cast<char>(rng_() & 0xff));
      break;
    case Garbage::kIacFlood:
      while (chunk.size() < kChunk) {
        unsigned char pick = static_cast<unsigned char>(rng_() % 4);
        chunk.push_back(static_cast<char>(IAC));
        if (pick == 0) chunk.push_back(static_cast<char>(NOP));
        else if (pick == 1) chunk.push_back(static_cast<char>(IAC));
        else {
          chunk.push_back(static_cast<char>(pick == 2 ? WILL : DO));
          chunk.push_back(static_cast<char>(rng_() & 0xff));
        }
      }
      break;
    case Garbage::kLongLines:
      chunk.assign(kChunk, 'A');
      if (s.sent / kChunk % ((1 << 20) / kChunk) == (1 << 20) / kChunk - 1) chunk += "\r\n";  // 1 MB lines
      break;
    case Garbage::kEndlessSub:
      if (s.sent == 0) chunk = {static_cast<char>(IAC), static_cast<char>(SB), 31};
      chunk.append(kChunk, 'x');
      break;
  }
  s.sent += chunk.size();
  s.out += chunk;
}

void Engine::log_in_steps(Session& s, int64_t now) {
  if (s.recent.find("lines are busy") != std::string::npos ||
      s.recent.find("Sorry, your address") != std::string::npos ||
      (s.step != 2 && s.recent.find("Too many failed logins") != std::string::npos)) {
    s.refused = true;
  }
  if (s.step == 0 && take(s, "Name: ")) {
    s.got_channel = true;
    s.out += s.name + "\r\n";
    s.step = 1;
  }
  if (s.step == 1 && take(s, "Password: ")) {
    std::string pw = s.password;
    if (s.role == Role::kGuesser) pw = "guess " + std::to_string(rng_());
    s.out += pw + "\r\n";
    s.step = 2;
  }
  if (s.step == 2) {
    if (take(s, "Your choice: ")) {
      s.logged_in_at = now;
      s.step = 3;
      s.next_at = now;
    } else if (take(s, "Login incorrect")) {
      s.tries.push_back(now);
      s.step = 0;  // "Name: " comes again after the pause, or the hang-up
    }
  }
}

void Engine::after_login(Session& s, int64_t now) {
  switch (s.role) {
    case Role::kTypist:
      if (now >= s.next_at) {
        // A letter, then its deletion: the line never fills up.
        s.out +=
            (s.sent++ % 2 == 0) ? std::string(1, static_cast<char>('a' + rng_() % 26)) : std::string("\x7f");
        s.next_at = now + 50 + static_cast<int64_t>(rng_() % 101);
      }
      break;
    case Role::kStorm:
    case Role::kHonest:
      s.out += "G\r\n";
      s.step = 4;
      break;
    case Role::kStaller:
      if (!s.hold && now >= s.next_at && s.out.size() < 4096) {
        s.out.append(256, '\r');
        s.next_at = now + 20;
      }
      break;
    default: break;
  }
}

void Engine::act(Session& s, int64_t now) {
  if (s.role == Role::kSilent) {
    if (s.recent.find("Name: ") != std::string::npos) s.got_channel = true;
    if (s.recent.find("busy") != std::string::npos) s.refused = true;
    return;
  }
  if (s.role == Role::kGarbage) {
    feed_garbage(s);
    return;
  }
  if (s.step < 3) log_in_steps(s, now);
  if (s.step == 3) after_login(s, now);
}

void Engine::run(int64_t ms, const std::function<bool()>& done) {
  int64_t end = now_ms() + ms;
  std::vector<pollfd> fds;
  std::vector<Session*> of;
  while (now_ms() < end && !(done && done())) {
    int64_t now = now_ms();
    fds.clear();
    of.clear();
    for (auto& p : sessions_) {
      Session& s = *p;
      if (!s.open && !s.ended && now >= s.next_at) connect(s, now);
      if (!s.open) continue;
      short events = 0;
      if (s.connecting || !s.out.empty()) events |= POLLOUT;
      if (s.role != Role::kStaller || s.step < 3) events |= POLLIN;
      fds.push_back({s.fd, events, 0});
      of.push_back(&s);
    }
    if (poll(fds.data(), fds.size(), 2) < 0 && errno != EINTR) return;
    now = now_ms();
    for (size_t i = 0; i < fds.size(); i++) {
      Session& s = *of[i];
      short r = fds[i].revents;
      if (s.connecting && (r & (POLLOUT | POLLERR | POLLHUP))) {
        int err = 0;
        socklen_t len = sizeof(err);
        getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        s.connecting = false;
        if (err != 0) {
          lost(s, now, false);
          continue;
        }
      }
      if (r & POLLIN) receive(s, now);
      if (s.open && (r & (POLLERR | POLLHUP)) && !(r & POLLIN)) lost(s, now, true);
      if (s.open && !s.connecting) act(s, now);
      if (s.open && !s.connecting) send_out(s, now);
    }
  }
}

void Engine::close_all() {
  for (auto& s : sessions_) {
    if (s->fd >= 0) close(s->fd);
    s->fd = -1;
  }
  sessions_.clear();
}

}  // namespace nvload
