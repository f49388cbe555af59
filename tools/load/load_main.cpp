// nvload: a bounded load on a fresh nvhost on 127.0.0.1, phase by phase,
// with the echo time of a logged-in user, the host's memory and whether an
// honest caller still gets in, each beside its goal.
//
//   nvload --nvhost BIN --dir HOSTDIR --password PW [--login-timeout S]
//          [--flood-seconds S] [--seed N]
//
// HOSTDIR holds the accounts Player, Sysop and Honest, all with password
// PW (scripts/load.sh prepares it). Every connection goes to 127.0.0.1; the
// sessions come from loopback source addresses 127.x.y.z, so that the
// cap per address and the penalties see a crowd of callers. The host also
// listens for SSH, the web terminal and RLogin, each on a free port, for the
// phases that press on every way in: 5,000 idle connections from one
// address spread over the four ports, 16 SSH clients that run key exchange
// after key exchange, and 100 MiB sent on an SSH channel before its shell.
// Exit code 0 when every goal is met, 1 when one is missed or the host
// failed. Needs a RLIMIT_NOFILE hard limit above 5,000 (it raises its soft
// limit to it) and, for the host's peak memory per phase, a /proc that
// lets it reset VmHWM (root, or the host's own user).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/load/echo_probe.h"
#include "tools/load/idle_flood.h"
#include "tools/load/load_engine.h"
#include "tools/load/load_host.h"
#include "tools/load/ssh_attack.h"

namespace {

using namespace nvload;

struct Options {
  std::string nvhost, dir, password;
  int login_timeout_s = 10;
  int flood_seconds = 120;
  uint32_t seed = 14;
};

struct Phase {
  std::string name;
  std::vector<double> echo;
  int64_t rss = 0;
  int honest = -1;  // 1 got in after the phase, 0 not, -1 not tried
  std::string note;
};

struct Goal {
  std::string what;
  std::string figure;
  bool met;
};

std::string addr(int a, int i) {
  return "127." + std::to_string(a) + "." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

double pct(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t k = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(k, 1, v.size()) - 1];
}

std::string mb(int64_t bytes) {
  char b[32];
  std::snprintf(b, sizeof(b), "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return b;
}

std::string ms_text(double ms) {
  char b[32];
  std::snprintf(b, sizeof(b), "%.2f ms", ms);
  return b;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "?";
}

class Run {
 public:
  Run(const Options& o, LoadHost* host, EchoProbe* probe) : o_(o), host_(host), probe_(probe) {
    ssh_port_ = host->port_of("SSH");
    web_port_ = host->port_of("web");
    rlogin_port_ = host->port_of("RLogin");
  }

  // False when the host did not say where it listens for SSH, the web or
  // RLogin.
  bool every_way() const { return ssh_port_ > 0 && web_port_ > 0 && rlogin_port_ > 0; }

  // One honest caller from a fresh address: logged in within 10 s?
  bool honest_gets_in(int wait_ms = 10000) {
    Engine e(host_->port(), o_.seed + honest_count_);
    Session& s = e.add(Role::kHonest, addr(200, honest_count_++), "Honest", o_.password);
    e.run(wait_ms, [&] { return s.logged_in_at >= 0 || s.ended; });
    return s.logged_in_at >= 0;
  }

  // Waits (up to 10 s) until the host has hung up n more connections.
  void wait_hung_up(int before, int n) {
    int64_t end = now_ms() + 10000;
    while (host_->count_in_log("hung up") < before + n && now_ms() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  Phase& begin(const std::string& name) {
    phases_.push_back({name, {}, 0, -1, ""});
    host_->take_peak_rss();
    probe_->set_phase(static_cast<int>(phases_.size()) - 1);
    return phases_.back();
  }
  void end(bool check_honest = true) {
    Phase& p = phases_.back();
    probe_->set_phase(-1);
    p.echo = probe_->samples(static_cast<int>(phases_.size()) - 1);
    p.rss = host_->take_peak_rss();
    if (check_honest) p.honest = honest_gets_in() ? 1 : 0;
  }

  void idle() {
    begin("the echo user alone");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    end();
  }

  void typing() {
    Engine e(host_->port(), o_.seed);
    for (int i = 0; i < 249; i++) e.add(Role::kTypist, addr(1, i), "Player", o_.password);
    Phase& login = begin("249 typists log in");
    e.run(30000, [&] { return e.count([](const Session& s) { return s.logged_in_at >= 0; }) == 249; });
    login.note = std::to_string(e.count([](const Session& s) { return s.logged_in_at >= 0; })) + " in";
    end(false);
    Phase& p = begin("250 sessions typing (10 s)");
    e.run(10000);
    end(false);
    rss_active_ = p.rss;
    int hung = host_->count_in_log("hung up");
    e.close_all();
    wait_hung_up(hung, 249);
    p.honest = honest_gets_in() ? 1 : 0;
  }

  void storm() {
    Engine e(host_->port(), o_.seed + 1);
    int launched = 0;
    auto launch = [&] {
      e.add(Role::kStorm, addr(2, launched), "Player", o_.password);
      launched++;
    };
    for (int i = 0; i < 249; i++) launch();
    int hung = host_->count_in_log("hung up");
    Phase& p = begin("storm of 250 logins");
    int64_t t0 = now_ms();
    e.run(60000, [&] {
      int ended = e.count([](const Session& s) { return s.ended; });
      while (launched < 250 && ended > launched - 249) launch();
      return ended == 250;
    });
    int64_t took = now_ms() - t0;
    int in = e.count([](const Session& s) { return s.logged_in_at >= 0; });
    int refused = e.count([](const Session& s) { return s.refused; });
    p.note = std::to_string(in) + " of 250 logged in within " + std::to_string(took) + " ms, " +
             std::to_string(refused) + " refused";
    storm_phase_ = static_cast<int>(phases_.size()) - 1;
    storm_in_ = in;
    e.close_all();
    wait_hung_up(hung, 0);
    end();
  }

  void flood() {
    Engine e(host_->port(), o_.seed + 2);
    std::vector<Session*> attacker;
    for (int i = 0; i < 6; i++) attacker.push_back(&e.add(Role::kGuesser, "127.66.0.1", "Sysop"));
    // Fifty more addresses guess at once, at a name of their own.
    for (int i = 0; i < 50; i++) e.add(Role::kGuesser, addr(67, i), "Admin");
    Phase& p = begin("wrong-password floods (" + std::to_string(o_.flood_seconds) + " s)");
    int64_t t0 = now_ms();
    e.run(o_.flood_seconds * 1000LL);
    for (Session* s : attacker) {
      for (int64_t t : s->tries) {
        if (t - t0 < 60000) first_minute_++;
        else if (t - t0 < 120000) second_minute_++;
      }
    }
    int all = 0, refused = 0;
    for (auto& s : e.sessions()) {
      all += static_cast<int>(s->tries.size());
      refused += s->connections;
    }
    p.note = "one address: " + std::to_string(first_minute_) + " tries in minute 1, " +
             std::to_string(second_minute_) + " in minute 2; all 51 addresses: " + std::to_string(all) +
             " tries in " + std::to_string(refused) + " connections";
    e.close_all();
    end();
  }

  void garbage() {
    Engine e(host_->port(), o_.seed + 3);
    for (int i = 0; i < 40; i++) {
      Session& s = e.add(Role::kGarbage, addr(70, i));
      s.garbage = static_cast<Garbage>(i % 4);
    }
    Phase& p = begin("garbage input (10 s)");
    e.run(10000);
    int64_t bytes = 0;
    int hung = 0;
    for (auto& s : e.sessions()) hung += s->hung_up_by_host;
    for (auto& s : e.sessions()) bytes += static_cast<int64_t>(s->sent);
    (void)bytes;
    p.note = std::to_string(hung) + " garbage connections hung up by the host";
    e.close_all();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the host sees them gone
    end();
  }

  // An honest caller over SSH from a fresh address: logged in within 10 s?
  bool honest_ssh_gets_in() {
    return ssh_gets_in(ssh_port_, addr(201, honest_count_++), "Honest", o_.password, 10000);
  }

  // The log's growth from `before` once the host has had a moment to say
  // what it counted.
  int log_growth(int before) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return host_->log_lines() - before;
  }

  void idle_crowd() {
    const int kCrowd = 5000;
    int lines_before = host_->log_lines();
    IdleFlood flood;
    flood.start("127.77.0.1", {host_->port(), ssh_port_, web_port_, rlogin_port_}, kCrowd);
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the crowd in place
    Phase& p = begin("5,000 idle connections, one address");
    bool telnet_in = honest_gets_in();
    bool ssh_in = honest_ssh_gets_in();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    int most = flood.most_open();
    int64_t connects = flood.connects(), hung = flood.hung_up();
    idle_connects_ = connects;
    end(false);
    flood.stop();
    idle_lines_ = log_growth(lines_before);
    idle_ssh_in_ = ssh_in;
    p.honest = telnet_in ? 1 : 0;
    idle_phase_ = static_cast<int>(phases_.size()) - 1;
    p.note = "to telnet, SSH, web and RLogin in turn: " + std::to_string(connects) + " connects, " +
             std::to_string(hung) + " hung up by the host, at most " + std::to_string(most) +
             " open at once; the log grew by " + std::to_string(idle_lines_) +
             " lines; an honest caller over SSH " + (ssh_in ? "got in" : "was KEPT OUT");
  }

  void kex_crowd() {
    KexFlood flood;
    flood.start(ssh_port_, "127.88.0.", 16);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Phase& p = begin("16 SSH clients in key exchange (10 s)");
    int64_t before = flood.exchanges();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    int64_t done = flood.exchanges() - before;
    kex_done_ = done;
    end(false);
    flood.stop();
    kex_phase_ = static_cast<int>(phases_.size()) - 1;
    p.honest = honest_gets_in() ? 1 : 0;
    p.note = std::to_string(done) + " key exchanges completed in the 10 s (" +
             std::to_string(flood.failures()) + " connections failed before theirs), none authenticated";
  }

  void pre_shell() {
    const int64_t kBytes = 100LL << 20;
    Phase& p = begin("100 MiB on an SSH channel before the shell");
    bool reset = host_->reset_hwm();
    int64_t hwm_before = host_->status_bytes("VmHWM");
    FloodResult r = pre_shell_flood(ssh_port_, "127.89.0.1", "Player", o_.password, kBytes, 30000);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    hwm_after_ = host_->status_bytes("VmHWM");
    end();
    pre_shell_phase_ = static_cast<int>(phases_.size()) - 1;
    pre_shell_ok_ = r.logged_in && r.sent > 0;
    char mib[32];
    std::snprintf(mib, sizeof(mib), "%.1f MiB", static_cast<double>(r.sent) / (1 << 20));
    p.note = !r.logged_in
                 ? "the flooder could not open its channel: " + r.error
                 : std::string("the host's window took ") + mib + " of 100 MiB in " + std::to_string(r.ms) +
                       " ms, then " +
                       (r.host_ended       ? "the host closed the channel"
                        : r.sent >= kBytes ? "the flood ended"
                                           : "took no more") +
                       "; VmHWM " + mb(hwm_before) + (reset ? " (reset)" : " (not reset: lifetime peak)") +
                       " before, " + mb(hwm_after_) + " after";
  }

  void silent() {
    Engine e(host_->port(), o_.seed + 4);
    for (int i = 0; i < 250; i++) e.add(Role::kSilent, addr(80, i));
    Phase& p = begin("250 silent connections");
    int64_t t0 = now_ms();
    e.run(10000, [&] { return e.count([](const Session& s) { return s.got_channel || s.refused; }) == 250; });
    int lines = e.count([](const Session& s) { return s.got_channel; });
    // An honest caller tries every half second until it gets in.
    int64_t limit = t0 + o_.login_timeout_s * 1000LL + 15000;
    int64_t in_at = -1;
    bool busy_before = false;
    while (now_ms() < limit) {
      if (honest_gets_in(2000)) {
        in_at = now_ms() - t0;
        break;
      }
      busy_before = true;
      e.run(500);
    }
    silent_in_ms_ = in_at;
    p.note = std::to_string(lines) + " silent connections got a line; the honest caller was " +
             (busy_before ? "kept out at first and " : "") +
             (in_at >= 0 ? "got in after " + std::to_string(in_at) + " ms" : "never got in");
    e.close_all();
    end(false);
    p.honest = in_at >= 0 ? 1 : 0;
  }

  void stalled() {
    Engine e(host_->port(), o_.seed + 5);
    for (int i = 0; i < 249; i++) e.add(Role::kStaller, addr(90, i), "Player", o_.password);
    Phase& p = begin("249 sessions that never read");
    int cut_before = host_->count_in_log("the terminal reads nothing");
    for (auto& s : e.sessions()) s->hold = true;
    e.run(30000,
          [&] { return e.count([](const Session& s) { return s.logged_in_at >= 0 || s.ended; }) == 249; });
    for (auto& s : e.sessions()) s->hold = false;
    // Each types Enter after Enter (a menu each) and reads nothing, until
    // the host stops reading it, or hangs it up.
    int held_before = host_->count_in_log("the terminal reads slowly");
    auto held = [&] { return host_->count_in_log("the terminal reads slowly") - held_before; };
    int64_t t0 = now_ms();
    int64_t next_look = 0;
    e.run(120000, [&] {
      if (now_ms() < next_look) return false;
      next_look = now_ms() + 250;
      return held() + e.count([](const Session& s) { return s.ended; }) >= 249;
    });
    int64_t took = now_ms() - t0;
    e.run(2000);  // the memory as they stand
    int in = e.count([](const Session& s) { return s.logged_in_at >= 0; });
    int cut = host_->count_in_log("the terminal reads nothing") - cut_before;
    stalled_held_ = held();
    p.note = std::to_string(in) + " logged in; after " + std::to_string(took) +
             " ms the host read no more from " + std::to_string(stalled_held_) + " and had hung up " +
             std::to_string(cut) + " for not reading";
    stalled_cut_ = cut;
    e.close_all();
    end();
    rss_stalled_ = p.rss;
  }

  int report() {
    std::printf("\n%-36s %9s %9s %9s %7s %10s %s\n", "phase", "echo p50", "p99", "max", "keys", "host RSS",
                "honest caller");
    for (const Phase& p : phases_) {
      std::printf("%-36s %9s %9s %9s %7zu %10s %s\n", p.name.c_str(), ms_text(pct(p.echo, 0.5)).c_str(),
                  ms_text(pct(p.echo, 0.99)).c_str(), ms_text(pct(p.echo, 1.0)).c_str(), p.echo.size(),
                  mb(p.rss).c_str(),
                  p.honest < 0 ? "-"
                  : p.honest   ? "got in"
                               : "KEPT OUT");
      if (!p.note.empty()) std::printf("    %s\n", p.note.c_str());
    }
    std::vector<Goal> goals;
    const Phase& st = phases_[static_cast<size_t>(storm_phase_)];
    double p99 = pct(st.echo, 0.99), worst = pct(st.echo, 1.0);
    goals.push_back({"storm of 250 logins: echo p99 under 10 ms", ms_text(p99), p99 < 10});
    goals.push_back({"storm of 250 logins: echo max under 50 ms", ms_text(worst), worst < 50});
    goals.push_back({"storm of 250 logins: all 250 logged in", std::to_string(storm_in_), storm_in_ == 250});
    int64_t allowed = o_.login_timeout_s * 1000LL + 3000;
    goals.push_back({"250 silent connections: honest caller in once the " +
                         std::to_string(o_.login_timeout_s) +
                         " s login timeout has passed (within 3 s after)",
                     silent_in_ms_ < 0 ? "never" : "after " + std::to_string(silent_in_ms_) + " ms",
                     silent_in_ms_ >= 0 && silent_in_ms_ <= allowed});
    goals.push_back({"one address guessing: at most 10 tries in its first minute",
                     std::to_string(first_minute_), first_minute_ <= 10});
    if (o_.flood_seconds >= 120) {
      goals.push_back({"one address guessing: fewer tries in its second minute",
                       std::to_string(second_minute_), second_minute_ < first_minute_});
    }
    {
      const Phase& id = phases_[static_cast<size_t>(idle_phase_)];
      double q = pct(id.echo, 0.99);
      // A crowd that never connected, or key exchanges that never ran,
      // would leave the echo untouched: such a phase meets nothing.
      goals.push_back({"5,000 idle connections from one address: echo p99 under 10 ms", ms_text(q),
                       idle_connects_ >= 5000 && q < 10});
      goals.push_back({"5,000 idle connections from one address: honest caller logs in (telnet and SSH)",
                       std::string(id.honest == 1 ? "telnet in" : "telnet OUT") + ", " +
                           (idle_ssh_in_ ? "SSH in" : "SSH OUT"),
                       id.honest == 1 && idle_ssh_in_});
      goals.push_back({"5,000 idle connections from one address: log grows by at most 100 lines",
                       std::to_string(idle_lines_) + " lines", idle_lines_ <= 100});
      const Phase& kx = phases_[static_cast<size_t>(kex_phase_)];
      q = pct(kx.echo, 0.99);
      goals.push_back(
          {"16 SSH clients in key exchange: echo p99 under 10 ms", ms_text(q), kex_done_ > 0 && q < 10});
      const Phase& ps = phases_[static_cast<size_t>(pre_shell_phase_)];
      q = pct(ps.echo, 0.99);
      goals.push_back(
          {"100 MiB pre-shell SSH flood: echo p99 under 10 ms", ms_text(q), pre_shell_ok_ && q < 10});
      int64_t peak = std::max(ps.rss, hwm_after_);
      goals.push_back({"100 MiB pre-shell SSH flood: host RSS under 64 MB (sampled peak, VmHWM)", mb(peak),
                       pre_shell_ok_ && peak < (64LL << 20)});
    }
    goals.push_back(
        {"host RSS with 250 active sessions under 64 MB", mb(rss_active_), rss_active_ < (64LL << 20)});
    goals.push_back(
        {"host RSS with 249 stalled sessions under 1.5 GB", mb(rss_stalled_), rss_stalled_ < (1536LL << 20)});
    goals.push_back({"every stalled session held (not read from) or hung up by the host",
                     std::to_string(stalled_held_ + stalled_cut_) + " of 249",
                     stalled_held_ + stalled_cut_ == 249});
    int honest_in = 0, honest_tried = 0;
    for (const Phase& p : phases_) {
      if (p.honest >= 0) honest_tried++;
      if (p.honest == 1) honest_in++;
    }
    goals.push_back({"honest caller got in after every phase",
                     std::to_string(honest_in) + " of " + std::to_string(honest_tried),
                     honest_in == honest_tried});
    bool all = true;
    std::printf("\n%-84s %-12s %s\n", "goal", "figure", "");
    for (const Goal& g : goals) {
      std::printf("%-84s %-12s %s\n", g.what.c_str(), g.figure.c_str(), g.met ? "met" : "MISSED");
      all = all && g.met;
    }
    return all ? 0 : 1;
  }

 private:
  const Options& o_;
  LoadHost* host_;
  EchoProbe* probe_;
  std::vector<Phase> phases_;
  int honest_count_ = 0;
  int storm_phase_ = 0, storm_in_ = 0;
  int first_minute_ = 0, second_minute_ = 0;
  int64_t silent_in_ms_ = -1;
  int64_t rss_active_ = 0, rss_stalled_ = 0;
  int stalled_cut_ = 0, stalled_held_ = 0;
  int ssh_port_ = 0, web_port_ = 0, rlogin_port_ = 0;
  int idle_phase_ = 0, kex_phase_ = 0, pre_shell_phase_ = 0;
  int idle_lines_ = 0;
  int64_t idle_connects_ = 0, kex_done_ = 0;
  bool idle_ssh_in_ = false, pre_shell_ok_ = false;
  int64_t hwm_after_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"nvload: a bounded load on a fresh nvhost on 127.0.0.1"};
  app.add_option("--nvhost", o.nvhost, "the nvhost program")->required();
  app.add_option("--dir", o.dir, "the prepared host directory")->required();
  app.add_option("--password", o.password, "the password of Player, Sysop and Honest")->required();
  app.add_option("--login-timeout", o.login_timeout_s, "the host's login timeout for the run, seconds")
      ->check(CLI::Range(1, 60));
  app.add_option("--flood-seconds", o.flood_seconds, "how long the wrong-password floods last")
      ->check(CLI::Range(10, 600));
  app.add_option("--seed", o.seed, "seed of the random input");
  CLI11_PARSE(app, argc, argv);

  std::printf("nvload: %u CPUs (nproc), %s\n", std::thread::hardware_concurrency(), cpu_model().c_str());
  // The idle crowd holds thousands of sockets at once.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  ssh_start();
  LoadHost host;
  std::string error;
  std::string log_path = o.dir + "/load-host.log";
  if (!host.start(
          o.nvhost,
          {"--dir", o.dir, "--max-channels", "250", "--login-timeout", std::to_string(o.login_timeout_s),
           "--ssh-listen", "127.0.0.1:0", "--web-listen", "127.0.0.1:0", "--rlogin-listen", "127.0.0.1:0"},
          log_path, &error)) {
    std::fprintf(stderr, "nvload: %s\n", error.c_str());
    return 1;
  }
  std::printf("nvload: nvhost (pid %d) on 127.0.0.1:%d, log in %s\n", static_cast<int>(host.pid()),
              host.port(), log_path.c_str());
  EchoProbe probe;
  if (!probe.start(host.port(), "127.250.0.1", "Player", o.password, &error)) {
    std::fprintf(stderr, "nvload: %s\n", error.c_str());
    return 1;
  }
  Run run(o, &host, &probe);
  if (!run.every_way()) {
    std::fprintf(stderr, "nvload: nvhost did not listen for SSH, the web and RLogin\n");
    return 1;
  }
  auto step = [&](const char* what, void (Run::*phase)()) {
    std::printf("nvload: %s\n", what);
    std::fflush(stdout);
    (run.*phase)();
  };
  step("the echo user alone", &Run::idle);
  step("250 sessions typing", &Run::typing);
  step("a storm of 250 logins", &Run::storm);
  step("wrong-password floods", &Run::flood);
  step("garbage input", &Run::garbage);
  step("5,000 idle connections from one address", &Run::idle_crowd);
  step("16 SSH clients in key exchange", &Run::kex_crowd);
  step("a pre-shell SSH flood", &Run::pre_shell);
  step("250 silent connections", &Run::silent);
  step("sessions that never read", &Run::stalled);
  bool probe_alive = probe.alive();
  probe.stop();
  bool host_alive = host.alive();
  int code = host.stop();
  int rc = run.report();
  std::printf("\nthe echo user stayed logged in: %s\n", probe_alive ? "yes" : "NO");
  std::printf("nvhost %s; its exit code after SIGTERM: %d\n", host_alive ? "ran to the end" : "DIED", code);
  return rc == 0 && probe_alive && host_alive && code == 0 ? 0 : 1;
}
