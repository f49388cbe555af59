// The table of a benchmark run.
//
//   nv_bench report TIMES.json MEMORY.jsonl
//
// TIMES.json is Google Benchmark's JSON output of a run with repetitions
// (the counters module_us and baseline_us of its median aggregates are
// read); MEMORY.jsonl holds the lines of the memory probes. Prints one row per operation and database: the module's
// median, the baseline's median, their ratio, the goal and whether it is
// met, and the durability setting of writes. Rows that compare the module
// with itself follow: "GENERAL" against a named draw on the same database,
// and the delayed open and the resident memory of the largest database
// against the smallest.
#ifndef NV_BENCH_BENCH_REPORT_H_
#define NV_BENCH_BENCH_REPORT_H_

int print_report(int argc, char** argv);

#endif  // NV_BENCH_BENCH_REPORT_H_
