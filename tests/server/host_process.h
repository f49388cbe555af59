// Running nvhost and its tools from a test, and talking to nvhost as a
// telnet client. Every wait is bounded: reads poll with a deadline.
#ifndef NV_TESTS_SERVER_HOST_PROCESS_H_
#define NV_TESTS_SERVER_HOST_PROCESS_H_

#include <sys/types.h>

#include <libtelnet.h>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/harness/screen.h"

namespace hosttest {

constexpr int kWaitMs = 15000;

// Runs a program to its end with stdin_text on its standard input. Returns
// its exit code (-1 when it could not run or took too long); its standard
// output and error go to *output.
int run(const std::vector<std::string>& argv, const std::string& stdin_text, std::string* output);

// Calls read_some (which waits at most the milliseconds it is given) until
// *recent holds needle; then moves what came up to the needle's end from
// *recent into *last. False when read_some fails first or kWaitMs pass.
bool wait_for_text(std::string* recent, std::string* last, const std::string& needle,
                   const std::function<bool(int timeout_ms)>& read_some);

// nvhost running in the background, its standard error read by the test.
class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess();
  // Starts nvhost with the arguments and waits for "listening on"; false
  // when it does not come (the log so far is in log()).
  bool start(const std::vector<std::string>& args);
  // The command that start runs in place of the built nvhost (an installed
  // one, or a wrapper and its arguments before it); the arguments follow.
  void set_command(std::vector<std::string> command) { command_ = std::move(command); }
  // Sends a signal and collects the rest of the log; returns the exit
  // code, or -1 when the process did not end in time.
  int stop(int signal);
  // Reads the log until it holds needle (or the time is up).
  bool wait_log(const std::string& needle, int timeout_ms = kWaitMs);
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& log() const { return log_; }

 private:
  bool read_some(int timeout_ms);
  std::vector<std::string> command_;
  pid_t pid_ = -1;
  int err_fd_ = -1;
  int port_ = 0;
  std::string log_;
};

// A telnet client on a TCP connection to 127.0.0.1. It answers the host's
// option negotiation: window size 80x24, the given terminal type.
class TelnetClient {
 public:
  explicit TelnetClient(std::string terminal_type = "ANSI");
  ~TelnetClient();
  bool connect_to(int port);
  // Sends a line with CR LF (or raw bytes).
  void line(const std::string& text);
  void raw(const std::string& bytes);
  // Reads until the data received since the last wait holds needle; false
  // after the deadline or when the host closed the connection first.
  bool wait_for(const std::string& needle);
  // Reads until the host closes the connection.
  bool wait_closed();
  // The data that the last successful wait read, up to the end of the text
  // it found (code page 437 for an ANSI terminal), and everything received
  // so far.
  const std::string& last() const { return last_; }
  const std::string& all() const { return all_; }
  const Screen& screen() const { return screen_; }
  bool closed() const { return closed_; }

 private:
  static void on_event(telnet_t*, telnet_event_t* ev, void* self);
  bool read_some(int timeout_ms);
  std::string ttype_;
  int fd_ = -1;
  telnet_t* telnet_ = nullptr;
  std::string recent_, last_, all_, pending_;
  Screen screen_;
  bool closed_ = false;
};

}  // namespace hosttest

#endif  // NV_TESTS_SERVER_HOST_PROCESS_H_
