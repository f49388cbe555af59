// A host of a test's own for a way in run in the test's process: it
// takes any password, gives each caller a channel in character mode with
// the prompt "ready> ", and records the keys typed. Its calls run on the
// loop's thread; keys() and wait_keys() may be called from any thread.
#ifndef NV_TESTS_SERVER_RECORDING_HOST_H_
#define NV_TESTS_SERVER_RECORDING_HOST_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/connection.h"

namespace hosttest {

class RecordingHost : public nvhost::ConnectionHost {
 public:
  explicit RecordingHost(uv_loop_t* loop);

  // Called on the loop's thread when a key comes, with the connection it
  // came on; may write to the caller.
  std::function<void(nvhost::Connection*, unsigned char)> on_key;

  // Every caller's keys, in the order they came.
  std::string keys();
  // Waits (15 s at most) until keys() is want.
  bool wait_keys(const std::string& want);
  // Closes the host's own handle, on the loop's thread.
  void close();

  uv_loop_t* loop() override { return loop_; }
  bool admit(const std::string&, std::string*, int) override { return true; }
  void release(const std::string&) override {}
  int attach_board(nvhost::Connection*, int, int, const nvhost::BoardCaller&) override { return -1; }
  std::string refuse_board(const std::string&, const std::string&, const std::string& line,
                           const std::string&) override {
    return line;
  }
  const std::string& dir() const override { return dir_; }
  uint64_t check_password(nvhost::LoginAttempt attempt, nvhost::LoginCheck::Done done) override;
  void cancel_check(uint64_t) override {}
  int attach(nvhost::Connection* conn, int, int, const nvhost::Account*) override;
  void lost(int channel) override;
  void output_drained(int) override {}
  void typed_line(int, std::string_view) override {}
  void typed_key(int channel, unsigned char key) override;
  void resized(int, int, int) override {}
  void begin() override {}
  void end() override {}
  int login_delay_ms() const override { return 0; }
  int max_login_tries() const override { return 3; }
  int64_t login_timeout_ms() const override { return 0; }
  std::string board_name() const override { return "Test BBS"; }

 private:
  uv_loop_t* loop_;
  uv_timer_t answer_{};
  std::string dir_;
  nvhost::LoginCheck::Done done_;
  std::string name_;
  std::vector<nvhost::Connection*> conns_;  // by channel; nullptr once lost
  std::mutex mu_;
  std::condition_variable cv_;
  std::string keys_;
};

}  // namespace hosttest

#endif  // NV_TESTS_SERVER_RECORDING_HOST_H_
