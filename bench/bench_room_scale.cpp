// The room's draws and pool on a generated database, measured.
#include "bench/bench_room_scale.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <list>
#include <memory>
#include <numeric>
#include <random>
#include <thread>

#include "bench/bench_memory.h"
#include "bench/bench_site.h"
#include "modules/trivia/asked_memory.h"
#include "modules/trivia/game_file.h"
#include "modules/trivia/pool_answers.h"
#include "modules/trivia/pool_slice.h"
#include "modules/trivia/pool_store.h"
#include "modules/trivia/question_draw.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace trivia;

constexpr int kDrawSamples = 2000;

double us_since(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

std::string shown_us(double us) {
  char b[32];
  if (us < 0) return "-";
  if (us < 1000) std::snprintf(b, sizeof b, "%.2f us", us);
  else if (us < 1e6) std::snprintf(b, sizeof b, "%.3f ms", us / 1000);
  else std::snprintf(b, sizeof b, "%.1f s", us / 1e6);
  return b;
}

std::string shown(const char* format, double v) {
  char b[48];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

RoomScaleRow timed_row(const std::string& what, const std::vector<double>& samples, double goal_us,
                       bool by_max) {
  const double p99 = percentile(samples, 0.99), max = percentile(samples, 1.0);
  const double judged = by_max ? max : p99;
  return {what,
          shown_us(percentile(samples, 0.5)),
          shown_us(p99),
          shown_us(max),
          std::string(by_max ? "max" : "p99") + " <= " + shown_us(goal_us),
          samples.empty()     ? "MISSED (no figure)"
          : judged <= goal_us ? "met"
                              : "MISSED"};
}

RoomScaleRow figure_row(const std::string& what, const std::string& figure, const std::string& goal,
                        const std::string& verdict) {
  return {what, figure, "", "", goal, verdict};
}

// The host's background jobs as the game has them: work on a thread of its
// own, done on this thread once the work ended, looked at between two timed
// calls as the host's loop looks between two events.
class Background {
 public:
  static void run(void (*work)(void*), void (*done)(void*), void* arg) {
    Job& job = jobs().emplace_back();
    job.done = done;
    job.arg = arg;
    job.thread = std::thread([&job, work, arg] {
      if (work != nullptr) work(arg);
      job.worked = true;
    });
  }
  // The done of every job whose work ended; all of them when wait.
  static void poll(bool wait = false) {
    for (auto it = jobs().begin(); it != jobs().end();) {
      if (!wait && !it->worked) {
        ++it;
        continue;
      }
      it->thread.join();
      if (it->done != nullptr) it->done(it->arg);
      it = jobs().erase(it);
    }
  }

 private:
  struct Job {
    std::thread thread;
    std::atomic<bool> worked{false};
    void (*done)(void*) = nullptr;
    void* arg = nullptr;
  };
  static std::list<Job>& jobs() {
    static std::list<Job> list;
    return list;
  }
};

// The game's file in a folder of the working directory, removed at the
// end; its log written back in the background, as the game has it.
struct ScratchFile {
  ScratchFile() {
    char tmpl[] = "nv_bench_room_scale_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    std::string error;
    file = GameFile::open(dir + "/NV_TRGAM.DB", &error);
    if (file) file->checkpoint_in_background(&Background::run);
  }
  ~ScratchFile() {
    Background::poll(/*wait=*/true);
    file.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void exec(const char* sql) { file->run(file->statement(sql)); }
  // The file's bytes with its log checkpointed into it.
  double bytes() {
    Background::poll(/*wait=*/true);
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::error_code ec;
    return static_cast<double>(std::filesystem::file_size(dir + "/NV_TRGAM.DB", ec));
  }
  std::string dir;
  std::unique_ptr<GameFile> file;
};

}  // namespace

std::vector<RoomScaleRow> room_scale_rows(const std::string& db_name) {
  std::vector<RoomScaleRow> rows;
  const std::string at = " (" + db_name + ")";
  std::string error;
  BenchSite* s = site(db_name.c_str(), &error);
  QuestionService service;
  if (s == nullptr || !service.available()) {
    rows.push_back(figure_row("room at scale" + at, "-", "", "not run: " + (s ? "no exports" : error)));
    return rows;
  }

  // The pool, slice by slice as the game reads it: a slice, then the gap
  // in which the host serves its callers (waited here), until it is whole.
  // After every tenth slice, the machine's own share of a worst case: a
  // slice of plain work as long as a slice may be, timed and spaced alike
  // (left out of the time to the full pool).
  const long kib_before = resident_kib();
  QuestionPool pool(&service);
  PoolAnswers answers;  // the shipped names, no alias file
  std::string no_error;
  answers.open("", &no_error);
  std::vector<double> slices, plain;
  double work_us = 0, full_us = 0;
  // Slices over a millisecond in which the thread was put off the
  // processor, or waited (for the disk or a lock of the kernel), or took
  // page faults that needed no disk (memory given to the process).
  long switched = 0, waited = 0, faulted = 0;
  const auto usage = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u;
  };
  const auto gap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(QuestionPool::kSliceGapMs)); };
  for (bool behind = true; behind;) {
    const rusage before = usage();
    Clock::time_point t = Clock::now();
    behind = read_slice(&pool, &answers, &service);
    slices.push_back(us_since(t));
    if (slices.back() > 1000) {
      const rusage after = usage();
      switched += after.ru_nivcsw > before.ru_nivcsw ? 1 : 0;
      waited += after.ru_nvcsw > before.ru_nvcsw || after.ru_majflt > before.ru_majflt ? 1 : 0;
      faulted += after.ru_minflt > before.ru_minflt ? 1 : 0;
    }
    work_us += slices.back();
    if (behind) gap();
    full_us += us_since(t);
    if (behind && slices.size() % 10 == 0) {
      t = Clock::now();
      while (Clock::now() - t < kSliceMost) {
      }
      plain.push_back(us_since(t));
      gap();
    }
  }
  const double full_s = full_us / 1e6;
  const double grown = static_cast<double>(resident_kib() - kib_before) * 1024;
  const auto over_1ms = [](const std::vector<double>& v) {
    return std::to_string(std::count_if(v.begin(), v.end(), [](double us) { return us > 1000; })) + " of " +
           std::to_string(v.size()) + " over 1 ms";
  };
  rows.push_back(timed_row("pool slice, with answers" + at, slices, 1000, true));
  rows.back().verdict += " (" + over_1ms(slices) + "; " + std::to_string(switched) +
                         " put off the processor, " + std::to_string(waited) + " waited, " +
                         std::to_string(faulted) + " with page faults)";
  rows.push_back(timed_row("  the machine: a plain slice" + at, plain, 1000, true));
  rows.back().goal = "reference";
  rows.back().verdict = over_1ms(plain);
  // A minute for a million questions, five for ten million.
  const double full_goal_s = pool.total() > 2000000 ? 300 : 60;
  rows.push_back(
      figure_row("pool full after" + at,
                 shown("%.1f s", full_s) + ", " + shown("%.0f slices", static_cast<double>(slices.size())),
                 shown("<= %.0f s", full_goal_s),
                 std::string(pool.known() && full_s <= full_goal_s ? "met" : "MISSED") + " (" +
                     shown_us(work_us) + " of work)"));
  const double per_question = grown / std::max(1, pool.total());
  rows.push_back(figure_row("pool RSS growth, with answers" + at, shown("%.1f B/question", per_question),
                            "<= 32 B", per_question <= 32 ? "met" : "MISSED"));

  ScratchFile scratch;
  if (!scratch.file) {
    rows.push_back(figure_row("room draw" + at, "-", "", "not run: no game file"));
    return rows;
  }
  const std::vector<std::string> names = service.categories();
  // The pool kept in the game's file, and taken from it at the next start
  // (read, then checked against the database at the first slice).
  {
    // Saved as the game saves it: a batch of pieces a tick, each a commit
    // with synchronous=FULL.
    std::vector<double> saves;
    bool saved = true;
    while (saved && !pool.dirty().empty()) {
      Clock::time_point t = Clock::now();
      saved = save_changed(scratch.file.get(), &pool, kSavePieces);
      saves.push_back(us_since(t));
      Background::poll();
    }
    const double file_bytes = scratch.bytes();
    rows.push_back(
        timed_row("pool save, " + std::to_string(kSavePieces) + " pieces" + at, saves, 1000, true));
    rows.back().verdict += saved ? shown(" (%.0f saves,", static_cast<double>(saves.size())) +
                                       shown(" %.2f B/question in the file)", file_bytes / pool.total())
                                 : " (MISSED: refused)";
    QuestionPool again(&service);
    Clock::time_point t = Clock::now();
    const bool loaded = load_pool(scratch.file.get(), &again);
    again.slice(QuestionPool::kSliceBatch, QuestionPool::kSliceTime);
    const double load_us = us_since(t);
    const bool same = loaded && again.known() && again.total() == pool.total() &&
                      again.size(names.back()) == pool.size(names.back());
    rows.push_back(figure_row("pool taken at start" + at, shown_us(load_us), "reference",
                              same ? "whole at once" : "MISSED (not taken)"));
  }

  // The draws, with the memory filled to each share of the pool.
  AskedMemory memory(scratch.file.get());
  QuestionDraw draw(&service, &pool, &memory);
  for (size_t i = 1; i < names.size(); ++i) memory.note_general_category(names[i]);
  const double base_bytes = scratch.bytes();  // with the pool kept
  std::vector<int32_t> order(static_cast<size_t>(pool.total()));
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  size_t filled = 0;
  uint32_t r = 12345;
  for (int percent : {0, 50, 79}) {
    const size_t target = order.size() * static_cast<size_t>(percent) / 100;
    scratch.exec("PRAGMA synchronous=OFF");  // the filling only
    for (; filled < target; ++filled) {
      const int32_t q = order[filled];
      memory.remember({"GENERAL", service.question(q).category}, q);
      Background::poll();
    }
    scratch.exec("PRAGMA synchronous=FULL");
    if (percent > 0) {
      const double per_asked = (scratch.bytes() - base_bytes) / static_cast<double>(memory.count("GENERAL"));
      rows.push_back(figure_row("game file per asked, " + std::to_string(percent) + "%" + at,
                                shown("%.2f B", per_asked), "<= 16 B", per_asked <= 16 ? "met" : "MISSED"));
    }
    std::vector<double> samples;
    for (int i = 0; i < kDrawSamples; ++i) {
      r = r * 1103515245u + 12345u;
      const std::string& scope = i % 5 == 0 ? names[0] : names[1 + (r >> 8) % (names.size() - 1)];
      Clock::time_point t = Clock::now();
      nv_trvnt_question q = draw.draw(scope, DrawOptions{});
      samples.push_back(us_since(t));
      Background::poll();
      if (q.qnum == 0) {
        rows.push_back(figure_row("room draw" + at, "-", "", "MISSED (a draw found nothing)"));
        return rows;
      }
    }
    rows.push_back(timed_row("room draw, " + std::to_string(percent) + "% asked" + at, samples, 1000, false));
  }
  return rows;
}
