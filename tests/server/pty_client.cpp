// PtyClient: forkpty, a poll loop with a deadline, and TIOCSWINSZ.
#include "tests/server/pty_client.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/server/host_process.h"

namespace hosttest {

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program on a pseudo-terminal and lets the test act as its keyboard and screen. start
// forks the child and keeps the terminal's master side in fd_, which then serves typing, reading
// and resizing. read_some adds output to recent_ and all_ and sets ended_ when the terminal
// closes; wait_for and wait_exit call it repeatedly under a steady-clock deadline.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// wait_exit sets pid_ to -1 once it has collected the child, so a reaped process id is not
// signalled here.
PtyClient::~PtyClient() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

bool PtyClient::start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int cols,
                      int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    setenv("TERM", "xterm", 1);
    // putenv stores the pointer itself, which stays valid because the child's copy of env lives
    // until execvp. Running after setenv lets an entry in env replace TERM.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return true;
}

void PtyClient::type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size() && fd_ >= 0) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

bool PtyClient::read_some(int timeout_ms) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[8192];
  ssize_t n = read(fd_, buf, sizeof(buf));
  if (n <= 0) {  // EIO once the program and its terminal are gone
    ended_ = true;
    return false;
  }
  recent_.append(buf, static_cast<size_t>(n));
  all_.append(buf, static_cast<size_t>(n));
  return true;
}

bool PtyClient::wait_for(const std::string& needle) {
  return wait_for_text(&recent_, &last_, needle, [this](int ms) { return read_some(ms); });
}

int PtyClient::wait_exit() {
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!ended_ && ms_left(deadline) > 0) read_some(ms_left(deadline));
  if (pid_ <= 0) return -1;
  // Without the kill, waitpid would block on a program that outlived the deadline.
  if (!ended_) kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  if (!ended_) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PtyClient::resize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(fd_, TIOCSWINSZ, &ws);
}

}  // namespace hosttest
