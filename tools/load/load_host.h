// The nvhost under load: started by the load driver on 127.0.0.1 with a
// port of its own, its log kept in a file, its resident memory sampled,
// and stopped by its process id.
#ifndef NV_TOOLS_LOAD_LOAD_HOST_H_
#define NV_TOOLS_LOAD_LOAD_HOST_H_

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace nvload {

class LoadHost {
 public:
  ~LoadHost();
  // Starts nvhost with args (the driver adds --listen 127.0.0.1:0) and
  // waits up to 20 s for its "listening on" line. The log goes to log_path.
  bool start(const std::string& nvhost, const std::vector<std::string>& args, const std::string& log_path,
             std::string* error);
  // SIGTERM, then SIGKILL when it has not ended within 10 s. The exit code,
  // or -1 after a kill.
  int stop();

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  bool alive();
  // Resident memory now, in bytes (0 when unknown).
  int64_t rss() const { return status_bytes("VmRSS"); }
  // The largest resident size sampled since the last call (every 20 ms).
  int64_t take_peak_rss();
  // How often the log holds text so far.
  int count_in_log(const std::string& text) const;
  // Lines in the log so far.
  int log_lines() const { return count_in_log("\n"); }
  // The port of the log's "WAY listening on 127.0.0.1:PORT" line (WAY:
  // "SSH", "web", "RLogin"), waiting up to 10 s for it; 0 when none came.
  int port_of(const std::string& way) const;
  // A size field of /proc/PID/status ("VmHWM", "VmRSS") in bytes; 0 when
  // unknown.
  int64_t status_bytes(const std::string& field) const;
  // Sets the kernel's peak (VmHWM) back to the resident size now; false
  // when /proc does not allow it.
  bool reset_hwm() const;

 private:
  void read_log();
  void sample();

  pid_t pid_ = -1;
  int log_fd_ = -1;
  int err_fd_ = -1;
  int port_ = 0;
  bool exited_ = false;
  int exit_code_ = -1;
  std::string log_path_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> peak_{0};
  std::thread log_thread_, rss_thread_;
};

}  // namespace nvload

#endif  // NV_TOOLS_LOAD_LOAD_HOST_H_
