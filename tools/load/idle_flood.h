// A crowd of idle TCP connections from one source address, spread over a
// set of ports in turn: each connects and then sends nothing. A connection
// that the host hangs up connects again a second later, so the crowd keeps
// pressing for as long as it runs. Runs on a thread of its own.
#ifndef NV_TOOLS_LOAD_IDLE_FLOOD_H_
#define NV_TOOLS_LOAD_IDLE_FLOOD_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace nvload {

class IdleFlood {
 public:
  ~IdleFlood() { stop(); }
  // Starts `count` connections from `source` to 127.0.0.1, connection i to
  // ports[i % ports.size()].
  void start(const std::string& source, const std::vector<int>& ports, int count);
  // Closes every connection and joins the thread.
  void stop();

  // Connections open now (connected, not yet hung up).
  int open() const { return open_; }
  // The most that were open at once.
  int most_open() const { return most_open_; }
  // Connections made, and how many of them the host hung up.
  int64_t connects() const { return connects_; }
  int64_t hung_up() const { return hung_up_; }

 private:
  struct Conn {
    int fd = -1;
    int port = 0;
    bool connecting = false;
    int64_t retry_at = 0;
  };
  void run();
  void connect(Conn& c, int64_t now);

  std::string source_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::atomic<int> open_{0}, most_open_{0};
  std::atomic<int64_t> connects_{0}, hung_up_{0};
  std::thread thread_;
};

}  // namespace nvload

#endif  // NV_TOOLS_LOAD_IDLE_FLOOD_H_
