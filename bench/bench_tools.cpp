// File sizes and the bulk tools as children (bench/bench_tools.h).
#include "bench/bench_tools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/bench_data.h"

namespace fs = std::filesystem;

namespace {

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  long peak_kib = 0;
};

// Runs argv with its standard output into out (stderr kept), waits for it
// and takes its time and peak resident memory.
ChildRun run_child(const std::vector<std::string>& argv, const std::string& out) {
  ChildRun r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(127);
    dup2(fd, 1);
    ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_kib = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!r.ok) std::fprintf(stderr, "nv_bench files: %s failed (status %d)\n", argv[0].c_str(), status);
  return r;
}

// Runs of a fraction of a second move with every hiccup of the machine:
// those are made several times and give their median time (and the
// highest peak); one run of a large file is steady enough.
ChildRun median_of(uint32_t questions, const std::function<ChildRun()>& run) {
  const int n = questions < 100000 ? 5 : 1;
  std::vector<double> seconds;
  ChildRun r;
  r.ok = true;
  for (int i = 0; i < n && r.ok; ++i) {
    const ChildRun one = run();
    r.ok = one.ok;
    seconds.push_back(one.seconds);
    r.peak_kib = std::max(r.peak_kib, one.peak_kib);
  }
  std::sort(seconds.begin(), seconds.end());
  r.seconds = seconds[seconds.size() / 2];
  return r;
}

void figure(const std::string& op, const std::string& db, double value, const char* unit,
            nlohmann::json goal) {
  nlohmann::json line = {{"op", op}, {"db", db}, {"value", value}, {"unit", unit}};
  line.update(goal);
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

// A CSV source of the database's questions, as the generator made them.
bool write_csv(const BenchDb& db, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "category,question,answer,points\r\n";
  for (uint32_t q = 1; q <= db.questions; ++q)
    out << (q - 1) % static_cast<uint32_t>(db.categories) << ",\"" << bench_text(q) << "\","
        << bench_answer(q) << "," << (q % 10 + 1) << "\r\n";
  return static_cast<bool>(out);
}

double bytes_per_question(const fs::path& file, uint32_t questions) {
  std::error_code ec;
  auto n = fs::file_size(file, ec);
  return ec ? -1 : static_cast<double>(n) / questions;
}

}  // namespace

int files_probe(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: nv_bench files ROOT NVQDB\n");
    return 2;
  }
  const fs::path root = argv[2];
  const std::string nvqdb = argv[3];
  const nlohmann::json kMemory = {{"max", 64 * 1024}};
  bool ok = true;
  for (const BenchDb& db : bench_dbs()) {
    const fs::path dir = root / db.name;
    figure("file size per question", db.name, bytes_per_question(dir / "NV_TRQDB.DAT", db.questions), "B",
           {{"base", bytes_per_question(dir / "NATURAL.DB", db.questions)}, {"goal_ratio", 1.3}});
  }
  for (const char* name : {"Q10K", "Q1M"}) {
    const BenchDb* db = find_bench_db(name);
    if (!db) continue;
    const fs::path dir = root / name;
    const std::string csv = (dir / "IMPORT.csv").string(), file = (dir / "IMPORT.QDB").string();
    const std::string out = (dir / "tool-output").string();
    if (!write_csv(*db, csv)) {
      ok = false;
      continue;
    }
    // Each import into a new file.
    ChildRun import = median_of(db->questions, [&] {
      fs::remove(file);
      if (!run_child({nvqdb, "create", file, "--title", "Bench", "--category", "Bench"}, out).ok)
        return ChildRun{};
      return run_child({nvqdb, "import", file, csv}, out);
    });
    ok = ok && import.ok;
    nlohmann::json rate_goal = nlohmann::json::object();
    if (db->questions >= 1000000) rate_goal = {{"min", 100000}};
    figure("nvqdb import, questions a second", name, import.ok ? db->questions / import.seconds : -1, "q/s",
           rate_goal);
    figure("nvqdb import, peak memory", name, import.ok ? import.peak_kib : -1, "KiB", kMemory);
    fs::remove(csv);
    fs::remove(file);

    // The same rows through the sqlite3 shell: the floor of a dump.
    const std::string data = (dir / "NV_TRQDB.DAT").string(), natural = (dir / "NATURAL.DB").string();
    auto timed = [&](const std::vector<std::string>& args) {
      return median_of(db->questions, [&] { return run_child(args, out); });
    };
    ChildRun csv_floor = timed(
        {"sqlite3", "-csv", natural, "SELECT catno, text, answer, points FROM questions ORDER BY qnum"});
    ChildRun list_floor =
        timed({"sqlite3", natural,
               "SELECT qnum, catno, catqnum, points, edited, answer, text FROM questions ORDER BY qnum"});
    ChildRun json_floor = timed({"sqlite3", "-json", natural,
                                 "SELECT qnum, catno, catqnum, points, edited, answer, text FROM questions "
                                 "ORDER BY qnum"});
    struct Tool {
      const char* op;
      std::vector<std::string> args;
      const ChildRun& floor;
    } tools[] = {
        {"nvqdb export csv", {nvqdb, "export", "--format", "csv", data}, csv_floor},
        {"nvqdb export json", {nvqdb, "export", "--format", "json", data}, json_floor},
        {"nvqdb list", {nvqdb, "list", data}, list_floor},
    };
    for (const Tool& t : tools) {
      ChildRun r = timed(t.args);
      ok = ok && r.ok && t.floor.ok;
      figure(std::string(t.op) + ", time", name, r.ok ? r.seconds * 1e6 : -1, "us",
             {{"base", t.floor.ok ? t.floor.seconds * 1e6 : -1}, {"goal_ratio", 2.0}});
      figure(std::string(t.op) + ", peak memory", name, r.ok ? r.peak_kib : -1, "KiB", kMemory);
    }
    // The check of the same file against SQLite's own check of it, which
    // reads every page of every table and index once.
    ChildRun integrity = timed({"sqlite3", data, "PRAGMA integrity_check"});
    ChildRun check = timed({nvqdb, "check", data});
    ok = ok && check.ok && integrity.ok;
    figure("nvqdb check, time", name, check.ok ? check.seconds * 1e6 : -1, "us",
           {{"base", integrity.ok ? integrity.seconds * 1e6 : -1}, {"goal_ratio", 3.0}});
    figure("nvqdb check, peak memory", name, check.ok ? check.peak_kib : -1, "KiB", kMemory);
    fs::remove(out);
  }
  return ok ? 0 : 1;
}
