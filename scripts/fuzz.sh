#!/usr/bin/env bash
# make fuzz: builds the fuzz targets with clang and libFuzzer, runs each for
# FUZZ_SECONDS (default 60) on a copy of its seed corpus, and prints the
# executions and crashes per target. Exits non-zero when any target crashed;
# the crashing inputs are left in fuzz/crashes/TARGET/, where the test suite
# replays them once they are committed.
#
# FUZZ_SECONDS_TARGET (FUZZ_SECONDS_screens=1800, say) gives one target a
# time of its own; FUZZ_TARGETS="a b" runs only those; FUZZ_JOBS how many
# run at once and JOBS how many compile at once (both default to JOBS, or
# all cores when it is not set; make fuzz passes its own JOBS).
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
build_jobs=${JOBS:-$(nproc)}
jobs=${FUZZ_JOBS:-$build_jobs}
goal=1000000

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNV_FUZZ=ON -DNV_TESTS=OFF -DNV_BENCH=OFF >/dev/null || exit 2
cmake --build "$build" -j "$build_jobs" --target fuzz_all >/dev/null || exit 2

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -ra targets <<<"$FUZZ_TARGETS"
else
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# The host directories that the file readers' targets write every input to
# go to memory when it can: the cost of a disk would be measured, not the
# reader.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=$(mktemp -d /dev/shm/nvfuzz.XXXXXX) && export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi

seconds_of() {
  local var="FUZZ_SECONDS_$1"
  echo "${!var:-$seconds}"
}

run_one() {
  local t=$1
  local work=$build/corpus/$t
  mkdir -p "$work" "fuzz/crashes/$t"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/fuzz_$t" -max_total_time="$(seconds_of "$t")" -print_final_stats=1 -timeout=10 -detect_leaks=0 \
    -rss_limit_mb=2048 -artifact_prefix="fuzz/crashes/$t/" "$work" "fuzz/corpus/$t" \
    >"$build/$t.log" 2>&1
  echo $? >"$build/$t.rc"
}

echo "fuzzing ${#targets[@]} targets for ${seconds} s each (unless set apart), $jobs at a time"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '\n%-16s %8s %12s %10s %8s  %s\n' target seconds executions "exec/s" crashes "goal: ${goal} executions"
for t in "${targets[@]}"; do
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' | tail -1)
  rc=$(cat "$build/$t.rc")
  crashes=0
  if [ "$rc" -ne 0 ]; then crashes=1; failed=1; fi
  verdict=missed
  if [ "${execs:-0}" -ge "$goal" ] && [ "$crashes" -eq 0 ]; then verdict=met; fi
  printf '%-16s %8s %12s %10s %8s  %s\n' "$t" "$(seconds_of "$t")" "${execs:-?}" "${rate:-?}" "$crashes" "$verdict"
  if [ "$rc" -ne 0 ]; then
    grep -m1 -E 'ERROR|SUMMARY|deadly signal|Timeout' "$build/$t.log" | sed 's/^/    /'
    echo "    log: $build/$t.log; inputs: fuzz/crashes/$t/"
  fi
done
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
exit "$failed"
