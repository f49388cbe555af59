// The timed benchmarks. Each benchmark times one operation through the
// module and through the floor in turn, call by call, so that both sides
// run under the same load of the machine; the order of the two alternates,
// and each side draws its own random numbers from its own sequence
// (neither reads what the other has just brought into the caches). The
// per-call times of each side are reported as the counters "module_us" and
// "baseline_us". Names read "operation/DATABASE"; "[cold]" marks a read on
// a fresh connection per round, "[durable]" and "[no-sync]" a write's
// durability.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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

using Step = std::function<void()>;

// Runs module() and baseline() once per iteration, in alternating order,
// each after its untimed setup (when given), and reports the mean time of a
// call of each.
void paired(benchmark::State& state, const Step& module, const Step& baseline, const Step& module_setup = {},
            const Step& baseline_setup = {}) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent[2] = {};
  bool module_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool is_module = (turn == 0) == module_first;
      const Step& setup = is_module ? module_setup : baseline_setup;
      if (setup) setup();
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

// A read on a cold page cache: before each round, the module's database
// is closed and opened again (the module's reload) and the floor opens a
// fresh connection; each side then makes one call of the same kind,
// untimed, so that statements are prepared and the upper pages of the
// trees read, as after any first request. The file is far larger than
// SQLite's page cache, so the timed call reads its own pages afresh.
struct Cold {
  BenchSite* site;
  std::unique_ptr<RawQuestions> raw;
  Step module_setup(const Step& warm) {
    return [this, warm] {
      site->host().reload();
      warm();
    };
  }
  Step floor_setup(const Step& warm) {
    return [this, warm] {
      raw.reset();
      raw = std::make_unique<RawQuestions>(site->natural(), true, site->names());
      warm();
    };
  }
  RawQuestions& floor() { return raw ? *raw : site->raw(); }
};

// The module's answer and the floor's must agree: the floor does the same
// work or it measures nothing.
bool same_reply(const nv_trvnt_question& a, const nv_trvnt_question& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Drops a file's pages (and those of its write-ahead log) from the
// operating system's cache, so that the next reads come from the disk.
// Clean pages only go, which is all a reader leaves.
void drop_os_cache(const std::string& path) {
  for (const std::string& p : {path, path + "-wal"}) {
    const int fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// A read by number on a warm cache, on a fresh connection (cold), or on a
// fresh connection whose file is out of the operating system's cache too
// (os_cold: after the untimed call, so only the pages it read stay in
// SQLite's cache).
void get_question(benchmark::State& state, const char* db, bool cold, bool os_cold = false) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  const uint32_t n = s->db().questions;
  for (uint32_t q : {1u, n / 2, n}) {
    nv_trvnt_question a = s->exports().get_question(static_cast<int32_t>(q)), b;
    if (!s->raw().get_question(q, &b) || !same_reply(a, b) || a.qnum != static_cast<int32_t>(q)) {
      state.SkipWithError("module and floor disagree on a question");
      return;
    }
  }
  Xorshift mine(1), theirs(2);
  nv_trvnt_question out;
  size_t empty = 0;
  Cold c{s, nullptr};
  Step module = [&] {
    out = s->exports().get_question(static_cast<int32_t>(mine() % n + 1));
    empty += out.qnum == 0;
  };
  Step floor = [&] { empty += !c.floor().get_question(theirs() % n + 1, &out); };
  if (os_cold) {
    const Step module_setup = c.module_setup(module), floor_setup = c.floor_setup(floor);
    paired(
        state, module, floor,
        [&] {
          module_setup();
          drop_os_cache(s->file());
        },
        [&] {
          floor_setup();
          drop_os_cache(s->natural());
        });
  } else if (cold) {
    paired(state, module, floor, c.module_setup(module), c.floor_setup(floor));
  } else {
    paired(state, module, floor);
  }
  if (empty) state.SkipWithError("a question by number was not found");
}

void random_named(benchmark::State& state, const char* db, bool cold) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  std::vector<std::string> names;
  for (int i = 0; i < s->db().categories; ++i) names.push_back(bench_category(i));
  Xorshift mine(3), theirs(4);
  nv_trvnt_question out;
  size_t empty = 0;
  Cold c{s, nullptr};
  Step module = [&] {
    out = s->exports().get_random_question(names[mine() % names.size()].c_str());
    empty += out.qnum == 0;
  };
  Step floor = [&] {
    const std::string& name = names[theirs() % names.size()];
    empty += !c.floor().random_in_category(name.c_str(), theirs(), &out);
  };
  if (cold) paired(state, module, floor, c.module_setup(module), c.floor_setup(floor));
  else paired(state, module, floor);
  if (empty) state.SkipWithError("a draw from a named category found nothing");
}

// "GENERAL": with the weight table kept (nothing changed), or right after
// a change by another writer (after_change), which makes both sides count
// every category again before they draw.
void random_general(benchmark::State& state, const char* db, bool cold, bool after_change) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  Xorshift theirs(5);
  nv_trvnt_question out;
  size_t empty = 0;
  Cold c{s, nullptr};
  Step module = [&] {
    out = s->exports().get_random_question("GENERAL");
    empty += out.qnum == 0;
  };
  Step floor = [&] {
    uint32_t a = theirs(), b = theirs();
    empty += !c.floor().random_general(a, b, &out);
  };
  if (after_change) {
    bool touched = true;
    paired(
        state, module, floor, [&] { touched = s->touch_module_file() && touched; },
        [&] { touched = c.floor().touch() && touched; });
    if (!touched) state.SkipWithError("the change before a draw failed");
  } else if (cold) {
    paired(state, module, floor, c.module_setup(module), c.floor_setup(floor));
  } else {
    paired(state, module, floor);
  }
  // Rounded-down weights leave a few per mille without a row: the module
  // then draws again, the floor gives up, so an empty reply is rare.
  if (empty * 20 > static_cast<size_t>(state.iterations()))
    state.SkipWithError("too many draws for GENERAL found nothing");
}

// A key of the question editor: 15 steps along a key from the copy of a
// record drawn at random, in one read bracket as the editor holds it; the
// floor reads the same page in one statement. The starting record is read
// untimed on both sides (the editor holds its copy).
void walk_page(benchmark::State& state, const char* db, int key, bool cold) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  const uint32_t n = s->db().questions;
  std::unique_ptr<NV_TRQDB> fresh;  // the store of a cold round
  auto store = [&]() -> NV_TRQDB& { return fresh ? *fresh : s->store(); };
  NV_QRec start{}, rec{};
  auto module_walk = [&] {
    NV_Btv::ReadBracket reads(&store());
    rec = start;
    for (int step = 0; step < kPage; ++step) rec = store().next_question(key, rec);
  };
  Cold c{s, nullptr};
  uint32_t floor_start = 0;
  std::string floor_answer;
  FloorRow row;
  auto floor_walk = [&] { return c.floor().walk(key, floor_start, floor_answer, kPage, &row); };
  // Both sides end on the same record.
  start = *store().get_question(n / 3);
  module_walk();
  floor_start = start.qnum;
  floor_answer = start.answer;
  if (floor_walk() != kPage || rec.qnum != row.qnum || row.text != rec.text) {
    state.SkipWithError("module and floor walk differently");
    return;
  }
  Xorshift mine(6), theirs(7);
  Step pick_module = [&] { start = *store().get_question(mine() % (n - kPage) + 1); };
  Step pick_floor = [&] {
    nv_trvnt_question q;
    floor_start = theirs() % (n - kPage) + 1;
    c.floor().get_question(floor_start, &q);
    floor_answer = q.answer;
  };
  Step module = [&] {
    module_walk();
    benchmark::DoNotOptimize(rec);
  };
  Step floor = [&] { benchmark::DoNotOptimize(floor_walk()); };
  if (cold) {
    const std::string dos_file = bench_dos_path(s->db(), "NV_TRQDB.DAT");
    Step module_setup = [&] {
      fresh.reset();
      fresh = std::make_unique<NV_TRQDB>(&s->categories(), dos_file.c_str());
      pick_module();
      module();
      pick_module();
    };
    Step floor_setup = [&] {
      c.raw.reset();
      c.raw = std::make_unique<RawQuestions>(s->natural(), true, s->names());
      pick_floor();
      floor();
      pick_floor();
    };
    paired(state, module, floor, module_setup, floor_setup);
  } else {
    paired(state, module, floor, pick_module, pick_floor);
  }
}

// The whole walk of the category list with NV_trvnt_get_next_category,
// from "GENERAL" to the end. The floor walks the names in memory, each step
// comparing the name given with the one after the last answer.
void category_walk(benchmark::State& state, const char* db) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  const std::vector<std::string>& names = s->names();
  size_t module_steps = 0, floor_steps = 0;
  char answer[24];
  Step module = [&] {
    for (const char* c = "GENERAL"; *(c = s->exports().get_next_category(c)) != '\0';) ++module_steps;
  };
  Step floor = [&] {
    size_t at = 0;
    std::snprintf(answer, sizeof answer, "%s", "GENERAL");
    for (;;) {
      size_t i = at < names.size() && same_name(names[at].c_str(), answer) ? at : names.size();
      for (size_t j = 0; i == names.size() && j < names.size(); ++j)
        if (same_name(names[j].c_str(), answer)) i = j;
      if (i + 1 >= names.size()) break;
      std::snprintf(answer, sizeof answer, "%s", names[i + 1].c_str());
      at = i + 1;
      ++floor_steps;
    }
    benchmark::DoNotOptimize(answer);
  };
  paired(state, module, floor);
  if (module_steps != floor_steps || module_steps != state.iterations() * (names.size() - 1))
    state.SkipWithError("the walk did not visit every category");
}

void add_question(benchmark::State& state, const char* db, bool durable) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  WriteCopy& copy = s->write_copy(durable ? "add durable" : "add no-sync", durable);
  if (!copy.ok()) {
    state.SkipWithError("cannot copy the files to write on");
    return;
  }
  const uint32_t cats = static_cast<uint32_t>(s->db().categories);
  const std::string text = bench_text(7), answer = bench_answer(7);
  uint32_t added = 0, refused = 0;
  paired(
      state,
      [&] {
        const std::string cat = bench_category(static_cast<int>(added++ % cats));
        refused += copy.store().add_question(cat.c_str(), text.c_str(), answer.c_str(), 3) == 0;
      },
      [&] {
        refused += copy.raw().add(static_cast<int>(added++ % cats), text.c_str(), answer.c_str(), 3) == 0;
      });
  if (refused) state.SkipWithError("an add was refused");
}

void delete_question(benchmark::State& state, const char* db, bool durable) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  WriteCopy& copy = s->write_copy(durable ? "delete durable" : "delete no-sync", durable);
  if (!copy.ok()) {
    state.SkipWithError("cannot copy the files to write on");
    return;
  }
  const uint32_t before = copy.store().num_questions();
  uint32_t deleted[2] = {0, 0};
  bool refused = false;
  paired(
      state, [&] { copy.store().delete_question((before - deleted[0]++) / 2); },
      [&] { refused = !copy.raw().erase((before - deleted[1]++) / 2) || refused; });
  if (refused) state.SkipWithError("a delete was refused");
  else if (copy.store().num_questions() != before - deleted[0]) state.SkipWithError("a delete did not take");
}

// The delayed open of a reload: the module closes its database and opens it
// again. The floor opens its file, prepares its statements and builds the
// weight table for "GENERAL", one count per category, as the delayed open
// does.
void delayed_open(benchmark::State& state, const char* db) {
  BenchSite* s = open_site(state, db);
  if (!s) return;
  paired(
      state, [&] { s->host().reload(); },
      [&] {
        RawQuestions raw(s->natural(), true, s->names());
        raw.build_weights();
        benchmark::DoNotOptimize(raw.ok());
      });
  if (s->exports().active() != 1) state.SkipWithError("the module did not reopen its database");
}

void add(const std::string& op, const char* db, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark((op + "/" + db).c_str(), std::move(run))->Unit(benchmark::kMicrosecond);
}

}  // namespace

void register_benchmarks(bool os_cold) {
  using benchmark::State;
  for (const BenchDb& d : bench_dbs()) {
    const char* db = d.name;
    if (os_cold) {
      add("get_question[os-cold]", db, [db](State& s) { get_question(s, db, true, true); });
      continue;
    }
    for (bool cold : {false, true}) {
      const std::string tag = cold ? "[cold]" : "";
      add("get_question" + tag, db, [db, cold](State& s) { get_question(s, db, cold); });
      add("random_named" + tag, db, [db, cold](State& s) { random_named(s, db, cold); });
      add("random_general" + tag, db, [db, cold](State& s) { random_general(s, db, cold, false); });
      add("walk_page_key0" + tag, db, [db, cold](State& s) { walk_page(s, db, 0, cold); });
      add("walk_page_key2" + tag, db, [db, cold](State& s) { walk_page(s, db, 2, cold); });
    }
    add("general_rebuild", db, [db](State& s) { random_general(s, db, false, true); });
    add("category_walk", db, [db](State& s) { category_walk(s, db); });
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
