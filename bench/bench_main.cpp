// nv_bench: the benchmark suite and its helpers, one program.
//
//   nv_bench make ROOT [NAME ...]       generate the databases (all but the large
//                                       ones by default; Q10M only by name)
//   nv_bench memory ROOT NAME module|raw
//                                       resident memory of one process that
//                                       opens one database (prints one JSON line)
//   nv_bench files ROOT NVQDB          file sizes and the bulk tools (bench/bench_tools.h)
//   nv_bench report MEMORY.jsonl FILES.jsonl TIMES.json...
//                                       the table of a run
//   nv_bench --nv_data=ROOT [--nv_os_cold] [--benchmark_...]
//                                       the timed benchmarks on ROOT (with
//                                       --nv_os_cold those on a cold OS cache)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_memory.h"
#include "bench/bench_report.h"
#include "bench/bench_site.h"
#include "bench/bench_tools.h"

namespace {

int make(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nv_bench make ROOT [NAME ...]\n");
    return 2;
  }
  std::vector<const BenchDb*> wanted;
  for (const BenchDb& db : bench_dbs())
    if (argc == 3) wanted.push_back(&db);
  for (int i = 3; i < argc; ++i) {
    const BenchDb* db = find_bench_db(argv[i]);
    if (db == nullptr) {
      std::fprintf(stderr, "nv_bench make: no database is named %s\n", argv[i]);
      return 2;
    }
    wanted.push_back(db);
  }
  for (const BenchDb* db_of : wanted) {
    const BenchDb& db = *db_of;
    std::string error;
    if (!make_bench_db(argv[2], db, &error)) {
      std::fprintf(stderr, "nv_bench make %s: %s\n", db.name, error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "make") == 0) return make(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "memory") == 0) return memory_probe(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "files") == 0) return files_probe(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "report") == 0) return print_report(argc, argv);

  // Our own flag first; Google Benchmark takes the rest.
  int kept = 1;
  bool os_cold = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--nv_data=", 10) == 0) set_bench_root(argv[i] + 10);
    else if (std::strcmp(argv[i], "--nv_os_cold") == 0) os_cold = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  if (bench_root().empty()) {
    std::fprintf(stderr, "nv_bench: --nv_data=ROOT names the generated databases\n");
    return 2;
  }
  register_benchmarks(os_cold);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close_site();
  return 0;
}
