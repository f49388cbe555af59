#!/usr/bin/env bash
# Whether a sysop's background import moves an honest caller's echo: 248
# telnet callers typing, one timed caller, and a sysop who starts the import
# of a pack between two quiet spells (nv_import_latency).
#
#   bash scripts/import_latency.sh [BUILD_DIR] [KEYS]   (make latency uses build/bench)
#   CROWD=248 RATE=20000 GAP_US=1000                    (the crowd; the pause between timed keys)
#   INTERVAL=1 QUESTIONS=30                             (seconds between the import's steps; the pack)
#   NO_ROOM=1                                           (without the trivia room, whose pool reads
#                                                        again after every new question)
#
# Makes a host directory in a temporary folder (nvhost init, the callers'
# and the sysop's accounts, the module's import interval set to INTERVAL
# seconds, a pack of QUESTIONS questions made with nvqdb pack), starts
# nvhost on it with a telnet listener on a free loopback port, runs
# nv_import_latency and stops the host by its PID.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
keys="${2:-20000}"
crowd="${CROWD:-248}"
rate="${RATE:-20000}"
gap="${GAP_US:-1000}"
interval="${INTERVAL:-1}"
questions="${QUESTIONS:-30}"
nvhost="$build/bin/nvhost"
nvqdb="$build/bin/nvqdb"
tool="$build/bin/nv_import_latency"
for t in "$nvhost" "$nvqdb" "$tool"; do
  [ -x "$t" ] || { echo "import latency: $t is missing; build first" >&2; exit 1; }
done

dir="$(mktemp -d /tmp/nvhost_import_latency_XXXXXX)"
log="$dir.log"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir" "$log"
}
trap cleanup EXIT

host="$dir/host"
"$nvhost" --dir "$host" init >/dev/null
password="latency-$RANDOM-$RANDOM"
printf '%s\n' "$password" | "$nvhost" --dir "$host" user add Caller >/dev/null
printf '%s\n' "$password" | "$nvhost" --dir "$host" user add Sysop --sysop >/dev/null
# The seconds between two questions (option 5 of the module's message file).
sed -i "s/^\(option 5 number 1 20 = \).*/\1$interval/" "$host/NV_TRVNT.MCV"
grep -q "^option 5 number 1 20 = $interval\$" "$host/NV_TRVNT.MCV" || { echo "import latency: no option 5" >&2; exit 1; }
{
  echo 'category,question,answer,points'
  for i in $(seq "$questions"); do echo "Latency,Question $i of the latency pack: which answer is right?,ANSWER $i,$((1 + i % 5))"; done
} >"$dir/pack.csv"
[ -n "${NO_ROOM:-}" ] && rm -f "$host/NV_TRGAM.MDF"
"$nvqdb" pack "$dir/pack.csv" -o "$host/LATENCY.QDB" --category Latency --title "Latency pack" >/dev/null
"$nvhost" --dir "$host" --listen 127.0.0.1:0 --max-channels 250 --max-per-address 0 --login-timeout 0 2>"$log" &
pid=$!
for _ in $(seq 100); do
  grep -q "question service active" "$log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
port="$(sed -n 's/^[0-9-]* [0-9:]* listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -1)"
[ -n "$port" ] || { echo "import latency: nvhost did not listen" >&2; cat "$log" >&2; exit 1; }
echo "import latency: $keys keys without and with the import, telnet $port, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$tool" --telnet "$port" --user Caller --password "$password" --sysop Sysop --sysop-password "$password" \
  --dir "$host" --pack "Latency pack" --keys "$keys" --gap-us "$gap" --crowd "$crowd" --rate "$rate" \
  --interval "$interval"
