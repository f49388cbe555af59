// The timed benchmarks. Each operation is registered twice on the same
// site, once through the module ("module") and once through the baseline
// ("baseline"), with the same sequence of random numbers, so that both do
// the same work on the same file. Names read "operation/DATABASE/side";
// a write's operation carries its durability in brackets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include "bench/bench_site.h"

namespace {

constexpr int kPage = 15;  // the rows of the list window a page walk fills

// A fixed sequence of random numbers, the same for both sides.
struct Xorshift {
  uint32_t s = 2463534242u;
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

// The module's answer and the baseline's must agree: the baseline does the
// same work or it measures nothing.
bool same_reply(const nv_trvnt_question& a, const nv_trvnt_question& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void get_question(benchmark::State& state, const char* db, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  const uint32_t n = s->db().questions;
  Xorshift rng;
  for (uint32_t q : {1u, n / 2, n}) {
    nv_trvnt_question a = s->exports().get_question(static_cast<int32_t>(q)), b;
    if (!s->raw(true).get_question(q, &b) || !same_reply(a, b) || a.qnum != static_cast<int32_t>(q)) {
      state.SkipWithError("module and baseline disagree on a question");
      return;
    }
  }
  nv_trvnt_question out;
  for (auto _ : state) {
    uint32_t q = rng() % n + 1;
    if (module)
      out = s->exports().get_question(static_cast<int32_t>(q));
    else
      s->raw(true).get_question(q, &out);
    benchmark::DoNotOptimize(out);
  }
}

void random_named(benchmark::State& state, const char* db, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  std::vector<std::string> names;
  for (int i = 0; i < s->db().categories; ++i) names.push_back(bench_category(i));
  Xorshift rng;
  nv_trvnt_question out;
  size_t i = 0, empty = 0;
  for (auto _ : state) {
    const char* name = names[i++ % names.size()].c_str();
    if (module)
      out = s->exports().get_random_question(name);
    else
      s->raw(true).random_in_category(name, rng(), &out);
    empty += out.qnum == 0;
    benchmark::DoNotOptimize(out);
  }
  if (empty) state.SkipWithError("a draw from a named category found nothing");
}

void random_general(benchmark::State& state, const char* db, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  Xorshift rng;
  nv_trvnt_question out;
  size_t empty = 0;
  for (auto _ : state) {
    if (module) {
      out = s->exports().get_random_question("GENERAL");
    } else {
      uint32_t a = rng(), b = rng();
      s->raw(true).random_general(a, b, &out);
    }
    empty += out.qnum == 0;
    benchmark::DoNotOptimize(out);
  }
  // Rounded-down weights leave a few per mille without a row: such an
  // attempt draws again, so an empty reply is rare but possible.
  if (empty * 20 > static_cast<size_t>(state.iterations()))
    state.SkipWithError("too many draws for GENERAL found nothing");
}

void walk_page(benchmark::State& state, const char* db, int key, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  NV_TRQDB& store = s->store(true);
  const uint32_t n = s->db().questions;
  Xorshift rng;
  std::vector<NV_QRec> starts;
  for (int i = 0; i < 64; ++i) starts.push_back(*store.get_question(rng() % (n - kPage) + 1));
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
  size_t i = 0;
  for (auto _ : state) {
    const NV_QRec& start = starts[i++ % starts.size()];
    NV_QRec rec = start;
    if (module) {
      for (int step = 0; step < kPage; ++step) rec = store.next_question(key, rec);
    } else {
      s->raw(true).walk(key, start.abspos, kPage, &rec);
    }
    benchmark::DoNotOptimize(rec);
  }
}

void add_question(benchmark::State& state, const char* db, bool durable, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  NV_TRQDB& store = s->store(durable);
  const int cats = s->db().categories;
  const uint32_t before = store.num_questions();
  const std::string text = bench_text(7), answer = bench_answer(7);
  uint32_t added = 0, refused = 0;
  for (auto _ : state) {
    int cat = static_cast<int>(added % static_cast<uint32_t>(cats));
    uint32_t q = module
                     ? store.add_question(bench_category(cat).c_str(), text.c_str(), answer.c_str(), 3)
                     : s->raw(durable).add(cat, text.c_str(), answer.c_str(), 3);
    refused += q == 0;
    ++added;
  }
  // Not timed: the file goes back to its size. The last question is the
  // last of its category, so deleting it renumbers nothing.
  NV_TRQDB& fast = s->store(false);
  for (uint32_t q = fast.num_questions(); q > before; --q) fast.delete_question(q);
  if (refused) state.SkipWithError("an add was refused");
  else if (fast.num_questions() != before) state.SkipWithError("the adds were not undone");
}

void delete_question(benchmark::State& state, const char* db, bool durable, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  NV_TRQDB& store = s->store(durable);
  const uint32_t before = store.num_questions();
  uint32_t deleted = 0;
  for (auto _ : state) {
    uint32_t middle = (before - deleted) / 2;
    if (module)
      store.delete_question(middle);
    else
      s->raw(durable).erase(middle);
    ++deleted;
  }
  // Not timed: as many questions again, one transaction.
  NV_TRQDB& fast = s->store(false);
  const uint32_t after = fast.num_questions();
  const int cats = s->db().categories;
  const std::string text = bench_text(11), answer = bench_answer(11);
  fast.begin();
  for (uint32_t i = 0; i < deleted; ++i)
    fast.add_question(bench_category(static_cast<int>(i % static_cast<uint32_t>(cats))).c_str(),
                      text.c_str(), answer.c_str(), 2);
  fast.commit();
  if (after != before - deleted) state.SkipWithError("a delete did not take");
  else if (fast.num_questions() != before) state.SkipWithError("the deletes were not undone");
}

// The delayed open of a reload: the module closes its database and opens it
// again. The baseline opens the file as the data-file layer must (open,
// read and check its description, set the journal, prepare the statements)
// and builds the weight table for "GENERAL", one count per category, as the
// delayed open does.
void delayed_open(benchmark::State& state, const char* db, bool module) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  for (auto _ : state) {
    if (module) {
      s->host().reload();
    } else {
      RawQuestions raw(s->file(), true, s->names());
      raw.build_weights();
      benchmark::DoNotOptimize(raw.ok());
    }
  }
  if (s->exports().active() != 1) state.SkipWithError("the module did not reopen its database");
}

void both(const std::string& op, const char* db,
          const std::function<void(benchmark::State&, bool module)>& run) {
  for (bool module : {true, false}) {
    std::string name = op + "/" + db + (module ? "/module" : "/baseline");
    benchmark::RegisterBenchmark(name.c_str(), [run, module](benchmark::State& st) { run(st, module); })
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

void register_benchmarks() {
  using benchmark::State;
  // Grouped by database, so that each site opens once.
  for (const BenchDb& d : bench_dbs()) {
    const char* db = d.name;
    both("get_question", db, [db](State& s, bool m) { get_question(s, db, m); });
    both("random_named", db, [db](State& s, bool m) { random_named(s, db, m); });
    both("random_general", db, [db](State& s, bool m) { random_general(s, db, m); });
    both("walk_page_key0", db, [db](State& s, bool m) { walk_page(s, db, 0, m); });
    both("walk_page_key2", db, [db](State& s, bool m) { walk_page(s, db, 2, m); });
    if (d.categories == 50) {
      for (bool durable : {true, false}) {
        const std::string tag = durable ? "[durable]" : "[no-sync]";
        both("add_question" + tag, db, [db, durable](State& s, bool m) { add_question(s, db, durable, m); });
        both("delete_question" + tag, db,
             [db, durable](State& s, bool m) { delete_question(s, db, durable, m); });
      }
      both("delayed_open", db, [db](State& s, bool m) { delayed_open(s, db, m); });
    }
  }
}
