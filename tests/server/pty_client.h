// A program run on a pseudo-terminal of the test's own (forkpty), as a
// caller runs ssh in a terminal window: the test types into it, reads what
// it shows and changes the window's size. Every wait is bounded.
#ifndef NV_TESTS_SERVER_PTY_CLIENT_H_
#define NV_TESTS_SERVER_PTY_CLIENT_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace hosttest {

class PtyClient {
 public:
  PtyClient() = default;
  ~PtyClient();
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  // Runs argv on a terminal of cols x rows with the environment variables
  // env ("NAME=value") added; TERM is xterm unless env sets it.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int cols = 80,
             int rows = 24);
  void type(const std::string& bytes);
  void line(const std::string& text) { type(text + "\r"); }
  // Reads until what came since the last wait holds needle; false after
  // the deadline or when the program ended first.
  bool wait_for(const std::string& needle);
  // Waits for the program's end; its exit code, or -1 (killed after the
  // deadline).
  int wait_exit();
  // Changes the terminal's size, as resizing the window does (SIGWINCH).
  void resize(int cols, int rows);

  const std::string& last() const { return last_; }
  const std::string& all() const { return all_; }

 private:
  bool read_some(int timeout_ms);
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ended_ = false;
  std::string recent_, last_, all_;
};

}  // namespace hosttest

#endif  // NV_TESTS_SERVER_PTY_CLIENT_H_
