// Starting, watching and stopping the nvhost under load.
#include "tools/load/load_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace nvload {

namespace {

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LoadHost::~LoadHost() {
  if (pid_ > 0) stop();
}

bool LoadHost::start(const std::string& nvhost, const std::vector<std::string>& args,
                     const std::string& log_path, std::string* error) {
  int err[2];
  if (pipe(err) != 0) {
    *error = "no pipe";
    return false;
  }
  std::vector<std::string> argv = {nvhost};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("--listen");
  argv.push_back("127.0.0.1:0");
  pid_ = fork();
  if (pid_ == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err[1], 2);
    close(err[0]);
    std::vector<char*> a;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  close(err[1]);
  if (pid_ < 0) {
    *error = "cannot fork";
    return false;
  }
  err_fd_ = err[0];
  log_path_ = log_path;
  log_fd_ = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The first lines are read here, up to the port.
  std::string seen;
  static const std::regex kListening("listening on 127\\.0\\.0\\.1:([0-9]+)\n");
  int64_t deadline = now_ms() + 20000;
  std::smatch m;
  while (!std::regex_search(seen, m, kListening)) {
    pollfd p{err_fd_, POLLIN, 0};
    int left = static_cast<int>(deadline - now_ms());
    char buf[4096];
    ssize_t n = 0;
    if (left <= 0 || poll(&p, 1, left) <= 0 || (n = read(err_fd_, buf, sizeof(buf))) <= 0) {
      *error = "nvhost did not start listening:\n" + seen;
      return false;
    }
    seen.append(buf, static_cast<size_t>(n));
    if (log_fd_ >= 0 && write(log_fd_, buf, static_cast<size_t>(n)) < 0) {
    }
  }
  port_ = std::stoi(m[1]);
  log_thread_ = std::thread([this] { read_log(); });
  rss_thread_ = std::thread([this] { sample(); });
  return true;
}

void LoadHost::read_log() {
  char buf[65536];
  ssize_t n;
  while ((n = read(err_fd_, buf, sizeof(buf))) > 0) {
    if (log_fd_ >= 0 && write(log_fd_, buf, static_cast<size_t>(n)) < 0) {
    }
  }
}

void LoadHost::sample() {
  while (!stop_) {
    int64_t r = rss();
    int64_t old = peak_.load();
    while (r > old && !peak_.compare_exchange_weak(old, r)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int64_t LoadHost::take_peak_rss() {
  int64_t now = rss();
  return std::max(peak_.exchange(now), now);
}

int64_t LoadHost::status_bytes(const std::string& field) const {
  if (pid_ <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

bool LoadHost::reset_hwm() const {
  std::ofstream out("/proc/" + std::to_string(pid_) + "/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

int LoadHost::port_of(const std::string& way) const {
  const std::regex line(way + " listening on 127\\.0\\.0\\.1:([0-9]+)\n");
  int64_t deadline = now_ms() + 10000;
  while (now_ms() < deadline) {
    std::ifstream in(log_path_);
    std::stringstream s;
    s << in.rdbuf();
    std::string all = s.str();
    std::smatch m;
    if (std::regex_search(all, m, line)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

bool LoadHost::alive() {
  if (pid_ <= 0 || exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  exited_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int LoadHost::count_in_log(const std::string& text) const {
  std::ifstream in(log_path_);
  std::stringstream s;
  s << in.rdbuf();
  std::string all = s.str();
  int n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) n++;
  return n;
}

int LoadHost::stop() {
  if (pid_ <= 0) return -1;
  int status = 0;
  int code = exit_code_;
  if (!exited_) kill(pid_, SIGTERM);
  int64_t deadline = now_ms() + 10000;
  while (!exited_) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (now_ms() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  stop_ = true;
  if (rss_thread_.joinable()) rss_thread_.join();
  if (log_thread_.joinable()) log_thread_.join();
  close(err_fd_);
  if (log_fd_ >= 0) close(log_fd_);
  return code;
}

}  // namespace nvload
