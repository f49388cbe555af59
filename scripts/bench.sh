#!/usr/bin/env bash
# Runs the benchmark suite of a release build and prints its table.
#
#   bash scripts/bench.sh BUILD_DIR
#
# Generates the question databases (BUILD_DIR/bench-data, removed again at
# the end unless NV_BENCH_KEEP=1), runs the timed benchmarks with
# repetitions, measures resident memory in one process per database and
# side, and prints the table (also kept in BUILD_DIR/bench-results).
# NV_BENCH_FILTER narrows the timed benchmarks (a Google Benchmark regex).
set -euo pipefail

build=${1:?usage: bench.sh BUILD_DIR}
bin="$build/bin/nv_bench"
data="$build/bench-data"
out="$build/bench-results"
[ -x "$bin" ] || { echo "bench.sh: $bin is missing (configure with -DNV_BENCH=ON)" >&2; exit 1; }
mkdir -p "$data" "$out"
cleanup() { [ "${NV_BENCH_KEEP:-0}" = 1 ] || rm -rf "$data"; }
trap cleanup EXIT

echo "bench: generating the question databases in $data"
start=$(date +%s)
"$bin" make "$data" Q10K
# The two large ones side by side: each is one process on one core.
"$bin" make "$data" Q1M & first=$!
"$bin" make "$data" Q1M250 & second=$!
wait "$first"
wait "$second"
echo "bench: generated in $(( $(date +%s) - start )) s"

echo "bench: timing (median of 5 repetitions)"
"$bin" --nv_data="$data" \
  --benchmark_filter="${NV_BENCH_FILTER:-.}" \
  --benchmark_repetitions=5 --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/times.json" --benchmark_out_format=json >"$out/console.txt"

echo "bench: resident memory"
: >"$out/memory.jsonl"
for db in Q10K Q1M; do
  for side in module raw; do
    "$bin" memory "$data" "$db" "$side" >>"$out/memory.jsonl"
  done
done

echo
"$bin" report "$out/times.json" "$out/memory.jsonl" | tee "$out/table.txt"

# The bulk import of nvqdb (questions per second), when it was built.
if [ -x "$build/bin/bench_import" ]; then
  echo
  echo "bench: bulk import into a fresh question data file"
  "$build/bin/bench_import" --benchmark_min_time=0.1 2>/dev/null | grep -E '^BM_' | tee "$out/import.txt"
fi
