#!/usr/bin/env bash
# make fuzz: builds the fuzz targets with clang and libFuzzer, runs each for
# FUZZ_SECONDS (default 60) on a copy of its seed corpus, and prints the
# executions and crashes per target. Exits non-zero when any target crashed;
# the crashing inputs are left in fuzz/crashes/TARGET/, where the test suite
# replays them once they are committed.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
jobs=${FUZZ_JOBS:-$(nproc)}
goal=1000000

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNV_FUZZ=ON -DNV_TESTS=OFF -DNV_BENCH=OFF >/dev/null || exit 2
cmake --build "$build" -j "$(nproc)" --target fuzz_all >/dev/null || exit 2

targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done

run_one() {
  local t=$1
  local work=$build/corpus/$t
  mkdir -p "$work" "fuzz/crashes/$t"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -detect_leaks=0 \
    -rss_limit_mb=2048 -artifact_prefix="fuzz/crashes/$t/" "$work" "fuzz/corpus/$t" \
    >"$build/$t.log" 2>&1
  echo $? >"$build/$t.rc"
}

echo "fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '\n%-16s %12s %10s %8s  %s\n' target executions "exec/s" crashes "goal: ${goal} executions"
for t in "${targets[@]}"; do
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' | tail -1)
  rc=$(cat "$build/$t.rc")
  crashes=0
  if [ "$rc" -ne 0 ]; then crashes=1; failed=1; fi
  verdict=missed
  if [ "${execs:-0}" -ge "$goal" ] && [ "$crashes" -eq 0 ]; then verdict=met; fi
  printf '%-16s %12s %10s %8s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "$crashes" "$verdict"
  if [ "$rc" -ne 0 ]; then
    grep -m1 -E 'ERROR|SUMMARY|deadly signal|Timeout' "$build/$t.log" | sed 's/^/    /'
    echo "    log: $build/$t.log; inputs: fuzz/crashes/$t/"
  fi
done
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
exit "$failed"
