// The typing crowd's loops.
#include "bench/latency/crowd.h"

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace nvlatency {

namespace {

using Clock = std::chrono::steady_clock;
// Sessions are dealt to these threads in turn: with 20 sessions, thread 0 takes 0, 8 and 16, and
// thread 7 takes 7 and 15.
constexpr int kSshThreads = 8;

// When a session's next key is due: every session at the same pace, their
// phases spread evenly over one period.
struct Pace {
  std::chrono::nanoseconds period;
  Clock::time_point next;
  // One session's period is the whole crowd's interval times count: 200 sessions at 20000 keys/s
  // give 10 ms each, and session 50 starts 2.5 ms after t0. keys_per_s must not be zero. next is
  // computed from period, so period has to stay declared before it.
  Pace(int count, int keys_per_s, int i, Clock::time_point t0)
      : period(std::chrono::nanoseconds(1000000000LL * count / keys_per_s)), next(t0 + period * i / count) {}
  // True at most once per period, and it moves next on as it answers, so call it only when a true
  // result will be acted on. With a 10 ms period and a key due at 0, a call at 3 ms sets next to
  // 10 ms; a call at 25 ms sets it to 35 ms.
  bool due(Clock::time_point now) {
    if (now < next) return false;
    next += period;
    if (next < now) next = now + period;  // fell behind: no burst to catch up
    return true;
  }
};

// Even counts type the letter and odd ones delete it, so a session's line never holds more than
// one character.
const char* key_of(long n) { return n % 2 == 0 ? "a" : "\x7f"; }

struct TcpSession {
  int fd = -1;
  int step = 0;  // 0 name, 1 password, 2 menu, 3 typing
  // Login output not yet matched by a prompt; it grows across reads because a prompt may arrive in
  // pieces.
  std::string seen;
  long keys = 0;
};

// Consumes everything up to and including the prompt, so the next one is looked for only in later
// output. Without a match nothing is erased, and the rest can still complete the text.
bool prompt(TcpSession& s, const char* text) {
  size_t at = s.seen.find(text);
  if (at == std::string::npos) return false;
  s.seen.erase(0, at + std::char_traits<char>::length(text));
  return true;
}

// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that would
// end the process. The result is dropped; the poll loop notices a lost connection when it reads.
void say(int fd, const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

}  // namespace

// Connects every session on the calling thread, then hands the sockets to one poll thread that
// does the logins and the typing. The caller only watches typing_ and failed_ until the crowd is
// complete.
bool Crowd::start_tcp(int port, int count, int keys_per_s, const CrowdLogin& login, std::string* error) {
  std::vector<TcpSession> all(static_cast<size_t>(count));
  for (TcpSession& s : all) {
    s.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s.fd < 0 || connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      *error = "crowd: cannot connect";
      // Sessions not reached yet still have fd -1 and are skipped.
      for (TcpSession& t : all)
        if (t.fd >= 0) close(t.fd);
      return false;
    }
    int one = 1;
    setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    s.step = login.user.empty() ? 3 : 0;
  }
  stop_ = false;
  // The sockets move into the thread, which closes them when it ends. login is copied because the
  // thread outlives this call.
  threads_.emplace_back([this, all = std::move(all), count, keys_per_s, login]() mutable {
    auto t0 = Clock::now();
    std::vector<Pace> pace;
    for (int i = 0; i < count; i++) pace.emplace_back(count, keys_per_s, i, t0);
    std::vector<pollfd> fds(all.size());
    int typing = 0;
    // Sessions without a login type from the start and are counted here; the others are added as
    // they reach the menu.
    for (TcpSession& s : all) typing += s.step == 3;
    typing_ = typing;
    char buf[16384];
    while (!stop_) {
      auto now = Clock::now();
      for (size_t i = 0; i < all.size(); i++) {
        TcpSession& s = all[i];
        if (s.step == 3 && pace[i].due(now)) {
          say(s.fd, key_of(s.keys++));
          sent_++;
        }
        fds[i] = {s.fd, POLLIN, 0};
      }
      // The 1 ms timeout bounds how late a due key or a stop is noticed when nothing arrives.
      if (poll(fds.data(), fds.size(), 1) < 0 && errno != EINTR) break;
      for (size_t i = 0; i < all.size(); i++) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        TcpSession& s = all[i];
        ssize_t n = recv(s.fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
          failed_++;
          s.step = 4;  // lost; not typed on again
          continue;
        }
        // Echoes of a typing session are read and dropped here, so seen grows only during login.
        if (n < 0 || s.step == 3) continue;
        s.seen.append(buf, static_cast<size_t>(n));
        // Separate tests instead of an else chain let one read advance a session by more than one
        // step.
        if (s.step == 0 && prompt(s, "Name: ")) say(s.fd, login.user + "\r\n"), s.step = 1;
        if (s.step == 1 && prompt(s, "Password: ")) say(s.fd, login.password + "\r\n"), s.step = 2;
        if (s.step == 2 && prompt(s, "Your choice: ")) s.step = 3, typing_++;
      }
    }
    for (TcpSession& s : all) close(s.fd);
  });
  auto deadline = Clock::now() + std::chrono::seconds(30);
  // The first failure ends the wait early, as the crowd could no longer be complete.
  while (typing_ < count && failed_ == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (typing_ < count) {
    *error = "crowd: " + std::to_string(typing_.load()) + " of " + std::to_string(count) + " logged in";
    stop();
    return false;
  }
  return true;
}

// Each thread opens its own share of sessions one after another, then types on them; no session is
// ever touched by two threads.
bool Crowd::start_ssh(int port, int count, int keys_per_s, const CrowdLogin& login, std::string* error) {
  stop_ = false;
  for (int t = 0; t < kSshThreads; t++) {
    threads_.emplace_back([this, t, port, count, keys_per_s, login] {
      struct S {
        ssh_session session = nullptr;
        ssh_channel channel = nullptr;
        long keys = 0;
      };
      std::vector<S> mine;
      std::vector<int> index;
      ssh_key key = nullptr;
      if (!login.key_file.empty() &&
          ssh_pki_import_privkey_file(login.key_file.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
        failed_++;
        return;
      }
      for (int i = t; i < count; i += kSshThreads) {
        S s;
        s.session = ssh_new();
        bool no = false;
        long timeout = 20;
        int nodelay = 1;
        // Keeps libssh from applying the machine's SSH configuration files, which could change the
        // connection; it has to be set before ssh_connect.
        ssh_options_set(s.session, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(s.session, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(s.session, SSH_OPTIONS_PORT, &port);
        ssh_options_set(s.session, SSH_OPTIONS_USER, login.user.c_str());
        ssh_options_set(s.session, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(s.session, SSH_OPTIONS_NODELAY, &nodelay);
        bool ok = ssh_connect(s.session) == SSH_OK &&
                  (key != nullptr ? ssh_userauth_publickey(s.session, nullptr, key)
                                  : ssh_userauth_password(s.session, nullptr, login.password.c_str())) ==
                      SSH_AUTH_SUCCESS &&
                  (s.channel = ssh_channel_new(s.session)) != nullptr &&
                  ssh_channel_open_session(s.channel) == SSH_OK &&
                  ssh_channel_request_pty_size(s.channel, "xterm", 80, 24) == SSH_OK &&
                  ssh_channel_request_shell(s.channel) == SSH_OK;
        if (!ok) {
          std::lock_guard<std::mutex> lock(mu_);
          if (first_error_.empty()) first_error_ = ssh_get_error(s.session);
          failed_++;
        }
        // A failed session is stored too, so that the cleanup at the end frees it.
        mine.push_back(s);
        index.push_back(i);
        if (!ok) break;
        typing_++;
      }
      if (key != nullptr) ssh_key_free(key);
      // Taken after the logins, so their duration does not count as lateness. index keeps each
      // session's number in the whole crowd, which gives its phase; mine, index and pace run in
      // parallel.
      auto t0 = Clock::now();
      std::vector<Pace> pace;
      for (int i : index) pace.emplace_back(count, keys_per_s, i, t0);
      char buf[16384];
      while (!stop_ && failed_ == 0) {
        auto now = Clock::now();
        for (size_t k = 0; k < mine.size(); k++) {
          S& s = mine[k];
          // Empties the channel before typing, so that unread echoes do not use up its receive
          // window.
          while (ssh_channel_read_nonblocking(s.channel, buf, sizeof(buf), 0) > 0) {
          }
          if (pace[k].due(now) && ssh_channel_write(s.channel, key_of(s.keys++), 1) == 1) sent_++;
        }
        // There is no poll over the sessions here, so this short sleep keeps the loop from
        // spinning.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      for (S& s : mine) {
        if (s.channel != nullptr) ssh_channel_free(s.channel);
        ssh_disconnect(s.session);
        ssh_free(s.session);
      }
    });
  }
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (typing_ < count && failed_ == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (typing_ < count) {
    std::lock_guard<std::mutex> lock(mu_);
    *error = "crowd: " + std::to_string(typing_.load()) + " of " + std::to_string(count) +
             " SSH sessions opened" + (first_error_.empty() ? "" : ": " + first_error_);
    stop_ = true;
    for (std::thread& th : threads_) th.join();
    threads_.clear();
    return false;
  }
  return true;
}

// Returns only when every thread has ended, so sent_ no longer moves. SSH threads look at stop_
// only after their logins. A second call finds no threads and does nothing harmful.
void Crowd::stop() {
  stop_ = true;
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

}  // namespace nvlatency
