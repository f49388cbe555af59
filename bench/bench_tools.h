// The figures measured outside the timed benchmarks, one JSON line each:
//
//   nv_bench files ROOT NVQDB
//
// - bytes per question of each database's data file against the natural
//   file of the floor (goal: within 1.1);
// - nvqdb import of 10,000 and 1,000,000 questions from CSV into a fresh
//   file (questions a second, goal 100,000 or more at 1,000,000; peak
//   resident memory, goal below 64 MB), against the sqlite3 shell's
//   .import of the same CSV into the natural table with the same indexes
//   (category and answer; goal within 1.3; the category alone for
//   reference), and the bytes per question of the two files (goal within
//   1.1); with NV_BENCH_IMPORT_10M=1 the same at 10,000,000 questions;
// - nvqdb export (CSV and JSON) and list of Q10K and Q1M against the
//   sqlite3 shell selecting the same columns from the natural file (goal:
//   within 2; peak resident memory below 64 MB).
//
// Each tool runs as a child process; its wall time is taken around it and
// its peak resident memory from wait4. A line reads {"op", "db", "value",
// "unit", and "base" (the figure compared with) or "max" / "min" (a fixed
// goal), "goal_ratio" (the most value / base may be)}.
#ifndef NV_BENCH_BENCH_TOOLS_H_
#define NV_BENCH_BENCH_TOOLS_H_

int files_probe(int argc, char** argv);

#endif  // NV_BENCH_BENCH_TOOLS_H_
