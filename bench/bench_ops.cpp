// The timed benchmarks. Each benchmark times one operation through the
// module and through the baseline in turn, call by call on the same site,
// so that both sides run under the same load of the machine; the order of
// the two alternates, and each side draws its own random numbers from its
// own sequence (neither reads what the other has just brought into the
// caches). The per-call times of each side are reported as the counters
// "module_us" and "baseline_us". Names read "operation/DATABASE"; a
// write's operation carries its durability in brackets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "bench/bench_site.h"

namespace {

constexpr int kPage = 15;  // the rows of the list window a page walk fills

// A fixed sequence of random numbers.
struct Xorshift {
  uint32_t s;
  explicit Xorshift(uint32_t seed) : s(seed) {}
  uint32_t operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

BenchSite* open_site(benchmark::State& state, const char* db) {
  std::string error;
  BenchSite* s = site(db, &error);
  if (!s) state.SkipWithError(error.c_str());
  return s;
}

// Runs module() and baseline() once per iteration, in alternating order,
// and reports the mean time of a call of each.
void paired(benchmark::State& state, const std::function<void()>& module,
            const std::function<void()>& baseline) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent[2] = {};
  bool module_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool is_module = (turn == 0) == module_first;
      const Clock::time_point start = Clock::now();
      (is_module ? module : baseline)();
      spent[is_module ? 0 : 1] += Clock::now() - start;
    }
    module_first = !module_first;
  }
  const double n = static_cast<double>(state.iterations());
  auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
  state.counters["module_us"] = us(spent[0]);
  state.counters["baseline_us"] = us(spent[1]);
}

// The module's answer and the baseline's must agree: the baseline does the
// same work or it measures nothing.
bool same_reply(const nv_trvnt_question& a, const nv_trvnt_question& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void get_question(benchmark::State& state, const char* db) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  const uint32_t n = s->db().questions;
  for (uint32_t q : {1u, n / 2, n}) {
    nv_trvnt_question a = s->exports().get_question(static_cast<int32_t>(q)), b;
    if (!s->raw(true).get_question(q, &b) || !same_reply(a, b) || a.qnum != static_cast<int32_t>(q)) {
      state.SkipWithError("module and baseline disagree on a question");
      return;
    }
  }
  Xorshift mine(1), theirs(2);
  nv_trvnt_question out;
  size_t empty = 0;
  paired(
      state,
      [&] {
        out = s->exports().get_question(static_cast<int32_t>(mine() % n + 1));
        empty += out.qnum == 0;
      },
      [&] { empty += !s->raw(true).get_question(theirs() % n + 1, &out); });
  if (empty) state.SkipWithError("a question by number was not found");
}

void random_named(benchmark::State& state, const char* db) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  std::vector<std::string> names;
  for (int i = 0; i < s->db().categories; ++i) names.push_back(bench_category(i));
  Xorshift mine(3), theirs(4);
  nv_trvnt_question out;
  size_t empty = 0;
  paired(
      state,
      [&] {
        out = s->exports().get_random_question(names[mine() % names.size()].c_str());
        empty += out.qnum == 0;
      },
      [&] {
        const std::string& name = names[theirs() % names.size()];
        empty += !s->raw(true).random_in_category(name.c_str(), theirs(), &out);
      });
  if (empty) state.SkipWithError("a draw from a named category found nothing");
}

void random_general(benchmark::State& state, const char* db) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  Xorshift theirs(5);
  nv_trvnt_question out;
  size_t empty = 0;
  paired(
      state,
      [&] {
        out = s->exports().get_random_question("GENERAL");
        empty += out.qnum == 0;
      },
      [&] {
        uint32_t a = theirs(), b = theirs();
        empty += !s->raw(true).random_general(a, b, &out);
      });
  // Rounded-down weights leave a few per mille without a row: the module
  // then draws again, the baseline gives up, so an empty reply is rare.
  if (empty * 20 > static_cast<size_t>(state.iterations()))
    state.SkipWithError("too many draws for GENERAL found nothing");
}

void walk_page(benchmark::State& state, const char* db, int key) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  NV_TRQDB& store = s->store(true);
  const uint32_t n = s->db().questions;
  Xorshift rng(6);
  std::vector<NV_QRec> starts;
  for (int i = 0; i < 128; ++i) starts.push_back(*store.get_question(rng() % (n - kPage) + 1));
  // Both sides end on the same record.
  {
    NV_QRec a = starts[0], b{};
    for (int i = 0; i < kPage; ++i) a = store.next_question(key, a);
    s->raw(true).walk(key, starts[0].abspos, kPage, &b);
    if (a.abspos == 0 || a.abspos != b.abspos || std::strcmp(a.text, b.text) != 0) {
      state.SkipWithError("module and baseline walk differently");
      return;
    }
  }
  // Each side walks from its own half of the starting points.
  size_t i = 0;
  NV_QRec rec{};
  paired(
      state,
      [&] {
        rec = starts[(i++ % 64) * 2];
        for (int step = 0; step < kPage; ++step) rec = store.next_question(key, rec);
        benchmark::DoNotOptimize(rec);
      },
      [&] {
        const NV_QRec& start = starts[(i % 64) * 2 + 1];
        s->raw(true).walk(key, start.abspos, kPage, &rec);
        benchmark::DoNotOptimize(rec);
      });
}

void add_question(benchmark::State& state, const char* db, bool durable) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  NV_TRQDB& store = s->store(durable);
  const uint32_t cats = static_cast<uint32_t>(s->db().categories);
  const uint32_t before = store.num_questions();
  const std::string text = bench_text(7), answer = bench_answer(7);
  uint32_t added = 0, refused = 0;
  paired(
      state,
      [&] {
        const std::string cat = bench_category(static_cast<int>(added++ % cats));
        refused += store.add_question(cat.c_str(), text.c_str(), answer.c_str(), 3) == 0;
      },
      [&] {
        const int cat = static_cast<int>(added++ % cats);
        refused += s->raw(durable).add(cat, text.c_str(), answer.c_str(), 3) == 0;
      });
  // Not timed: the file goes back to its size. The last question is the
  // last of its category, so deleting it renumbers nothing.
  NV_TRQDB& fast = s->store(false);
  for (uint32_t q = fast.num_questions(); q > before; --q) fast.delete_question(q);
  if (refused) state.SkipWithError("an add was refused");
  else if (fast.num_questions() != before) state.SkipWithError("the adds were not undone");
}

void delete_question(benchmark::State& state, const char* db, bool durable) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  NV_TRQDB& store = s->store(durable);
  const uint32_t before = store.num_questions();
  uint32_t deleted = 0;
  paired(
      state, [&] { store.delete_question((before - deleted++) / 2); },
      [&] { s->raw(durable).erase((before - deleted++) / 2); });
  // Not timed: as many questions again, one transaction.
  NV_TRQDB& fast = s->store(false);
  const uint32_t after = fast.num_questions();
  const uint32_t cats = static_cast<uint32_t>(s->db().categories);
  const std::string text = bench_text(11), answer = bench_answer(11);
  fast.begin();
  for (uint32_t i = 0; i < deleted; ++i)
    fast.add_question(bench_category(static_cast<int>(i % cats)).c_str(), text.c_str(),
                      answer.c_str(), 2);
  fast.commit();
  if (after != before - deleted) state.SkipWithError("a delete did not take");
  else if (fast.num_questions() != before) state.SkipWithError("the deletes were not undone");
}

// The delayed open of a reload: the module closes its database and opens it
// again. The baseline opens the file as the data-file layer must (open,
// read and check its description, set the journal, prepare the statements)
// and builds the weight table for "GENERAL", one count per category, as the
// delayed open does.
void delayed_open(benchmark::State& state, const char* db) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  paired(
      state, [&] { s->host().reload(); },
      [&] {
        RawQuestions raw(s->file(), true, s->names());
        raw.build_weights();
        benchmark::DoNotOptimize(raw.ok());
      });
  if (s->exports().active() != 1) state.SkipWithError("the module did not reopen its database");
}

void add(const std::string& op, const char* db, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark((op + "/" + db).c_str(), std::move(run))->Unit(benchmark::kMicrosecond);
}

}  // namespace

void register_benchmarks() {
  using benchmark::State;
  for (const BenchDb& d : bench_dbs()) {
    const char* db = d.name;
    add("get_question", db, [db](State& s) { get_question(s, db); });
    add("random_named", db, [db](State& s) { random_named(s, db); });
    add("random_general", db, [db](State& s) { random_general(s, db); });
    add("walk_page_key0", db, [db](State& s) { walk_page(s, db, 0); });
    add("walk_page_key2", db, [db](State& s) { walk_page(s, db, 2); });
    if (d.categories == 50) {
      for (bool durable : {true, false}) {
        const std::string tag = durable ? "[durable]" : "[no-sync]";
        add("add_question" + tag, db, [db, durable](State& s) { add_question(s, db, durable); });
        add("delete_question" + tag, db, [db, durable](State& s) { delete_question(s, db, durable); });
      }
      add("delayed_open", db, [db](State& s) { delayed_open(s, db); });
    }
  }
}
