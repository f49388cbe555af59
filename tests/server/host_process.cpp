// Starting nvhost and its tools from tests and talking to nvhost over TCP.
#include "tests/server/host_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <regex>

namespace hosttest {

namespace {

using Clock = std::chrono::steady_clock;

// Runs programs as child processes with redirected standard streams and talks telnet to a
// listening host over a real socket. A timeout becomes a steady-clock deadline, and what is left
// of it, held at 0 or above because a negative value would make poll wait without end, goes into
// each poll. End of file on a child's output pipe marks its end, and reap turns the wait status
// into a code. HostProcess gathers the log in log_ through read_some, while TelnetClient feeds
// received bytes to libtelnet, whose events fill the text buffers and queue replies in pending_
// for raw to send.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A negative descriptor leaves that stream shared with the test. execv searches no PATH, so argv
// must start with a path; when it fails the child leaves with 127 through _exit, which skips the
// exit handlers and stdio buffers copied from the test.
pid_t spawn(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (in_fd >= 0) dup2(in_fd, 0);
  if (out_fd >= 0) dup2(out_fd, 1);
  if (err_fd >= 0) dup2(err_fd, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Collects a child whose output pipe has reached its end (so it is ending);
// one that did not get there in time is killed first. Returns the exit code,
// or -1 for a child that had to be killed.
int reap(pid_t pid, bool ended) {
  // waitpid has no time limit, so a child that is still running would block the test.
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !ended) return -1;
  // Death by a signal maps to 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int run(const std::vector<std::string>& argv, const std::string& stdin_text, std::string* output) {
  int in[2], out[2];
  if (pipe(in) != 0) return -1;
  if (pipe(out) != 0) return -1;
  pid_t pid = spawn(argv, in[0], out[1], out[1]);
  close(in[0]);
  // While the test held a write end of its own, the read below would never see end of file.
  close(out[1]);
  if (pid < 0) return -1;
  if (!stdin_text.empty() && write(in[1], stdin_text.data(), stdin_text.size()) < 0) {
  }
  close(in[1]);
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  char buf[4096];
  bool ended = false;
  while (!ended) {
    pollfd p{out[0], POLLIN, 0};
    // Running out of time leaves ended false, which makes reap kill the child and return -1.
    if (poll(&p, 1, ms_left(deadline)) <= 0) break;
    ssize_t n = read(out[0], buf, sizeof(buf));
    if (n <= 0) ended = true;
    else output->append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  return reap(pid, ended);
}

// stop resets pid_ to -1, so a host already collected is not signalled again.
HostProcess::~HostProcess() {
  if (pid_ > 0) stop(SIGKILL);
}

// False stands for a timeout as well as for the end of the log. Only at the end, or on a read
// error, does err_fd_ become -1, and stop relies on that to tell them apart.
bool HostProcess::read_some(int timeout_ms) {
  if (err_fd_ < 0) return false;
  pollfd p{err_fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  ssize_t n = read(err_fd_, buf, sizeof(buf));
  if (n <= 0) {
    close(err_fd_);
    err_fd_ = -1;
    return false;
  }
  log_.append(buf, static_cast<size_t>(n));
  return true;
}

// The search covers the whole log since the start, so a needle logged earlier succeeds at once.
bool HostProcess::wait_log(const std::string& needle, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (log_.find(needle) == std::string::npos) {
    if (!read_some(ms_left(deadline))) return log_.find(needle) != std::string::npos;
  }
  return true;
}

// A false return after the fork leaves pid_ set, so stop or the destructor still collects the
// child.
bool HostProcess::start(const std::vector<std::string>& args) {
  int err[2];
  if (pipe(err) != 0) return false;
  std::vector<std::string> argv = command_;
  if (argv.empty()) argv.push_back(NV_BUILD_DIR "/bin/nvhost");
  argv.insert(argv.end(), args.begin(), args.end());
  int null_in = open("/dev/null", O_RDONLY);
  pid_ = spawn(argv, null_in, -1, err[1]);
  close(null_in);
  close(err[1]);
  err_fd_ = err[0];
  if (pid_ < 0 || !wait_log("listening on ")) return false;
  std::smatch m;
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  static const std::regex kListening("listening on (?:127\\.0\\.0\\.1|\\[::1\\]):([0-9]+)\n");
  // The text found so far may end in the middle of the address. The pattern demands the newline
  // after the port, so a read that stops at "23" of "2323" is not taken for port 23.
  while (!std::regex_search(log_, m, kListening)) {
    if (!read_some(ms_left(deadline))) return false;
  }
  port_ = std::stoi(m[1]);
  return true;
}

int HostProcess::stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  // Draining also keeps the host from blocking on a full pipe while it shuts down.
  while (err_fd_ >= 0 && read_some(ms_left(deadline))) {
  }
  bool ended = err_fd_ < 0;  // read_some closes it at the end of the log
  if (err_fd_ >= 0) {
    close(err_fd_);
    err_fd_ = -1;
  }
  int code = reap(pid_, ended);
  pid_ = -1;
  return code;
}

namespace {

// Each row gives the option, whether this client offers it, and whether it lets the host enable
// it. Echo is left to the host; window size and terminal type go only from client to host. The row
// with -1 ends the table.
const telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};

}  // namespace

// libtelnet keeps this pointer and returns it to on_event as self, so the client must stay at one
// address.
TelnetClient::TelnetClient(std::string terminal_type) : ttype_(std::move(terminal_type)) {
  telnet_ = telnet_init(kClientOptions, &TelnetClient::on_event, 0, this);
}

TelnetClient::~TelnetClient() {
  if (telnet_ != nullptr) telnet_free(telnet_);
  if (fd_ >= 0) close(fd_);
}

bool TelnetClient::connect_to(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
}

void TelnetClient::on_event(telnet_t* t, telnet_event_t* ev, void* self) {
  auto* c = static_cast<TelnetClient*>(self);
  switch (ev->type) {
    case TELNET_EV_DATA:
      c->recent_.append(ev->data.buffer, ev->data.size);
      c->all_.append(ev->data.buffer, ev->data.size);
      c->screen_.feed(std::string_view(ev->data.buffer, ev->data.size));
      break;
    // Nothing is sent from inside the callback; whoever called into libtelnet must call raw
    // afterwards.
    case TELNET_EV_SEND: c->pending_.append(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_DO:
      if (ev->neg.telopt == TELNET_TELOPT_NAWS) {
        // Width and height are two bytes each, high byte first: 0, 80 is 80 columns.
        const char size[4] = {0, 80, 0, 24};
        telnet_begin_sb(t, TELNET_TELOPT_NAWS);
        telnet_send(t, size, 4);
        telnet_finish_sb(t);
      }
      break;
    case TELNET_EV_TTYPE:
      if (ev->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(t, c->ttype_.c_str());
      break;
    default: break;
  }
}

// The bytes bypass libtelnet, so a 255 among them is not doubled. An empty string just flushes
// what on_event queued.
void TelnetClient::raw(const std::string& bytes) {
  pending_ += bytes;
  while (!pending_.empty() && fd_ >= 0) {
    // MSG_NOSIGNAL turns a connection closed by the host into an error instead of a SIGPIPE that
    // would end the test.
    ssize_t n = send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    pending_.erase(0, static_cast<size_t>(n));
  }
}

void TelnetClient::line(const std::string& text) {
  telnet_send(telnet_, text.data(), text.size());
  telnet_send(telnet_, "\r\n", 2);
  raw("");
}

bool TelnetClient::read_some(int timeout_ms) {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[8192];
  ssize_t n = recv(fd_, buf, sizeof(buf), 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  // A read may hold nothing but negotiation, so true does not mean that recent_ has grown.
  telnet_recv(telnet_, buf, static_cast<size_t>(n));
  raw("");  // the answers to the negotiation
  return true;
}

bool wait_for_text(std::string* recent, std::string* last, const std::string& needle,
                   const std::function<bool(int timeout_ms)>& read_some) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  size_t at;
  while ((at = recent->find(needle)) == std::string::npos) {
    if (!read_some(ms_left(deadline))) return false;
  }
  *last = recent->substr(0, at + needle.size());
  // Later text stays for the next wait: with "Name: Pass: " and the needle "Name: ", "Pass: "
  // remains.
  recent->erase(0, at + needle.size());
  return true;
}

bool TelnetClient::wait_for(const std::string& needle) {
  return wait_for_text(&recent_, &last_, needle, [this](int ms) { return read_some(ms); });
}

// read_some also returns false on a quiet poll, so the loop goes by closed_ and the deadline.
bool TelnetClient::wait_closed() {
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!closed_ && ms_left(deadline) > 0) read_some(ms_left(deadline));
  return closed_;
}

}  // namespace hosttest
