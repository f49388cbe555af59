#!/usr/bin/env bash
# Runs the benchmark suite of a release build and prints its table.
#
#   bash scripts/bench.sh BUILD_DIR
#
# Generates the question databases (BUILD_DIR/bench-data, removed again at
# the end unless NV_BENCH_KEEP=1), runs the timed benchmarks with
# repetitions (one process per database, so that each keeps its site open),
# measures resident memory in one process per database and side, measures
# the file sizes and the bulk tools (nvqdb import, export, list) as child
# processes, and prints the table (also kept in BUILD_DIR/bench-results),
# then the trivia room's own table (nv_bench_room, at scale on Q1M).
# NV_BENCH_FILTER narrows the timed benchmarks (a Google Benchmark regex).
# NV_BENCH_10M=1 also generates Q10M (ten million questions: about three
# minutes and 4 GB more) and measures the room at scale on it.
set -euo pipefail

build=${1:?usage: bench.sh BUILD_DIR}
bin="$build/bin/nv_bench"
nvqdb="$build/bin/nvqdb"
data="$build/bench-data"
out="$build/bench-results"
[ -x "$bin" ] || { echo "bench.sh: $bin is missing (configure with -DNV_BENCH=ON)" >&2; exit 1; }
[ -x "$nvqdb" ] || { echo "bench.sh: $nvqdb is missing" >&2; exit 1; }
mkdir -p "$data" "$out"
cleanup() { [ "${NV_BENCH_KEEP:-0}" = 1 ] || rm -rf "$data"; }
trap cleanup EXIT

start=$(date +%s)
if [ "${NV_BENCH_REUSE:-0}" = 1 ] && [ -f "$data/Q1M250/NATURAL.DB" ]; then
  echo "bench: reusing the question databases in $data"
else
  echo "bench: generating the question databases in $data"
  "$bin" make "$data" Q10K
  # The two large ones side by side: each is one process on one core.
  "$bin" make "$data" Q1M & first=$!
  "$bin" make "$data" Q1M250 & second=$!
  wait "$first"
  wait "$second"
  echo "bench: generated in $(( $(date +%s) - start )) s"
fi
if [ "${NV_BENCH_10M:-0}" = 1 ] && ! { [ "${NV_BENCH_REUSE:-0}" = 1 ] && [ -f "$data/Q10M/NATURAL.DB" ]; }; then
  echo "bench: generating Q10M in $data"
  "$bin" make "$data" Q10M
fi

echo "bench: timing (median of 5 repetitions)"
times=()
for db in Q10K Q1M Q1M250; do
  "$bin" --nv_data="$data" \
    --benchmark_filter="${NV_BENCH_FILTER:-.}/$db\$" \
    --benchmark_repetitions=5 --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/times-$db.json" --benchmark_out_format=json >"$out/console-$db.txt"
  times+=("$out/times-$db.json")
done
# The reads on a cold OS cache, in a process of their own: what they drop
# from the cache would slow the warm rows interleaved with them. A round
# reads from the disk, whose latency varies: a longer run per repetition.
for db in Q10K Q1M Q1M250; do
  "$bin" --nv_data="$data" --nv_os_cold \
    --benchmark_filter="${NV_BENCH_FILTER:-.}/$db\$" \
    --benchmark_repetitions=5 --benchmark_min_time=1 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/times-os-$db.json" --benchmark_out_format=json >"$out/console-os-$db.txt"
  # A filter that leaves none of them out writes nothing.
  if [ -s "$out/times-os-$db.json" ]; then times+=("$out/times-os-$db.json"); fi
done

echo "bench: resident memory after 100,000 draws"
: >"$out/memory.jsonl"
for db in Q10K Q1M Q1M250; do
  for side in module raw; do
    "$bin" memory "$data" "$db" "$side" >>"$out/memory.jsonl"
  done
done

echo "bench: file sizes and the bulk tools"
"$bin" files "$data" "$nvqdb" >"$out/files.jsonl" || echo "bench: a tool failed (its rows show no figure)"

echo
"$bin" report "$out/memory.jsonl" "$out/files.jsonl" "${times[@]}" | tee "$out/table.txt"

# The trivia room's goals, in a table of their own.
if [ -x "$build/bin/nv_bench_room" ]; then
  echo
  "$build/bin/nv_bench_room" --nv_data="$data" | tee "$out/room.txt"
  if [ "${NV_BENCH_10M:-0}" = 1 ]; then
    "$build/bin/nv_bench_room" scale "$data" Q10M | tee -a "$out/room.txt"
  fi
fi
# A tick of the background import against one durable commit.
if [ -x "$build/bin/nv_bench_import_step" ]; then
  echo
  "$build/bin/nv_bench_import_step" | tee "$out/import_step.txt"
fi
echo "bench: $(( $(date +%s) - start )) s in all"
