// nv_crash: the crash trials of make crash. Each operation that writes the
// question files (nvqdb add, import, pack, backup and import-main, the last
// also with the sysop changing the categories before the rerun; nvhost
// during a background import and during a save of the question editor) is
// killed
// with SIGKILL, CRASH_TRIALS times: every other trial at a random moment,
// the others right after a flush to disk (after a commit), through the
// crash library. Then what was killed is started again and the work is let
// finish, and every file is checked: nvqdb check (the header, dense
// numbering, keys), each question exactly once, the categories consistent.
// nvhost listens on 127.0.0.1 on a port of its own and is driven over
// telnet. Prints a table of trials, damaged files, lost, duplicated and
// dropped jobs.
//
// Then, with --powercuts N, each operation is recorded once through the
// power-cut recorder and N power cuts are replayed from its trace
// (tests/crash/powercut.h), each state checked the same way.
//
//   nv_crash [--trials N] [--powercuts N] [--seed S] [--only OPERATION] [--verbose 1]
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/crash/crash_check.h"
#include "tests/crash/powercut_check.h"
#include "tests/server/host_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kBin = NV_BUILD_DIR "/bin/";
const std::string kNvqdb = kBin + "nvqdb";
const std::string kShim = NV_BUILD_DIR "/lib/libnv_crashpoint.so";
const std::string kRecorder = NV_BUILD_DIR "/lib/libnv_powercut.so";
const std::string kPassword = "crash trial 1";
constexpr int kPackQuestions = 4;  // one a second in the background import

std::mt19937 rng;

int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long flushes(const fs::path& count_file) {
  std::ifstream in(count_file);
  long n = 0;
  in >> n;
  return n;
}

// The crash library's environment: kill after flush `at` (0: never),
// counting into count_file.
std::vector<std::string> crash_env(long at, const fs::path& count_file) {
  return {"LD_PRELOAD=" + kShim, "NV_CRASH_AFTER_SYNC=" + std::to_string(at),
          "NV_CRASH_COUNT=" + count_file.string()};
}

// A CSV of n questions in the given categories, numbered from first.
std::string questions_csv(int first, int n, const std::vector<std::string>& categories) {
  std::string csv = "category,question,answer,points\n";
  for (int i = first; i < first + n; ++i)
    csv += categories[static_cast<size_t>(i) % categories.size()] + ",Question number " + std::to_string(i) +
           " of the crash trials?,Answer " + std::to_string(i) + "," + std::to_string(1 + i % 9) + "\n";
  return csv;
}

struct Row {
  std::string operation;
  int trials = 0, damaged = 0, lost = 0, duplicated = 0, dropped = 0;
  std::string first_fault;
};

bool verbose = false;

void record(Row* row, const crash::Findings& f) {
  if (verbose && (f.damaged || f.lost || f.duplicated))
    std::printf("  %s: trial %d: %s lost %d duplicated %d\n", row->operation.c_str(), row->trials,
                f.why.c_str(), f.lost, f.duplicated);
  row->damaged += f.damaged ? 1 : 0;
  row->lost += f.lost;
  row->duplicated += f.duplicated;
  if (row->first_fault.empty() && f.damaged) row->first_fault = f.why;
}

// ---- nvqdb ----------------------------------------------------------------

struct ToolOperation {
  const char* name;
  std::function<void(const fs::path& dir)> setup;
  std::function<std::vector<std::string>(const fs::path& dir)> command;
  std::string file;        // the question file, in the trial's directory
  std::string categories;  // its category list ("" for a plain question file)
  // What happens between the kill and the rerun (may be empty).
  std::function<void(const fs::path& dir)> between = nullptr;
};

// The sysop starts the host after a killed import-main and, in the
// category editor, adds the category SYSOPS (the lowest free number) and
// deletes BETA when no question carries it (the editor refuses otherwise).
void sysop_changes_categories(const fs::path& dir) {
  const fs::path list = dir / "NV_TRCAT.DB";
  std::string bytes = read_file(list);
  const size_t at = bytes.find("\n~\n");
  if (at == std::string::npos) return;
  std::string listed;
  crash::run({kNvqdb, "list", (dir / "NV_TRQDB.DAT").string()}, &listed);
  std::set<int> used;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) used.insert(std::atoi(line.c_str() + tab + 1));
  }
  for (size_t i = 0; at + 3 + 48 * (i + 1) <= bytes.size(); ++i) {
    int32_t catno;
    std::memcpy(&catno, bytes.data() + at + 3 + 48 * i + 40, 4);
    if (std::string(bytes.c_str() + at + 3 + 48 * i) == "BETA" && !used.count(catno)) {
      bytes.erase(at + 3 + 48 * i, 48);
      break;
    }
  }
  // The list keeps its entries in the order of their numbers.
  int32_t free_number = 0;
  size_t place = at + 3;
  for (size_t p = at + 3; p + 48 <= bytes.size(); p += 48) {
    int32_t catno;
    std::memcpy(&catno, bytes.data() + p + 40, 4);
    if (catno != free_number) break;
    ++free_number;
    place = p + 48;
  }
  char entry[48] = "SYSOPS";
  std::memcpy(entry + 24, "NORMAL", 6);
  std::memcpy(entry + 40, &free_number, 4);
  bytes.insert(place, entry, sizeof entry);
  write_file(list, bytes);
}

// Runs a command killed at a random moment within `within` (or after flush
// `flush` when it is not 0). Returns when it has ended.
void run_killed(const std::vector<std::string>& argv, long flush, std::chrono::microseconds within,
                const fs::path& count_file) {
  if (flush > 0) {
    crash::run(argv, nullptr, crash_env(flush, count_file));
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(args[0], args.data());
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::microseconds(uniform(0, static_cast<int>(within.count()))));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

Row tool_trials(const ToolOperation& op, const fs::path& root, int trials) {
  Row row;
  row.operation = std::string("nvqdb ") + op.name;
  const std::vector<std::string> known = {"GENERAL", "SYSOPS"};
  auto state = [&](const fs::path& dir, crash::Findings* f) {
    if (!fs::exists(dir / op.file)) return crash::Census();
    return crash::census(kNvqdb, (dir / op.file).string(),
                         op.categories.empty() ? "" : (dir / op.categories).string(), known, f);
  };
  // A clean run: what the work leaves, how long it takes, how many flushes.
  const fs::path clean = root / (std::string(op.name) + "-clean");
  fs::create_directories(clean);
  op.setup(clean);
  const auto t0 = Clock::now();
  if (crash::run(op.command(clean), nullptr, crash_env(0, root / "count")) != 0) {
    row.first_fault = "the clean run failed";
    return row;
  }
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
  const long total = flushes(root / "count");
  crash::Findings ignored;
  const crash::Census after = state(clean, &ignored);
  fs::remove_all(clean);

  for (int t = 0; t < trials; ++t) {
    const fs::path dir = root / (std::string(op.name) + "-" + std::to_string(t));
    fs::create_directories(dir);
    op.setup(dir);
    const long flush = t % 2 == 1 && total > 0 ? uniform(1, static_cast<int>(total)) : 0;
    run_killed(op.command(dir), flush, took, root / "count");
    crash::Findings f;
    const crash::Census left = state(dir, &f);
    if (op.between) op.between(dir);
    // What was killed runs again unless its work is done.
    if (left != after || f.damaged || fs::exists(dir / "NV_TRCAT.JNL")) {
      crash::Findings again;
      if (crash::run(op.command(dir), nullptr) != 0) ++row.dropped;
      f = crash::Findings();
    }
    const crash::Census final_state = state(dir, &f);
    crash::compare(after, final_state, &f);
    record(&row, f);
    ++row.trials;
    fs::remove_all(dir);
  }
  return row;
}

// ---- power cuts -----------------------------------------------------------

// One clean run recorded, then `trials` power cuts replayed from its trace
// at random places from the first change to the end, each checked
// (tests/crash/powercut_check.h).
Row powercut_trials(const ToolOperation& op, const fs::path& root, int trials) {
  Row row;
  row.operation = std::string("nvqdb ") + op.name;
  const powercut::Work work{kNvqdb, kRecorder, [&](const std::string& d) { return op.command(d); }, op.file,
                            op.categories};
  const fs::path clean = root / (std::string(op.name) + "-recorded");
  fs::create_directories(clean);
  op.setup(clean);
  powercut::Recorded recorded;
  if (!powercut::record(work, clean.string(), (root / "trace").string(), &recorded, &row.first_fault))
    return row;
  fs::remove_all(clean);
  const std::vector<powercut::Record>& records = recorded.records;
  for (int t = 0; t < trials; ++t) {
    const size_t cut = static_cast<size_t>(
        uniform(static_cast<int>(powercut::start_of(records)), static_cast<int>(records.size())));
    const fs::path dir = root / (std::string(op.name) + "-cut");
    const powercut::Outcome o = powercut::cut_and_check(work, recorded, cut, &rng, dir.string());
    if (verbose && (o.findings.damaged || o.findings.lost || o.findings.duplicated || o.dropped))
      std::printf("  %s: power cut before record %zu of %zu%s\n", row.operation.c_str(), cut, records.size(),
                  o.reported ? " (after the tool said it was done)" : "");
    record(&row, o.findings);
    row.dropped += o.dropped ? 1 : 0;
    ++row.trials;
    fs::remove_all(dir);
  }
  return row;
}

// ---- nvhost ---------------------------------------------------------------

// A host directory: the module, a database of questions in GENERAL, a pack
// in the category CRASH, a sysop; the import takes a question a second.
void make_host(const fs::path& dir) {
  std::string mcv = read_file(NV_SOURCE_DIR "/data/NV_TRVNT.MCV");
  mcv = std::regex_replace(mcv, std::regex("(\noption 5 number 1 20 = )[^\n]*"), "$011");
  write_file(dir / "NV_TRVNT.MCV", mcv);
  fs::copy_file(NV_SOURCE_DIR "/data/BBSFSD.MDF", dir / "BBSFSD.MDF");
  // The shipped descriptor (load order, service, menu), on the built library.
  write_file(dir / "NV_TRVNT.MDF",
             std::regex_replace(read_file(NV_SOURCE_DIR "/data/NV_TRVNT.MDF"), std::regex("library = [^\n]*"),
                                "library = " NV_BUILD_DIR "/lib/libnv_trvnt.so"));
  write_file(dir / "base.csv", questions_csv(1, 20, {"GENERAL"}));
  write_file(dir / "pack.csv", questions_csv(1000, kPackQuestions, {"Crash"}));
  crash::run({kNvqdb, "--dir", dir.string(), "import-main", (dir / "base.csv").string()}, nullptr);
  crash::run({kNvqdb, "pack", (dir / "pack.csv").string(), "-o", (dir / "CRASH.QDB").string(), "--category",
              "Crash", "--title", "Crash trials"},
             nullptr);
  fs::remove(dir / "base.csv");
  fs::remove(dir / "pack.csv");
  std::string out;
  hosttest::run({kBin + "nvhost", "--dir", dir.string(), "user", "add", "Sysop", "--sysop"}, kPassword + "\n",
                &out);
}

struct Host {
  hosttest::HostProcess process;
  bool start(const fs::path& dir, const std::vector<std::string>& env) {
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    const bool ok =
        process.start({"--dir", dir.string(), "--listen", "127.0.0.1:0", "--login-delay-ms", "20"}) &&
        process.wait_log("question service active");
    for (const std::string& e : env) unsetenv(e.substr(0, e.find('=')).c_str());
    return ok;
  }
};

bool log_in(hosttest::TelnetClient* c, int port) {
  return c->connect_to(port) && c->wait_for("Name: ") && (c->line("Sysop"), c->wait_for("Password: ")) &&
         (c->line(kPassword), c->wait_for("Your choice: "));
}

bool import_done(const fs::path& dir) {
  return fs::exists(dir / "CRASH.Q$$") && !fs::exists(dir / "NV_TRQDB.IMP");
}

// Waits for a condition, polling, up to seconds.
bool wait_until(const std::function<bool()>& done, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Starts the pack's import through the picker: I, Enter, Y.
bool start_import(Host* host) {
  hosttest::TelnetClient c;
  if (!log_in(&c, host->process.port())) return false;
  c.line("1");
  c.line("I");
  if (!c.wait_for("Crash trials")) return false;
  c.raw("\r");
  c.raw("Y");
  return host->process.wait_log("Question Database Import started.");
}

// Adds one question through the question editor's form and saves it.
bool save_question(Host* host, int n, bool wait_saved, const fs::path& dir) {
  hosttest::TelnetClient c;
  if (!log_in(&c, host->process.port())) return false;
  c.line("1");
  c.line("Q");
  auto failed = [&](const char* waiting) {
    if (verbose)
      std::printf("  question editor: no \"%s\" on the screen:\n%s\n", waiting, c.screen().text().c_str());
    return false;
  };
  if (!c.wait_for("Answer 1")) return failed("Answer 1");
  c.raw("\x01");  // Ctrl-A: the add form
  if (!c.wait_for("Number")) return failed("Number");
  c.raw(
      "\t\x7f"
      "5\t");
  c.raw("Saved question " + std::to_string(n) + " of the crash trials?\t\t\t\t\t");
  c.raw("SAVED " + std::to_string(n));
  c.raw("\x13");  // Ctrl-S
  if (!wait_saved) return true;
  return wait_until(
      [&] {
        std::string out;
        crash::run({kNvqdb, "list", (dir / "NV_TRQDB.DAT").string()}, &out);
        return out.find("SAVED " + std::to_string(n)) != std::string::npos;
      },
      10);
}

crash::Census host_census(const fs::path& dir, crash::Findings* f) {
  return crash::census(kNvqdb, (dir / "NV_TRQDB.DAT").string(), (dir / "NV_TRCAT.DB").string(), {"GENERAL"},
                       f);
}

Row host_import_trials(const fs::path& root, int trials) {
  Row row;
  row.operation = "nvhost background import";
  // The clean run: the flushes from the start of the import to its end.
  const fs::path clean = root / "host-import-clean";
  fs::create_directories(clean);
  make_host(clean);
  Host host;
  if (!host.start(clean, crash_env(0, root / "count")) || !start_import(&host)) {
    row.first_fault = "the clean run failed: " + host.process.log();
    return row;
  }
  const long first = flushes(root / "count");
  wait_until([&] { return import_done(clean); }, kPackQuestions + 10);
  const long last = flushes(root / "count");
  host.process.stop(SIGTERM);
  crash::Findings ignored;
  const crash::Census after = host_census(clean, &ignored);
  fs::remove_all(clean);

  for (int t = 0; t < trials; ++t) {
    const fs::path dir = root / ("host-import-" + std::to_string(t));
    fs::create_directories(dir);
    make_host(dir);
    const long flush = t % 2 == 1 ? uniform(static_cast<int>(first) + 1, static_cast<int>(last)) : 0;
    Host killed;
    if (!killed.start(dir, crash_env(flush, root / "count")) || !start_import(&killed)) {
      // Killed before the import could start: nothing to finish.
      if (flush == 0) row.first_fault = "could not start the import";
    } else if (flush == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, (kPackQuestions + 1) * 1000)));
    } else {
      wait_until([&] { return import_done(dir); }, kPackQuestions + 10);
    }
    killed.process.stop(SIGKILL);
    // Started again, the host finishes the import from its recovery file.
    Host again;
    if (!again.start(dir, {}) || !wait_until([&] { return import_done(dir); }, kPackQuestions + 10))
      ++row.dropped;
    again.process.stop(SIGTERM);
    crash::Findings f;
    crash::compare(after, host_census(dir, &f), &f);
    record(&row, f);
    ++row.trials;
    fs::remove_all(dir);
  }
  return row;
}

Row host_editor_trials(const fs::path& root, int trials) {
  Row row;
  row.operation = "nvhost question editor save";
  const fs::path clean = root / "host-editor-clean";
  fs::create_directories(clean);
  make_host(clean);
  crash::Findings ignored;
  const crash::Census before = host_census(clean, &ignored);
  Host host;
  if (!host.start(clean, crash_env(0, root / "count"))) return row;
  const long first = flushes(root / "count");
  const auto t0 = Clock::now();
  save_question(&host, 0, true, clean);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
  const long last = flushes(root / "count");
  host.process.stop(SIGTERM);
  fs::remove_all(clean);

  for (int t = 0; t < trials; ++t) {
    const fs::path dir = root / ("host-editor-" + std::to_string(t));
    fs::create_directories(dir);
    make_host(dir);
    const long flush =
        t % 2 == 1 && last > first ? uniform(static_cast<int>(first) + 1, static_cast<int>(last)) : 0;
    Host killed;
    if (killed.start(dir, crash_env(flush, root / "count"))) {
      if (flush == 0) {
        std::thread typing([&] { save_question(&killed, t, false, dir); });
        std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, static_cast<int>(took.count()))));
        killed.process.stop(SIGKILL);
        typing.join();
      } else {
        save_question(&killed, t, true, dir);
        killed.process.stop(SIGKILL);
      }
    }
    // The sysop starts the host again and saves the question once more if
    // it did not arrive.
    Host again;
    crash::Findings f;
    crash::Census expected = before;
    expected["GENERAL|SAVED " + std::to_string(t) + "|Saved question " + std::to_string(t) +
             " of the crash trials?"] = 1;
    const crash::Census left = host_census(dir, &f);
    bool finished = again.start(dir, {});
    if (finished && left != expected && !f.damaged) finished = save_question(&again, t, true, dir);
    if (!finished) ++row.dropped;
    again.process.stop(SIGTERM);
    f = crash::Findings();
    crash::compare(expected, host_census(dir, &f), &f);
    record(&row, f);
    ++row.trials;
    fs::remove_all(dir);
  }
  return row;
}

// ---- nvhost under power cuts ------------------------------------------------

// nvhost recorded (tests/crash/powercut_record.cpp) while it does one piece
// of work, marked when the work is seen done, then power cuts of that
// record, each followed by a start of nvhost on what the cut left, which
// finishes what is undone (the import resumes; the sysop saves again what
// was never reported saved). The question file must then hold the work once.
Row host_powercut_trials(const char* name, const std::function<bool(Host*, const fs::path&)>& work,
                         const std::function<bool(Host*, const fs::path&, bool reported)>& finish,
                         const fs::path& root, int trials) {
  Row row;
  row.operation = name;
  const fs::path clean = root / "host-recorded", trace = root / "host-trace";
  fs::create_directories(clean);
  make_host(clean);
  fs::remove(trace);
  {
    Host host;
    if (!host.start(clean, powercut::recording_env(kRecorder, clean.string(), trace.string())) ||
        !work(&host, clean)) {
      row.first_fault = "the recorded run failed: " + host.process.log();
      return row;
    }
    powercut::mark(trace.string());
    host.process.stop(SIGTERM);
  }
  crash::Findings ignored;
  const crash::Census after = host_census(clean, &ignored);
  fs::remove_all(clean);
  std::vector<powercut::Record> records;
  if (!powercut::read_trace(trace.string(), &records)) {
    row.first_fault = "the trace cannot be read";
    return row;
  }
  const size_t end = powercut::end_of(records);
  for (int t = 0; t < trials; ++t) {
    const size_t cut = static_cast<size_t>(
        uniform(static_cast<int>(powercut::start_of(records)), static_cast<int>(records.size())));
    const fs::path dir = root / "host-cut";
    powercut::materialise(dir.string(), records, powercut::crash_state(records, cut, &rng));
    Host again;
    const bool reported = cut > end;
    if (!again.start(dir, {}) || !finish(&again, dir, reported)) ++row.dropped;
    again.process.stop(SIGTERM);
    crash::Findings f;
    crash::compare(after, host_census(dir, &f), &f);
    if (verbose && (f.damaged || f.lost || f.duplicated))
      std::printf("  %s: power cut before record %zu of %zu%s\n", name, cut, records.size(),
                  reported ? " (after the work was seen done)" : "");
    record(&row, f);
    ++row.trials;
    fs::remove_all(dir);
  }
  return row;
}

Row host_import_powercuts(const fs::path& root, int trials) {
  return host_powercut_trials(
      "nvhost background import",
      [](Host* host, const fs::path& dir) {
        return start_import(host) && wait_until([&] { return import_done(dir); }, kPackQuestions + 10);
      },
      [](Host* host, const fs::path& dir, bool) {
        // An import that never began (no recovery file, the pack not yet
        // renamed) is started again by the sysop; one begun resumes.
        if (!fs::exists(dir / "NV_TRQDB.IMP") && !fs::exists(dir / "CRASH.Q$$") && !start_import(host))
          return false;
        return wait_until([&] { return import_done(dir); }, kPackQuestions + 10);
      },
      root, trials);
}

Row host_editor_powercuts(const fs::path& root, int trials) {
  return host_powercut_trials(
      "nvhost question editor save",
      [](Host* host, const fs::path& dir) { return save_question(host, 0, true, dir); },
      [](Host* host, const fs::path& dir, bool reported) {
        std::string out;
        crash::run({kNvqdb, "list", (dir / "NV_TRQDB.DAT").string()}, &out);
        if (reported || out.find("SAVED 0") != std::string::npos) return true;
        return save_question(host, 0, true, dir);
      },
      root, trials);
}

}  // namespace

int main(int argc, char** argv) {
  int trials = 50;
  int powercuts = 0;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--trials") trials = std::atoi(argv[i + 1]);
    else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (a == "--only") only = argv[i + 1];
    else if (a == "--verbose") verbose = std::atoi(argv[i + 1]) != 0;
    else if (a == "--powercuts") powercuts = std::atoi(argv[i + 1]);
  }
  rng.seed(seed);
  setvbuf(stdout, nullptr, _IOLBF, 0);  // nothing buffered is copied into the children
  char tmpl[] = "/tmp/nv_crash_XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const fs::path root = tmpl;
  write_file(root / "source.csv", questions_csv(1, 3000, {"Alpha", "Beta", "Gamma"}));
  const std::string source = (root / "source.csv").string();
  auto plain_file = [](const fs::path& dir) {
    crash::run({kNvqdb, "create", (dir / "Q.QDB").string(), "--title", "Trials"}, nullptr);
    write_file(dir / "base.csv", questions_csv(1, 50, {"1", "2"}));
    crash::run({kNvqdb, "import", (dir / "Q.QDB").string(), (dir / "base.csv").string()}, nullptr);
  };
  const std::vector<ToolOperation> tools = {
      {"add", plain_file,
       [](const fs::path& d) {
         return std::vector<std::string>{kNvqdb,
                                         "add",
                                         (d / "Q.QDB").string(),
                                         "--category-number",
                                         "2",
                                         "--points",
                                         "7",
                                         "--answer",
                                         "Added",
                                         "--text",
                                         "The question that was added?"};
       },
       "Q.QDB", ""},
      {"import", plain_file,
       [source](const fs::path& d) {
         return std::vector<std::string>{kNvqdb, "import", (d / "Q.QDB").string(), source};
       },
       "Q.QDB", ""},
      {"pack", [](const fs::path&) {},
       [source](const fs::path& d) {
         return std::vector<std::string>{kNvqdb,       "pack", source, "-o", (d / "P.QDB").string(),
                                         "--category", "Crash"};
       },
       "P.QDB", ""},
      {"backup", plain_file,
       [](const fs::path& d) {
         return std::vector<std::string>{kNvqdb, "backup", (d / "Q.QDB").string(), (d / "B.QDB").string()};
       },
       "B.QDB", ""},
      {"import-main", [](const fs::path&) {},
       [source](const fs::path& d) {
         return std::vector<std::string>{kNvqdb, "--dir", d.string(), "import-main", source};
       },
       "NV_TRQDB.DAT", "NV_TRCAT.DB"},
      {"import-main-sysop",
       [](const fs::path& d) {
         write_file(d / "board.csv", questions_csv(5000, 5, {"Delta"}));
         crash::run({kNvqdb, "--dir", d.string(), "import-main", (d / "board.csv").string()}, nullptr);
       },
       [source](const fs::path& d) {
         return std::vector<std::string>{kNvqdb, "--dir", d.string(), "import-main", source};
       },
       "NV_TRQDB.DAT", "NV_TRCAT.DB", sysop_changes_categories},
  };
  std::printf("crash trials: %d kills and %d power cuts per operation, seed %u\n", trials, powercuts, seed);
  std::vector<Row> rows;
  if (trials > 0) {
    for (const ToolOperation& op : tools)
      if (only.empty() || only == op.name) rows.push_back(tool_trials(op, root, trials));
    if (only.empty() || only == "host-import") rows.push_back(host_import_trials(root, trials));
    if (only.empty() || only == "host-editor") rows.push_back(host_editor_trials(root, trials));
  }

  auto table = [&](const char* title, const std::vector<Row>& rows, int wanted) {
    std::printf("\n%s\n\n| operation | trials | damaged files | lost | duplicated | dropped jobs |\n", title);
    std::printf("|---|---|---|---|---|---|\n");
    bool ok = true;
    for (const Row& r : rows) {
      std::printf("| %s | %d | %d | %d | %d | %d |\n", r.operation.c_str(), r.trials, r.damaged, r.lost,
                  r.duplicated, r.dropped);
      ok = ok && r.damaged == 0 && r.lost == 0 && r.duplicated == 0 && r.dropped == 0 && r.trials == wanted;
    }
    for (const Row& r : rows)
      if (!r.first_fault.empty())
        std::printf("%s: first fault: %s\n", r.operation.c_str(), r.first_fault.c_str());
    return ok;
  };
  bool clean = rows.empty() || table("kills", rows, trials);
  if (powercuts > 0) {
    std::vector<Row> cuts;
    for (const ToolOperation& op : tools)
      if (only.empty() || only == op.name) cuts.push_back(powercut_trials(op, root, powercuts));
    if (only.empty() || only == "host-import") cuts.push_back(host_import_powercuts(root, powercuts));
    if (only.empty() || only == "host-editor") cuts.push_back(host_editor_powercuts(root, powercuts));
    clean = table("power cuts", cuts, powercuts) && clean;
  }
  fs::remove_all(root);
  return clean ? 0 : 1;
}
