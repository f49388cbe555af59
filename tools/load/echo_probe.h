// The logged-in user whose echo the load run measures: on a thread of its
// own with a blocking socket, it types a letter and deletes it again, one
// key every 10 ms, and times each key from send to its echo ("x" comes
// back as "x", DEL as "\b \b"). The samples go to the phase set last.
#ifndef NV_TOOLS_LOAD_ECHO_PROBE_H_
#define NV_TOOLS_LOAD_ECHO_PROBE_H_

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nvload {

class EchoProbe {
 public:
  ~EchoProbe() { stop(); }
  // Connects from source, logs in, starts typing. False with a reason.
  bool start(int port, const std::string& source, const std::string& name, const std::string& password,
             std::string* error);
  void set_phase(int phase) { phase_ = phase; }
  // Echo times of a phase, in milliseconds.
  std::vector<double> samples(int phase);
  // False once the host hung the probe up.
  bool alive() const { return alive_; }
  void stop();

 private:
  void type();
  bool wait_for(const std::string& text, int timeout_ms, std::string* seen);

  int fd_ = -1;
  bool closed_ = false;  // the host hung up (the probe's thread only)
  std::atomic<int> phase_{-1};
  std::atomic<bool> stop_{false}, alive_{false};
  std::mutex mu_;
  std::map<int, std::vector<double>> samples_;
  std::thread thread_;
};

}  // namespace nvload

#endif  // NV_TOOLS_LOAD_ECHO_PROBE_H_
