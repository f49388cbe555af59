// The floor that telnet's echo is measured against: a plain epoll echo
// server on one thread, as small as an echo can be. It answers a letter
// with itself and DEL (or Backspace) with "\b \b", as a line editor does,
// and prints a "Name: " on connect so that a client waits for it as it
// waits for a host's prompt.
#ifndef NV_BENCH_LATENCY_ECHO_FLOOR_H_
#define NV_BENCH_LATENCY_ECHO_FLOOR_H_

#include <atomic>
#include <thread>

namespace nvlatency {

class EchoFloor {
 public:
  ~EchoFloor() { stop(); }
  // Listens on 127.0.0.1 on a free port; the port, or -1.
  int start();
  void stop();

 private:
  void run();

  int listen_fd_ = -1, epoll_fd_ = -1, wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace nvlatency

#endif  // NV_BENCH_LATENCY_ECHO_FLOOR_H_
