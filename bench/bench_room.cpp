// nv_bench_room: the trivia room's goals, measured.
//
//   nv_bench_room [--nv_data=ROOT] [--benchmark_...]
//   nv_bench_room scale ROOT NAME   the rows at scale only, on database NAME
//                                   (Q10M: one process of its own, so that
//                                   its memory figures are its own)
//
// Three timed benchmarks, each sampling every iteration on its own:
//   AnswerCheck    one typed answer checked against a prepared right
//                  answer (a mix of right, wrong, misspelt and number answers
//                  from real question sets); goal: p99 under 5 us.
//   AnswerCheckPool1M  the same, with the check that a typo does not cross
//                  into another answer, on a pool of 1,000,000 answers
//                  (the shipped names, and answers of one to three made-up
//                  words, some with a number) with the shipped aliases;
//                  goal: p99 under 5 us.
//   RoomTick250    one tick of a room of 250 players that shows a clue, the
//                  busiest tick there is (the clue and the status line
//                  formatted, fitted to each player's screen width and
//                  sent to every player's output buffer);
//                  goal: p99 under 1 ms.
//   ScoreWrite     the score write of a won question (one transaction of
//                  three upserts) into the game's file with
//                  synchronous=FULL, on the disk of the working directory;
//                  goal: p99 under 1 ms.
// With --nv_data the room's draws and pool are measured at scale too, on
// the generated database Q1M under ROOT (bench_room_scale.h). After the
// run the table prints each figure beside its goal with "met" or
// "MISSED".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_room_scale.h"
#include "bench/bench_site.h"
#include "host/ascii_case.h"
#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/game_file.h"
#include "modules/trivia/game_texts.h"
#include "modules/trivia/name_lists.h"
#include "modules/trivia/room.h"
#include "modules/trivia/score_book.h"
#include "modules/trivia/text_wrap.h"
#include "tests/harness/scripted_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// The samples of the last run of each benchmark, in microseconds.
std::map<std::string, std::vector<double>> g_samples;

double elapsed_us(Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  return v[i];
}

// A typed answer and the stored one it is checked against.
struct Pair {
  const char* right;
  const char* typed;
};

// Times keys[i].accepts(pairs[i].typed) round the pairs, one sample a
// check under name, and counts the share taken.
template <size_t N>
void time_checks(benchmark::State& state, const std::vector<trivia::AnswerKey>& keys, const Pair (&pairs)[N],
                 const char* name) {
  std::vector<double>& samples = g_samples[name];
  samples.clear();
  size_t i = 0, right = 0;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    bool ok = keys[i % N].accepts(pairs[i % N].typed);
    samples.push_back(elapsed_us(t));
    benchmark::DoNotOptimize(ok);
    right += ok ? 1 : 0;
    ++i;
  }
  state.counters["right_share"] = static_cast<double>(right) / static_cast<double>(std::max<size_t>(i, 1));
}

void BM_AnswerCheck(benchmark::State& state) {
  const Pair pairs[] = {
      {"Reykjav\xa1k", "reykjavik"},
      {"Mr. Spock", "mr spock"},
      {"6", "six"},
      {"Eight", "8"},
      {"Apollo 11", "apollo eleven"},
      {"Sherlock Holmes", "Sherlok Holmes"},
      {"The The", "The"},
      {"Leonardo da Vinci", "leonardo davinci"},
      {"Twenty-first century", "21st century"},
      {"Pacific Ocean", "atlantic ocean"},
      {"1440", "1441"},
      {"Antidisestablishmentarianism", "antidisestablishmentarianisn"},
      {"The Beatles", "beatles"},
      {"Mount Kilimanjaro", "mt kilimanjaro"},
      {"Ulaanbaatar", "ulan bator"},
      {"One hundred", "100"},
  };
  std::vector<trivia::AnswerKey> keys;
  for (const Pair& p : pairs) keys.emplace_back(p.right);
  time_checks(state, keys, pairs, "AnswerCheck");
}
BENCHMARK(BM_AnswerCheck)->Iterations(200000);

// A pool of a million answers: words of two to four syllables, one to
// three words, every fifth with a number, and the pairs' own answers.
void BM_AnswerCheckPool1M(benchmark::State& state) {
  static const char* const kSyllables[] = {"ka",  "lo",   "mi",  "ne",  "ru",  "ta",  "bel", "dor",
                                           "fen", "gar",  "hil", "jon", "kes", "lin", "mar", "nor",
                                           "pel", "quin", "ros", "sen", "tor", "val", "wes", "yar",
                                           "zan", "an",   "er",  "is",  "on"};
  trivia::AnswerAliases aliases;
  std::string error;
  aliases.add_file(NV_SOURCE_DIR "/data/NV_TRGAM.ALS", &error);
  trivia::AnswerPool pool;
  trivia::add_shipped_names(&pool, &aliases);
  uint64_t seed = 88172645463325252ull;
  auto next = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  const size_t n_syllables = sizeof kSyllables / sizeof kSyllables[0];
  for (int a = 0; pool.size() < 1000000 && a < 3000000; ++a) {
    std::string answer;
    const int words = 1 + static_cast<int>(next() % 3);
    for (int w = 0; w < words; ++w) {
      if (w) answer += ' ';
      const size_t start = answer.size();
      const int syllables = 2 + static_cast<int>(next() % 3);
      for (int s = 0; s < syllables; ++s) answer += kSyllables[next() % n_syllables];
      answer[start] = ascii_upper(answer[start]);  // a capital
    }
    if (next() % 5 == 0) answer.append(1, ' ').append(std::to_string(next() % 2000));
    pool.add_answer(answer, &aliases);
  }
  const Pair pairs[] = {
      {"Reykjav\xa1k", "reykjavik"},
      {"Australia", "Austria"},
      {"Australia", "Australa"},
      {"Sherlock Holmes", "Sherlok Holmes"},
      {"Henry VIII", "Henry 8"},
      {"World War II", "WW2"},
      {"Mount Kilimanjaro", "mt kilimanjaro"},
      {"North Korea", "South Korea"},
      {"1,000", "1000"},
      {"Monet|Claude Monet", "Manet"},
      {"Mississippi", "Missisippi"},
      {"Pacific Ocean", "atlantic ocean"},
      {"Antidisestablishmentarianism", "antidisestablishmentarianisn"},
      {"United States", "USA"},
      {"Abraham Lincoln|Lincoln", "Lincon"},
      {"Tchaikovsky", "Tchaikovski"},
  };
  for (const Pair& p : pairs) pool.add_answer(p.right, &aliases);
  std::vector<trivia::AnswerKey> keys;
  for (const Pair& p : pairs) keys.emplace_back(p.right, &aliases, &pool);
  time_checks(state, keys, pairs, "AnswerCheckPool1M");
  state.counters["pool"] = static_cast<double>(pool.size());
}
BENCHMARK(BM_AnswerCheckPool1M)->Iterations(200000);

// A room whose output goes to buffers of its own, one per player, as the
// host's output buffer of each channel would hold it.
class BufferHost : public trivia::RoomHost {
 public:
  // Fitted to the player's screen as the game sends it: every third one
  // 132 columns wide, the others 80.
  void send(int channel, const std::string& text) override {
    out[channel] += trivia::wrap_text(text, channel % 3 == 0 ? 132 : 80);
  }
  nv_trvnt_question draw(const std::string&) override {
    nv_trvnt_question q{};
    q.qnum = 1;
    q.points = 100;
    std::snprintf(q.category, sizeof q.category,
                  "SCIENCE\xff"
                  "FICTION");
    std::snprintf(q.answer, sizeof q.answer, "Sherlock Holmes and Doctor Watson");
    std::snprintf(q.text, sizeof q.text,
                  "Which two characters of Arthur Conan Doyle share rooms at 221B Baker Street, solve "
                  "crimes from the Baskervilles to the Reichenbach Falls, and are played by more actors "
                  "than any other pair in the history of film and television?");
    return q;
  }
  void record_win(const std::string&, const std::string&, int, int) override {}
  std::map<int, std::string> out;
};

// The runtime the room formats its texts with, and the game's message file.
struct TextsSite {
  TextsSite() {
    HostOptions o;
    o.load_module = false;
    o.game = true;  // without the modules: only NV_TRGAM.MCV is written
    host = std::make_unique<ScriptedHost>(o);
    ok = host->start() && texts.open("NV_TRGAM.MCV");
  }
  std::unique_ptr<ScriptedHost> host;
  trivia::GameTexts texts;
  bool ok = false;
};

void BM_RoomTick250(benchmark::State& state) {
  TextsSite site;
  if (!site.ok) {
    state.SkipWithError("the scripted host or NV_TRGAM.MCV did not start");
    return;
  }
  trivia::GameOptions options;
  options.round_seconds = 600;
  options.clue_seconds = 3;
  BufferHost host;
  std::unique_ptr<trivia::Room> room;
  int64_t now = 0;
  auto fresh_room = [&] {
    room = std::make_unique<trivia::Room>(&host, &site.texts, options);
    room->tick(now);
    for (int ch = 0; ch < 250; ++ch) room->join(ch, "Player" + std::to_string(ch));
  };
  fresh_room();
  std::vector<double>& samples = g_samples["RoomTick250"];
  samples.clear();
  size_t bytes = 0;
  for (auto _ : state) {
    now += options.clue_seconds * 1000;  // every tick shows a clue
    if (room->phase() != trivia::Room::Phase::kAsking) {
      state.PauseTiming();
      fresh_room();
      state.ResumeTiming();
    }
    for (auto& [ch, text] : host.out) text.clear();
    Clock::time_point t = Clock::now();
    room->tick(now);
    samples.push_back(elapsed_us(t));
    for (auto& [ch, text] : host.out) bytes += text.size();
  }
  state.counters["bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RoomTick250)->Iterations(2000);

void BM_ScoreWrite(benchmark::State& state) {
  char tmpl[] = "nv_bench_room_XXXXXX";  // in the working directory: on its disk
  if (mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("cannot make a directory here");
    return;
  }
  std::string error;
  std::unique_ptr<trivia::GameFile> file = trivia::GameFile::open(std::string(tmpl) + "/NV_TRGAM.DB", &error);
  if (!file) {
    state.SkipWithError(error.c_str());
    return;
  }
  trivia::ScoreBook book(file.get());
  std::vector<double>& samples = g_samples["ScoreWrite"];
  samples.clear();
  int64_t i = 0;
  for (auto _ : state) {
    std::string player = "Player" + std::to_string(i % 250);
    std::string category = "CATEGORY" + std::to_string(i % 37);
    Clock::time_point t = Clock::now();
    bool ok = book.record_win(player, category, "2026-12", static_cast<int>(i % 20) + 1,
                              static_cast<int>(i % 4) + 1);
    samples.push_back(elapsed_us(t));
    if (!ok) state.SkipWithError("the write was refused");
    ++i;
  }
  file.reset();
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}
BENCHMARK(BM_ScoreWrite)->Iterations(2000);

std::string shown_us(double us) {
  char b[32];
  if (us < 1000) std::snprintf(b, sizeof b, "%.2f us", us);
  else std::snprintf(b, sizeof b, "%.3f ms", us / 1000);
  return b;
}

void print_table() {
  struct Goal {
    const char* name;
    const char* what;
    double goal_us;
  };
  const Goal goals[] = {
      {"AnswerCheck", "answer check", 5},
      {"AnswerCheckPool1M", "answer check, 1M-answer pool", 5},
      {"RoomTick250", "round tick, 250 players (clue)", 1000},
      {"ScoreWrite", "score write, synchronous FULL", 1000},
  };
  std::printf("\n%-32s %10s %10s %10s %12s %s\n", "trivia room", "median", "p99", "max", "goal (p99)",
              "verdict");
  for (const Goal& g : goals) {
    const std::vector<double>& s = g_samples[g.name];
    if (s.empty()) {
      std::printf("%-32s %10s %10s %10s %12s %s\n", g.what, "-", "-", "-",
                  ("< " + shown_us(g.goal_us)).c_str(), "not run");
      continue;
    }
    const double p99 = percentile(s, 0.99);
    std::printf("%-32s %10s %10s %10s %12s %s\n", g.what, shown_us(percentile(s, 0.5)).c_str(),
                shown_us(p99).c_str(), shown_us(percentile(s, 1.0)).c_str(),
                ("< " + shown_us(g.goal_us)).c_str(), p99 < g.goal_us ? "met" : "MISSED");
  }
}

void print_scale(const std::vector<RoomScaleRow>& rows) {
  for (const RoomScaleRow& r : rows)
    std::printf("%-32s %10s %10s %10s %12s %s\n", r.what.c_str(), r.median.c_str(), r.p99.c_str(),
                r.max.c_str(), r.goal.c_str(), r.verdict.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "scale") == 0) {
    set_bench_root(argv[2]);
    std::vector<RoomScaleRow> scale = room_scale_rows(argv[3]);
    std::printf("\n");
    print_scale(scale);
    close_site();
    return 0;
  }
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--nv_data=", 10) == 0) set_bench_root(argv[i] + 10);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<RoomScaleRow> scale;
  if (!bench_root().empty()) scale = room_scale_rows("Q1M");
  print_table();
  print_scale(scale);
  close_site();
  return 0;
}
