// File sizes and the bulk tools as children (bench/bench_tools.h).
#include "bench/bench_tools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The floor of an import: the sqlite3 shell's .import of the same CSV
// into the natural table (the rowid is the question's number: .import
// fills every column of a table from the CSV's, and an id INTEGER PRIMARY
// KEY column would only name the rowid), its indexes built after the rows
// inside the same transaction, as SQLite builds an index fastest. The
// settings are nvqdb's: WAL, synchronous FULL, and the bulk tools' page
// cache of 8 MB (tools/verb_import_common.h).
ChildRun sqlite_import(const std::string& csv, const std::string& file, bool answer_index,
                       const std::string& out) {
  std::vector<std::string> args = {"sqlite3",
                                   file,
                                   "PRAGMA journal_mode=WAL",
                                   "PRAGMA synchronous=FULL",
                                   "PRAGMA cache_size=-8192",
                                   "CREATE TABLE questions(category INTEGER NOT NULL, text TEXT NOT NULL, "
                                   "answer TEXT NOT NULL, points INTEGER NOT NULL)",
                                   "BEGIN",
                                   ".import --csv --skip 1 " + csv + " questions",
                                   "CREATE INDEX questions_cat ON questions(category)"};
  if (answer_index) args.push_back("CREATE INDEX questions_answer ON questions(answer COLLATE NOCASE)");
  args.push_back("COMMIT");
  return run_child(args, out);
}

double bytes_per_question(const fs::path& file, uint32_t questions) {
  std::error_code ec;
  auto n = fs::file_size(file, ec);
  return ec ? -1 : static_cast<double>(n) / questions;
}

// nvqdb import of csv into a new file (made first, untimed).
ChildRun import_fresh(const BenchDb& db, const std::string& nvqdb, const std::string& csv,
                      const std::string& file, const std::string& out) {
  return median_of(db.questions, [&] {
    fs::remove(file);
    if (!run_child({nvqdb, "create", file, "--title", "Bench", "--category", "Bench"}, out).ok)
      return ChildRun{};
    return run_child({nvqdb, "import", file, csv}, out);
  });
}

// The import of db (timed as import, into file) against the sqlite3
// shell's .import of the same CSV into the natural table with an index on
// the category and one on the answer (the goal: the keys of a question
// file are its number, its category and number in it, and its answer),
// and with the index on the category alone (for reference); and the bytes
// a question of the two files take. The floors run right after the
// import, each as many times as it (once at a million questions).
bool import_against_sqlite(const BenchDb& db, const std::string& name, const std::string& csv,
                           const std::string& file, const ChildRun& import, const std::string& out) {
  const std::string floor_file = file + ".natural";
  auto floor = [&](bool answer_index) {
    return median_of(db.questions, [&] {
      for (const char* end : {"", "-wal", "-shm"}) fs::remove(floor_file + end);
      return sqlite_import(csv, floor_file, answer_index, out);
    });
  };
  const ChildRun both = floor(true);
  const double floor_bytes = bytes_per_question(floor_file, db.questions);
  const ChildRun category = floor(false);
  for (const char* end : {"", "-wal", "-shm"}) fs::remove(floor_file + end);
  const auto time = [](const ChildRun& r) { return r.ok ? r.seconds * 1e6 : -1; };
  figure("nvqdb import against .import", name, time(import), "us",
         {{"base", time(both)},
          {"goal_ratio", 1.3},
          {"note", "floor: .import, index on category and on answer"}});
  figure("nvqdb import against .import", name, time(import), "us",
         {{"base", time(category)}, {"note", "floor: .import, index on category only"}});
  figure("imported file per question", name, import.ok ? bytes_per_question(file, db.questions) : -1, "B",
         {{"base", floor_bytes},
          {"goal_ratio", 1.1},
          {"note", "floor: .import, index on category and on answer"}});
  return both.ok && category.ok;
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
           {{"base", bytes_per_question(dir / "NATURAL.DB", db.questions)},
            {"goal_ratio", 1.1},
            {"note", "natural: index on (category, number) and on answer"}});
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
    ChildRun import = import_fresh(*db, nvqdb, csv, file, out);
    ok = ok && import.ok;
    nlohmann::json rate_goal = nlohmann::json::object();
    if (db->questions >= 1000000) rate_goal = {{"min", 100000}};
    figure("nvqdb import, questions a second", name, import.ok ? db->questions / import.seconds : -1, "q/s",
           rate_goal);
    figure("nvqdb import, peak memory", name, import.ok ? import.peak_kib : -1, "KiB", kMemory);
    ok = import_against_sqlite(*db, name, csv, file, import, out) && ok;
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
  // Ten million questions (about 1.4 GB of CSV and 4 GB of files at
  // once), when asked for: only the import and its floors.
  const char* large = std::getenv("NV_BENCH_IMPORT_10M");
  if (large && std::string(large) == "1") {
    const BenchDb db{"Q10M", 10000000, 50};
    const fs::path dir = root / db.name;
    fs::create_directories(dir);
    const std::string csv = (dir / "IMPORT.csv").string(), file = (dir / "IMPORT.QDB").string();
    const std::string out = (dir / "tool-output").string();
    ChildRun import;
    if (write_csv(db, csv)) import = import_fresh(db, nvqdb, csv, file, out);
    figure("nvqdb import, questions a second", db.name, import.ok ? db.questions / import.seconds : -1, "q/s",
           {{"min", 100000}});
    figure("nvqdb import, peak memory", db.name, import.ok ? import.peak_kib : -1, "KiB", kMemory);
    ok = import.ok && import_against_sqlite(db, db.name, csv, file, import, out) && ok;
    fs::remove_all(dir);
  }
  return ok ? 0 : 1;
}
