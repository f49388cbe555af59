// The table of a benchmark run.
//
//   nv_bench report MEMORY.jsonl FILES.jsonl TIMES.json...
//
// Each TIMES.json is Google Benchmark's JSON output of a run with repetitions
// (the counters module_us and baseline_us of its median aggregates are
// read); MEMORY.jsonl holds the lines of the memory probes, FILES.jsonl
// those of nv_bench files. Prints one row per operation and database: the
// module's median, the floor's median, their ratio, the goal and whether
// it is met ("met" or "MISSED"; a missing figure is a miss), and the
// setting it ran under (cold cache, durability). Rows that compare the
// module with itself follow (the rebuild of "GENERAL" against a named
// draw; the ratios, the delayed open and the resident memory of the large
// databases against the smallest), then the file sizes and the bulk tools.
#ifndef NV_BENCH_BENCH_REPORT_H_
#define NV_BENCH_BENCH_REPORT_H_

int print_report(int argc, char** argv);

#endif  // NV_BENCH_BENCH_REPORT_H_
