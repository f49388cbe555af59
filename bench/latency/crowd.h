// The crowd that types beside the timed keys: sessions that each type a
// letter, then Backspace, again and again, at a steady rate, and read and
// drop what comes back. Two kinds: plain TCP (telnet to nvhost, or the
// epoll echo floor) on one poll thread, and SSH over libssh's client on a
// few threads, each owning its share of the sessions.
//
// A session that is given a name logs in first: over TCP it answers
// "Name: " and "Password: " and starts typing at "Your choice: "; over SSH
// it authenticates (password, or a private key file), asks for a pty and a
// shell, and starts typing at once.
#ifndef NV_BENCH_LATENCY_CROWD_H_
#define NV_BENCH_LATENCY_CROWD_H_

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nvlatency {

struct CrowdLogin {
  std::string user, password;  // empty user: no login, type at once
  std::string key_file;        // SSH: a private key instead of the password
};

class Crowd {
 public:
  ~Crowd() { stop(); }
  // `count` sessions to 127.0.0.1:port, `keys_per_s` keys a second in all.
  // Returns once every session types, or false (with *error) when one could
  // not connect or log in within 30 s.
  bool start_tcp(int port, int count, int keys_per_s, const CrowdLogin& login, std::string* error);
  bool start_ssh(int port, int count, int keys_per_s, const CrowdLogin& login, std::string* error);
  // Keys sent so far, in all.
  long sent() const { return sent_; }
  void stop();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> sent_{0};
  std::atomic<int> typing_{0}, failed_{0};
  std::mutex mu_;  // guards first_error_
  std::string first_error_;
  std::vector<std::thread> threads_;
};

}  // namespace nvlatency

#endif  // NV_BENCH_LATENCY_CROWD_H_
