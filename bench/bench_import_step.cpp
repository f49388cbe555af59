// nv_bench_import_step: what a tick of the background import costs the
// host's one thread, with durable writes, on the disk of the temporary
// directory (TMPDIR).
//
//   nv_bench_import_step [--benchmark_...]
//
// Timed benchmarks, each sampling every iteration on its own:
//   ImportStep   one tick of the background import that a sysop started
//                in the module on the scripted host (the host's clock
//                advanced by hand), with the data files' checkpoints in
//                the background as nvhost has them. What it costs the
//                host's thread: the tick (a question of a pack into the
//                main database with the job's count, committed without a
//                flush) and, once the workers are done, the flush's
//                completion (the recovery file brought up to date). The
//                workers' share (the flush, and a checkpoint now and then)
//                is timed apart, as the work the thread does not wait for.
//   OneCommit    the floor: one question as one transaction into the
//                natural table (id INTEGER PRIMARY KEY, category, answer,
//                points, text, with an index on category), WAL and
//                synchronous=FULL, as the data files are: one flush, what a
//                tick held the thread for while it flushed there.
//   OneUnflushedCommit  the same with synchronous=NORMAL, a commit that
//                waits for no disk, shown beside the thread's share.
// The goals: the thread's share of a tick within 1.5x of the floor's
// median; and at most 1% of the ticks above 1.5x the floor's p99 (the
// checkpoints of the database and the flushes are the workers' now; the
// ticks that write the recovery file whole, when the count's stored bytes
// take other room, come 2 counts in 256). A tick then holds the callers'
// echo no longer than one durable commit would. The table prints both with
// "met" or "MISSED", and the workers' share beside the floor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"
#include "runtime/dfa_control.h"
#include "runtime/nvrt.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSteps = 1000;

std::map<std::string, std::vector<double>> g_samples;

double elapsed_us(Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

std::string text_of(int i) {
  return "Question number " + std::to_string(i) +
         ": which of these answers, if any, is the right one for a question like this?";
}

void BM_ImportStep(benchmark::State& state) {
  // The module, the shipped message file (a step every 5 seconds); the
  // workers' jobs wait until the bench runs them.
  HostOptions options;
  options.hold_background = true;
  ScriptedHost host(options);
  nvrt::dfa_set_background_checkpoints(true);
  if (!host.start()) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  // The database and the pack are in place before the delayed open.
  create_question_file("NV_TRQDB.DAT", "", "", "", "", "", "");
  create_question_file("BENCH.QDB", "Bench", "BENCH", "", "", "", "");
  {
    NV_CrQDB pack("BENCH.QDB");
    pack.begin();
    for (int i = 1; i <= kSteps + 1; ++i)
      pack.add_question(0, text_of(i).c_str(), ("ANSWER " + std::to_string(i)).c_str(), 1 + i % 5);
    pack.commit();
  }
  host.advance(1);
  auto get_question = host.symbol<nv_trvnt_question (*)(int32_t)>("NV_trvnt_get_question");
  // A sysop starts the import from the menu: I, Enter on the pack, Y.
  const int ch = host.connect();
  host.enter(ch, "H");
  host.type(ch, "I");
  host.keys(ch, "\r");
  host.keys(ch, "Y");
  host.run_background();
  std::vector<double>& samples = g_samples["ImportStep"];
  std::vector<double>& workers = g_samples["Workers"];
  samples.clear();
  workers.clear();
  int32_t step = 0;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    host.advance(5);
    const double tick = elapsed_us(t);
    t = Clock::now();
    nvrt::run_background_work();
    workers.push_back(elapsed_us(t));
    t = Clock::now();
    host.run_background();
    samples.push_back(tick + elapsed_us(t));
    ++step;
    if (get_question == nullptr || get_question(step).qnum != step)
      state.SkipWithError("the import made no step");
  }
  host.shutdown();
  nvrt::dfa_set_background_checkpoints(false);
}
BENCHMARK(BM_ImportStep)->Iterations(kSteps);

// One question a transaction into the natural table; synchronous as given.
void one_commit(benchmark::State& state, const char* name, const char* synchronous) {
  HostOptions options;
  options.load_module = false;
  ScriptedHost host(options);  // only for its temporary directory
  const std::string path = host.path("FLOOR.DB");
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("cannot open the floor's file");
    return;
  }
  sqlite3_exec(
      db,
      (std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + synchronous +
       ";"
       "CREATE TABLE q(id INTEGER PRIMARY KEY, category INTEGER, answer TEXT, points INTEGER, text TEXT);"
       "CREATE INDEX q_category ON q(category);")
          .c_str(),
      nullptr, nullptr, nullptr);
  sqlite3_stmt *begin = nullptr, *insert = nullptr, *commit = nullptr;
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO q(category, answer, points, text) VALUES(1, ?1, ?2, ?3)", -1, &insert,
                     nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  std::vector<double>& samples = g_samples[name];
  samples.clear();
  int i = 0;
  for (auto _ : state) {
    ++i;
    const std::string answer = "ANSWER " + std::to_string(i), text = text_of(i);
    Clock::time_point t = Clock::now();
    sqlite3_step(begin);
    sqlite3_reset(begin);
    sqlite3_bind_text(insert, 1, answer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, 1 + i % 5);
    sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_step(commit);
    sqlite3_reset(commit);
    samples.push_back(elapsed_us(t));
    if (rc != SQLITE_DONE) state.SkipWithError("the insert was refused");
  }
  sqlite3_finalize(begin);
  sqlite3_finalize(insert);
  sqlite3_finalize(commit);
  sqlite3_close(db);
}

void BM_OneCommit(benchmark::State& state) { one_commit(state, "OneCommit", "FULL"); }
BENCHMARK(BM_OneCommit)->Iterations(kSteps);

void BM_OneUnflushedCommit(benchmark::State& state) { one_commit(state, "OneUnflushedCommit", "NORMAL"); }
BENCHMARK(BM_OneUnflushedCommit)->Iterations(kSteps);

std::string shown_us(double us) {
  char b[32];
  if (us < 1000) std::snprintf(b, sizeof b, "%.1f us", us);
  else std::snprintf(b, sizeof b, "%.3f ms", us / 1000);
  return b;
}

void print_table() {
  const std::vector<double>& step = g_samples["ImportStep"];
  const std::vector<double>& floor = g_samples["OneCommit"];
  const std::vector<double>& bare = g_samples["OneUnflushedCommit"];
  const std::vector<double>& workers = g_samples["Workers"];
  std::printf("\n%-40s %10s %10s %10s %s\n", "background import tick", "figure", "floor", "goal", "verdict");
  if (step.empty() || floor.empty() || bare.empty()) {
    std::printf("%-40s %10s %10s %10s %s\n", "host's thread, median", "-", "-", "<= 1.5x", "not run");
    return;
  }
  const double median = percentile(step, 0.5), floor_median = percentile(floor, 0.5);
  const double ratio = median / floor_median;
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.2fx", ratio);
  std::printf("%-40s %10s %10s %10s %s\n", "host's thread, median", shown_us(median).c_str(),
              shown_us(floor_median).c_str(), "<= 1.5x", ratio <= 1.5 ? "met" : "MISSED");
  const double bound = 1.5 * percentile(floor, 0.99);
  const double share =
      100.0 *
      static_cast<double>(std::count_if(step.begin(), step.end(), [&](double us) { return us > bound; })) /
      static_cast<double>(step.size());
  std::snprintf(figure, sizeof figure, "%.2f%%", share);
  std::printf("%-40s %10s %10s %10s %s\n", "ticks over 1.5x the floor's p99", figure, shown_us(bound).c_str(),
              "<= 1%", share <= 1.0 ? "met" : "MISSED");
  std::printf("%-40s %10s %10s\n", "host's thread, p99 / max", shown_us(percentile(step, 0.99)).c_str(),
              shown_us(percentile(step, 1.0)).c_str());
  // No goals: what is left on the thread beside a commit without a flush,
  // and what the workers do instead of it.
  std::snprintf(figure, sizeof figure, "%.2fx", median / percentile(bare, 0.5));
  std::printf("%-40s %10s %10s\n", "host's thread / unflushed commit, median", figure,
              shown_us(percentile(bare, 0.5)).c_str());
  if (!workers.empty()) {
    std::printf("%-40s %10s %10s\n", "workers, median", shown_us(percentile(workers, 0.5)).c_str(),
                shown_us(floor_median).c_str());
    std::printf("%-40s %10s %10s\n", "workers, p99 / max", shown_us(percentile(workers, 0.99)).c_str(),
                shown_us(percentile(workers, 1.0)).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_table();
  return 0;
}
