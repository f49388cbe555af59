// Printing the table of a benchmark run.
#include "bench/bench_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Turns the JSON output of benchmark runs, plus lines on memory use and file tools, into one
// printed table of figures, ratios and verdicts. print_report first gathers the medians by
// operation, database and side, then has compare make a Row for each pair of figures, and prints
// once the rows are complete. A value of -1 means "no figure" throughout: the formatters show it
// as "-" and compare gives no ratio for it. A missed goal shows in the table but does not change
// the return value.
struct Median {
  double us = -1;     // median time in microseconds; -1: none
  std::string error;  // why there is none
};

// "op/DB/side" -> median.
using Medians = std::map<std::string, Median>;

// Picks the unit by size: 1500 gives "1.500 ms", 2500000 gives "2.500 s".
std::string show_time(double us) {
  char b[32];
  if (us < 0) return "-";
  if (us < 1000) std::snprintf(b, sizeof b, "%.2f us", us);
  else if (us < 1e6) std::snprintf(b, sizeof b, "%.3f ms", us / 1000);
  else std::snprintf(b, sizeof b, "%.3f s", us / 1e6);
  return b;
}

// A figure in a format of one number; "-" when there is none.
std::string show_as(const char* format, double v) {
  char b[32];
  if (v < 0) return "-";
  std::snprintf(b, sizeof b, format, v);
  return b;
}

// These share the signature of show_time, so compare can take one of them as its show argument.
std::string show_kib(double kib) { return show_as("%.0f KiB", kib); }
std::string show_plain(double v) { return show_as("%.0f", v); }
std::string show_bytes(double v) { return show_as("%.1f B", v); }
std::string show_ratio(double v) { return show_as("%.2f", v); }

// The cells as printed. The order of the fields matters, as rows are filled by position.
struct Row {
  std::string op, db, median, baseline, ratio, goal, verdict, durability;
};

// Goal of an operation's ratio to its floor: a read by number within 1.1
// warm and 1.2 cold; every other export and an editor key (a page walk)
// within 1.2, warm and cold; the rebuild of "GENERAL" after a change and
// the walk of the category list within 2.
double read_goal(const std::string& op, bool cold) {
  if (op == "get_question") return cold ? 1.2 : 1.1;
  // Matched as a prefix, so "walk_page" covers both walk_page_key0 and walk_page_key2.
  for (const char* read : {"random_named", "random_general", "walk_page"})
    if (op.rfind(read, 0) == 0) return 1.2;
  if (op == "general_rebuild" || op == "category_walk") return 2;
  // 0 means no goal, which leaves the row marked "reference".
  return 0;
}

Row compare(const std::string& op, const std::string& db, double a, double b, double goal,
            std::string (*show)(double), const std::string& goal_text = "") {
  // A figure without a goal of its own is shown for reference.
  Row r{op, db, show(a), show(b), "-", "reference", "-", ""};
  // A baseline of 0 is refused too, as it would be the divisor.
  if (a >= 0 && b > 0) {
    char t[16];
    std::snprintf(t, sizeof t, "%.2f", a / b);
    r.ratio = t;
  }
  if (goal > 0) {
    char t[32];
    // Two digits would show 1.25 as 1.2, so the callers with that goal pass goal_text.
    std::snprintf(t, sizeof t, "<= %.2g", goal);
    r.goal = goal_text.empty() ? t : goal_text;
    // Judged on the unrounded ratio: 1.104 against a goal of 1.1 is shown as 1.10 and still
    // missed. A goal without a figure counts as missed.
    r.verdict = a >= 0 && b > 0 ? (a / b <= goal ? "met" : "MISSED") : "MISSED (no figure)";
  }
  return r;
}

void print_machine(const json& context) {
  std::string model;
  // Where this file does not exist the loop never runs and the model is printed as unknown.
  std::ifstream cpu("/proc/cpuinfo");
  for (std::string line; std::getline(cpu, line);)
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
#ifdef NDEBUG
  // This tells how the reporting program was built; it is not read from the results.
  const char* build = "release";
#else
  const char* build = "debug";
#endif
  std::printf("Machine: %s, %d CPUs at %d MHz; %s build; run of %s\n",
              model.empty() ? "unknown CPU" : model.c_str(), context.value("num_cpus", 0),
              static_cast<int>(context.value("mhz_per_cpu", 0.0)), build,
              context.value("date", std::string("")).c_str());
}

}  // namespace

// Returns 2 for too few arguments, 1 for a times file that cannot be used, else 0. At least one
// times file is required.
int print_report(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: nv_bench report MEMORY.jsonl FILES.jsonl TIMES.json...\n");
    return 2;
  }
  Medians medians;
  std::vector<std::string> order;  // op/DB in the order run
  json context = json::object();
  std::vector<json> benchmarks;
  for (int i = 4; i < argc; ++i) {
    std::ifstream in(argv[i]);
    // With exceptions off, a missing or broken file gives a discarded value instead of a throw.
    json times = json::parse(in, nullptr, false);
    if (times.is_discarded() || !times.contains("benchmarks")) {
      std::fprintf(stderr, "nv_bench report: %s is no benchmark output\n", argv[i]);
      return 1;
    }
    // With several files, the machine line describes the context of the last one.
    context = times.value("context", json::object());
    for (const json& b : times["benchmarks"]) benchmarks.push_back(b);
  }
  // Each benchmark "op/DB" carries both sides as the counters module_us and
  // baseline_us; they are kept as "op/DB/module" and "op/DB/baseline".
  for (const json& b : benchmarks) {
    // run_name is the same for the repetitions and their aggregates, while name carries a suffix
    // such as "_median", so grouping needs the former.
    std::string key = b.value("run_name", b.value("name", std::string()));
    if (key.find('/') == std::string::npos) continue;
    if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
    for (const char* side : {"module", "baseline"}) {
      // Makes the entry even when no median follows, so an error is kept with a time of -1.
      Median& m = medians[key + "/" + side];
      if (b.value("error_occurred", false)) m.error = b.value("error_message", std::string("error"));
      // Single repetitions and the other aggregates are passed over here.
      if (b.value("aggregate_name", std::string()) == "median")
        m.us = b.value(std::string(side) + "_us", -1.0);
    }
  }
  std::map<std::string, double> memory;  // "DB/side" -> KiB
  std::ifstream mem(argv[2]);
  for (std::string line; std::getline(mem, line);) {
    // Blank or broken lines parse to something that is no object and are skipped.
    json m = json::parse(line, nullptr, false);
    if (m.is_object()) memory[m.value("db", "") + "/" + m.value("side", "")] = m.value("kib", -1.0);
  }

  // The rows by database, then in the order the operations are registered
  // (the runs themselves are interleaved).
  auto rank = [](const std::string& key) {
    // The rank is the database's place times 100 plus the operation's: "walk_page_key0/Q1M" gives
    // 1 * 100 + 8 = 108. An unknown database or operation keeps 9 or 99 and sorts last.
    static const char* const kDbs[] = {"/Q10K", "/Q1M", "/Q1M250"};
    static const char* const kOps[] = {"get_question",
                                       "get_question[cold]",
                                       "get_question[os-cold]",
                                       "random_named",
                                       "random_named[cold]",
                                       "random_general",
                                       "random_general[cold]",
                                       "general_rebuild",
                                       "walk_page_key0",
                                       "walk_page_key0[cold]",
                                       "walk_page_key2",
                                       "walk_page_key2[cold]",
                                       "category_walk",
                                       "add_question[durable]",
                                       "add_question[no-sync]",
                                       "delete_question[durable]",
                                       "delete_question[no-sync]",
                                       "delayed_open"};
    constexpr int kNumOps = sizeof kOps / sizeof kOps[0];
    int db = 9, op = 99;
    for (int i = 0; i < 3; ++i) {
      // Compared at the end of the key with its slash, so "/Q1M" does not match a key ending in
      // "/Q1M250".
      const size_t n = strlen(kDbs[i]);
      if (key.size() > n && key.compare(key.size() - n, n, kDbs[i]) == 0) db = i;
    }
    // The added slash keeps "get_question" from matching "get_question[cold]/Q1M".
    for (int i = 0; i < kNumOps; ++i)
      if (key.rfind(std::string(kOps[i]) + "/", 0) == 0) op = i;
    return db * 100 + op;
  };
  // Stable, so keys of equal rank stay in the order they were run.
  std::stable_sort(order.begin(), order.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });

  auto us = [&](const std::string& name) {
    auto it = medians.find(name);
    return it == medians.end() ? -1.0 : it->second.us;
  };
  std::vector<Row> rows;
  for (const std::string& key : order) {
    size_t slash = key.find('/');
    std::string op = key.substr(0, slash), db = key.substr(slash + 1), durability = "-";
    size_t bracket = op.find('[');
    if (bracket != std::string::npos) {
      // Takes off both brackets: in "get_question[cold]" the bracket is at 12 of 18 characters,
      // which leaves 18 - 12 - 2 = 4, "cold". The closing bracket must therefore end the name.
      const std::string tag = op.substr(bracket + 1, op.size() - bracket - 2);
      durability = tag == "durable"   ? "durable (synchronous FULL, as in service)"
                   : tag == "no-sync" ? "no-sync (synchronous OFF)"
                   : tag == "os-cold" ? "cold: a fresh connection and the file out of the OS cache per round"
                                      : "cold: a fresh connection per round";
      // The cold runs keep a mark in the name, as their rows would otherwise look like the warm
      // ones.
      if (tag == "cold") op = op.substr(0, bracket) + " (cold)";
      else if (tag == "os-cold") op = op.substr(0, bracket) + " (cold OS cache)";
      else op = op.substr(0, bracket);
    }
    // Cuts the mark off again at the space, since read_goal knows the bare names. Both kinds of
    // cold run get the cold goal, as both texts begin with "cold".
    const std::string base_op = op.substr(0, op.find(' '));
    Row r = compare(op, db, us(key + "/module"), us(key + "/baseline"),
                    read_goal(base_op, durability.rfind("cold", 0) == 0), show_time);
    r.durability = durability;
    // An error replaces the verdict; if both sides failed, the baseline's is the one shown.
    for (const char* side : {"/module", "/baseline"})
      if (!medians[key + side].error.empty()) r.verdict = "error: " + medians[key + side].error;
    rows.push_back(r);
  }
  // The module against itself: the rebuild against the draw it precedes,
  // and what must not grow with the number of questions.
  for (const char* db : {"Q10K", "Q1M", "Q1M250"}) {
    std::string d = db;
    if (us("general_rebuild/" + d + "/module") >= 0)
      rows.push_back(compare("GENERAL rebuild against a named draw", d,
                             us("general_rebuild/" + d + "/module"), us("random_named/" + d + "/module"), 0,
                             show_time));
  }
  const char* kFlat = "no growth (<= 1.25)";
  for (const char* op :
       {"get_question", "random_named", "random_general", "walk_page_key0", "walk_page_key2"}) {
    // The floor grows too (a deeper tree, more misses): the ratio to it is
    // what must stay.
    auto ratio = [&](const char* db) {
      // The row then divides one ratio by the other: 1.2 at Q1M over 1.0 at Q10K gives 1.20,
      // within 1.25. Its median and baseline columns hold these two ratios, not times.
      double a = us(std::string(op) + "/" + db + "/module"), b = us(std::string(op) + "/" + db + "/baseline");
      return a >= 0 && b > 0 ? a / b : -1;
    };
    rows.push_back(compare(std::string(op) + " ratio, Q1M against Q10K", "Q1M", ratio("Q1M"), ratio("Q10K"),
                           1.25, show_ratio, kFlat));
  }
  // Both figures are the module's own, so the baseline column here holds the smaller database.
  rows.push_back(compare("delayed open, Q1M against Q10K", "Q1M", us("delayed_open/Q1M/module"),
                         us("delayed_open/Q10K/module"), 1.25, show_time, kFlat));
  // Asks count first, because the index operator alone would add an entry of 0 for a missing key.
  auto kib = [&](const std::string& k) { return memory.count(k) ? memory[k] : -1.0; };
  for (const char* db : {"Q10K", "Q1M", "Q1M250"})
    rows.push_back(compare("resident memory after 100,000 draws", db, kib(std::string(db) + "/module"),
                           kib(std::string(db) + "/baseline"), 0, show_kib));
  rows.push_back(compare("resident memory, Q1M250 against Q10K", "Q1M250", kib("Q1M250/module"),
                         kib("Q10K/module"), 1.25, show_kib, kFlat));

  // File sizes and the bulk tools, from their own lines.
  std::map<std::string, std::pair<double, double>> tool;  // "op/DB" -> value, base
  std::ifstream files(argv[3]);
  for (std::string line; std::getline(files, line);) {
    json f = json::parse(line, nullptr, false);
    if (!f.is_object()) continue;
    // Kept for the growth rows further down. A repeated op and db replaces the earlier figures
    // here, though each line still gets its own row.
    tool[f.value("op", "") + "/" + f.value("db", "")] = {f.value("value", -1.0), f.value("base", -1.0)};
    const std::string unit = f.value("unit", "");
    std::string (*show)(double) = unit == "us"    ? show_time
                                  : unit == "KiB" ? show_kib
                                  : unit == "B"   ? show_bytes
                                                  : show_plain;
    const double value = f.value("value", -1.0);
    Row r;
    // A line with a base is judged by ratio, one without by a fixed bound, if it has any.
    if (f.contains("base")) {
      r = compare(f.value("op", ""), f.value("db", ""), value, f.value("base", -1.0),
                  f.value("goal_ratio", 0.0), show);
    } else {
      r = Row{f.value("op", ""),
              f.value("db", ""),
              show(value) + (unit == "q/s" ? " q/s" : ""),
              "-",
              "-",
              "reference",
              "-",
              ""};
      if (f.contains("min") || f.contains("max")) {
        // min wins when both are given. It includes the bound and max does not: 500 meets a min of
        // 500 but misses a max of 500.
        const bool at_least = f.contains("min");
        const double bound = f.value(at_least ? "min" : "max", 0.0);
        char g[32];
        std::snprintf(g, sizeof g, at_least ? ">= %.0f" : "< %.0f", bound);
        r.goal = g;
        r.verdict = value < 0                                     ? "MISSED (no figure)"
                    : (at_least ? value >= bound : value < bound) ? "met"
                                                                  : "MISSED";
      }
    }
    if (f.contains("note")) r.durability = f.value("note", "");
    rows.push_back(r);
  }

  // The bulk tools must not slow down per question as the file grows: the
  // import's time a question, and the dumps' ratio to the sqlite3 shell.
  auto figure = [&](const std::string& op, const char* db) {
    auto it = tool.find(op + "/" + db);
    return it == tool.end() ? std::make_pair(-1.0, -1.0) : it->second;
  };
  auto per_question = [&](const char* db) {
    const double rate = figure("nvqdb import, questions a second", db).first;
    // Turns a rate into microseconds a question, so that slowing down gives a ratio above 1:
    // 200000 a second is 5 us, 160000 is 6.25 us, a ratio of 1.25.
    return rate > 0 ? 1e6 / rate : -1;
  };
  rows.push_back(compare("import per question, Q1M against Q10K", "Q1M", per_question("Q1M"),
                         per_question("Q10K"), 1.25, show_time, kFlat));
  for (const char* op : {"export csv", "export json", "list"}) {
    auto ratio = [&](const char* db) {
      // The name must match the op of the lines in the files list to the letter, or the row has no
      // figure.
      auto [value, base] = figure("nvqdb " + std::string(op) + ", time", db);
      return value >= 0 && base > 0 ? value / base : -1;
    };
    rows.push_back(compare(std::string(op) + " ratio, Q1M against Q10K", "Q1M", ratio("Q1M"), ratio("Q10K"),
                           1.25, show_ratio, kFlat));
  }

  // Printed after the inputs are read, so a run that fails on a times file leaves standard output
  // empty.
  print_machine(context);
  // The widths are minimums: a longer text is not cut but pushes its line to the right.
  const char* fmt = "%-34s %-7s %12s %12s %6s %-20s %-8s %s\n";
  std::printf(fmt, "operation", "db", "median", "baseline", "ratio", "goal", "verdict", "durability");
  for (const Row& r : rows)
    std::printf(fmt, r.op.c_str(), r.db.c_str(), r.median.c_str(), r.baseline.c_str(), r.ratio.c_str(),
                r.goal.c_str(), r.verdict.c_str(), r.durability.c_str());
  return 0;
}
