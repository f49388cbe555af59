#!/usr/bin/env bash
# Keystroke-to-echo times of telnet, SSH, the web terminal, RLogin and a
# native door, side by side.
#
#   bash scripts/echo_latency.sh [BUILD_DIR] [KEYS]    (make latency uses build/release)
#   DOORS=245 bash scripts/echo_latency.sh             (that many doors more in the room)
#
# Makes a host directory in a temporary folder (nvhost init, one caller),
# starts nvhost on it with every listener on free loopback ports and the
# door socket, runs nv_echo_latency against them and stops the host by its
# PID. With DOORS the doors' resident memory is printed first, and the
# echoes are timed with that crowd in the trivia room (the host takes 250
# channels at most: DOORS=245 fills them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
keys="${2:-2000}"
doors="${DOORS:-0}"
nvhost="$build/bin/nvhost"
tool="$build/bin/nv_echo_latency"
for t in "$nvhost" "$tool"; do
  [ -x "$t" ] || { echo "latency: $t is missing; build first" >&2; exit 1; }
done

dir="$(mktemp -d /tmp/nvhost_latency_XXXXXX)"
log="$dir.log"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir" "$log"
}
trap cleanup EXIT

"$nvhost" --dir "$dir/host" init >/dev/null
password="latency-$RANDOM-$RANDOM"
printf '%s\n' "$password" | "$nvhost" --dir "$dir/host" user add Caller >/dev/null
"$nvhost" --dir "$dir/host" --listen 127.0.0.1:0 --ssh-listen 127.0.0.1:0 --web-listen 127.0.0.1:0 \
  --rlogin-listen 127.0.0.1:0 --door-tag BENCH --max-channels 250 --max-per-address 0 2>"$log" &
pid=$!
# The port of a "... listening on 127.0.0.1:PORT" line; $1 is what stands
# between the time stamp and "listening".
port_of() { sed -n "s/^[0-9-]* [0-9:]* ${1}listening on 127\\.0\\.0\\.1:\\([0-9]*\\)$/\\1/p" "$log" | head -1; }
for _ in $(seq 100); do
  grep -q "question service active" "$log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
telnet_port="$(port_of "")"
ssh_port="$(port_of "SSH ")"
web_port="$(port_of "web ")"
rlogin_port="$(port_of "RLogin ")"
echo "latency: $keys keys each, telnet $telnet_port, SSH $ssh_port, web $web_port, RLogin $rlogin_port, door"
"$tool" --telnet "$telnet_port" --ssh "$ssh_port" --web "$web_port" --user Caller --password "$password" --keys "$keys" \
  --rlogin "$rlogin_port" --door "$nvhost" --dir "$dir/host" --doors "$doors"
