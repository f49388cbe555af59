// nv_import_latency: whether a sysop's background import moves an honest
// caller's echo, against a running nvhost (scripts/import_latency.sh
// starts one, with the import taking a question a second).
//
//   nv_import_latency --telnet PORT --user NAME --password PW --sysop NAME
//                     --sysop-password PW --dir HOSTDIR --pack TITLE
//                     [--keys N] [--gap-us US] [--crowd N] [--rate KEYS/S]
//                     [--interval S]
//
// A crowd of telnet callers (logged in as NAME) types beside the timed
// caller throughout, as in nv_echo_latency. The timed caller types keys at
// the login prompt ("a", then Backspace), each timed from its write to its
// echo, with a pause of US microseconds between keys, so that the keys are
// spread over the seconds in which the import's ticks fall: N keys without
// an import; then, once the sysop has logged in and started the import of
// the pack titled TITLE from the module's menu (1, I, Enter on the pack,
// Y), keys for as long as the import runs (its recovery file
// HOSTDIR/NV_TRQDB.IMP is there, and counts its questions); then N keys
// without it again. The two sides without the import are taken together,
// so that a drift of the machine's load weighs on both alike.
//
// The goal: the honest caller's p99.9 with the import within 1.2x of its
// p99.9 without, measured in the same run; printed with "met" or "MISSED"
// (or "not measured" when the import made fewer than half the steps its
// interval of S seconds, 1 unless given, lets it make in the time of its
// keys); the exit status is 3 when it is missed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/latency/crowd.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 10000;
constexpr double kGoal = 1.2;

struct Args {
  int telnet = 0, keys = 20000, gap_us = 1000, crowd = 248, rate = 20000, interval = 1;
  std::string user, password, sysop, sysop_password, dir, pack;
};

bool parse(int argc, char** argv, Args* a) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--telnet") a->telnet = std::stoi(v);
    else if (k == "--user") a->user = v;
    else if (k == "--password") a->password = v;
    else if (k == "--sysop") a->sysop = v;
    else if (k == "--sysop-password") a->sysop_password = v;
    else if (k == "--dir") a->dir = v;
    else if (k == "--pack") a->pack = v;
    else if (k == "--keys") a->keys = std::stoi(v);
    else if (k == "--gap-us") a->gap_us = std::stoi(v);
    else if (k == "--crowd") a->crowd = std::stoi(v);
    else if (k == "--rate") a->rate = std::stoi(v);
    else if (k == "--interval") a->interval = std::stoi(v);
    else return false;
  }
  return a->telnet > 0 && !a->user.empty() && !a->sysop.empty() && !a->dir.empty() && !a->pack.empty() &&
         a->keys > 0 && a->gap_us >= 0 && a->crowd >= 0 && (a->crowd == 0 || a->rate > 0) && a->interval > 0;
}

// A telnet caller on a blocking socket: what it sends, and what it waits
// for in what came back (the host's option offers pass unanswered).
class Caller {
 public:
  explicit Caller(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
      close(fd_);
      fd_ = -1;
    }
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  ~Caller() {
    if (fd_ >= 0) close(fd_);
  }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  bool say(const std::string& bytes) {
    return fd_ >= 0 &&
           ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until what came since the last wait holds text; false after
  // kWaitMs without it, or when the connection ends.
  bool await(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (seen_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        const std::string last = seen_.substr(seen_.size() > 200 ? seen_.size() - 200 : 0);
        std::fprintf(stderr, "nv_import_latency: no \"%s\" in what came: \"%s\"\n", text.c_str(),
                     last.c_str());
        return false;
      }
      char chunk[8192];
      const ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
      if (n <= 0) return false;
      seen_.append(chunk, static_cast<size_t>(n));
    }
    seen_.erase(0, seen_.find(text) + text.size());
    return true;
  }
  bool log_in(const std::string& name, const std::string& password) {
    return await("Name: ") && say(name + "\r\n") && await("Password: ") && say(password + "\r\n") &&
           await("Your choice: ");
  }

 private:
  int fd_ = -1;
  std::string seen_;
};

// The timed keys at the prompt the caller waits at, in microseconds each,
// up to keys of them, and while going() holds (asked every 100 keys); empty
// when an echo did not come.
template <class Going>
std::vector<double> time_keys(Caller* caller, int keys, int gap_us, Going going) {
  std::vector<double> us;
  for (int i = 0; i < keys && (i % 100 != 0 || going()); ++i) {
    const bool add = i % 2 == 0;
    const auto start = Clock::now();
    if (!caller->say(add ? "a" : "\x7f") || !caller->await(add ? "a" : "\b \b")) return {};
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (gap_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(gap_us));
  }
  return us;
}

bool always() { return true; }

// The questions the import's recovery file counts; -1 when there is none.
long recorded_count(const std::string& dir) {
  std::ifstream in(dir + "/NV_TRQDB.IMP", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 612-byte block follows the "~" line; a count byte 10 took two in
  // text mode (CR LF), so the count is read right behind that line.
  const size_t marker = file.find("~\r\n");
  if (marker == std::string::npos || file.size() < marker + 3 + 4) return -1;
  std::string count = file.substr(marker + 3, 8);
  for (size_t at = 0; (at = count.find("\r\n", at)) != std::string::npos; ++at) count.erase(at, 1);
  uint32_t n = 0;
  std::memcpy(&n, count.data(), sizeof(n));
  return static_cast<long>(n);
}

struct Figures {
  double p50 = 0, p99 = 0, p999 = 0, worst = 0;
};

Figures figures(std::vector<double> us) {
  Figures f;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
  };
  f.p50 = at(0.50);
  f.p99 = at(0.99);
  f.p999 = at(0.999);
  f.worst = us.back();
  return f;
}

void print(const char* name, const Figures& f, size_t keys) {
  std::printf("%-16s %6zu keys  p50 %7.0f us  p99 %7.0f us  p99.9 %7.0f us  worst %8.0f us\n", name, keys,
              f.p50, f.p99, f.p999, f.worst);
}

// Starts the import of the pack titled title as a sysop does.
bool start_import(Caller* sysop, const std::string& title) {
  return sysop->say("1\r\n") && sysop->await("(C I Q F V ? X)") && sysop->say("I\r\n") &&
         sysop->await(title) && sysop->say("\r") && sysop->say("Y");
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, &a)) {
    std::fprintf(stderr,
                 "usage: nv_import_latency --telnet PORT --user NAME --password PW --sysop NAME "
                 "--sysop-password PW --dir HOSTDIR --pack TITLE [--keys N] [--gap-us US] [--crowd N] "
                 "[--rate KEYS/S] [--interval S]\n");
    return 2;
  }
  nvlatency::Crowd crowd;
  std::string error;
  if (a.crowd > 0 && !crowd.start_tcp(a.telnet, a.crowd, a.rate, {a.user, a.password, ""}, &error)) {
    std::fprintf(stderr, "nv_import_latency: the crowd failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("crowd: %d telnet callers typing %d keys/s in all; %d timed keys, %d us apart\n", a.crowd,
              a.rate, a.keys, a.gap_us);
  Caller honest(a.telnet);
  if (!honest.await("Name: ")) {
    std::fprintf(stderr, "nv_import_latency: the timed caller got no login prompt\n");
    return 1;
  }
  std::vector<double> quiet = time_keys(&honest, a.keys, a.gap_us, always);
  if (quiet.empty()) {
    std::fprintf(stderr, "nv_import_latency: an echo did not come (no import)\n");
    return 1;
  }
  Caller sysop(a.telnet);
  if (!sysop.log_in(a.sysop, a.sysop_password) || !start_import(&sysop, a.pack)) {
    std::fprintf(stderr, "nv_import_latency: the sysop could not start the import of \"%s\"\n",
                 a.pack.c_str());
    return 1;
  }
  // The import's first question comes an interval after its start.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (recorded_count(a.dir) < 1 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const long before = recorded_count(a.dir);
  const auto t0 = Clock::now();
  long after = before;
  const std::vector<double> busy = time_keys(&honest, 4 * a.keys, a.gap_us, [&] {
    const long now = recorded_count(a.dir);
    if (now > after) after = now;
    return now >= 0;
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (busy.empty()) {
    std::fprintf(stderr, "nv_import_latency: an echo did not come (import)\n");
    return 1;
  }
  // And without again once the import has ended, so that a machine whose
  // load drifts weighs on both sides alike.
  const auto end_by = Clock::now() + std::chrono::seconds(30);
  while (recorded_count(a.dir) >= 0 && Clock::now() < end_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<double> quiet_after = time_keys(&honest, a.keys, a.gap_us, always);
  if (quiet_after.empty()) {
    std::fprintf(stderr, "nv_import_latency: an echo did not come (after the import)\n");
    return 1;
  }
  print("no import", figures(quiet), quiet.size());
  print("import", figures(busy), busy.size());
  print("no import", figures(quiet_after), quiet_after.size());
  quiet.insert(quiet.end(), quiet_after.begin(), quiet_after.end());
  const Figures without = figures(quiet), with = figures(busy);
  print("no import, both", without, quiet.size());
  std::printf("           %ld questions imported in the %.1f s of the timed keys beside it\n",
              before < 1 || after < before ? 0 : after - before, seconds);
  const double ratio = with.p999 / without.p999;
  // Too few ticks among the keys would measure nothing.
  const bool ticked = before >= 1 && after - before >= static_cast<long>(seconds / a.interval / 2);
  std::printf("\n%-46s %9s %7s %s\n", "background import beside 250 callers", "figure", "goal", "verdict");
  std::printf("%-46s %8.2fx %7s %s\n", "honest caller's p99.9, import / no import", ratio, "<= 1.2x",
              !ticked          ? "not measured (the import made too few steps)"
              : ratio <= kGoal ? "met"
                               : "MISSED");
  // As nv_echo_latency: 3 when the goal is missed, so that make latency fails.
  if (!ticked) return 1;
  return ratio <= kGoal ? 0 : 3;
}
