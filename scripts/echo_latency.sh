#!/usr/bin/env bash
# Keystroke-to-echo times of telnet, SSH and the web terminal, side by side.
#
#   bash scripts/echo_latency.sh [BUILD_DIR] [KEYS]    (make latency uses build/release)
#
# Makes a host directory in a temporary folder (nvhost init, one caller),
# starts nvhost on it with all three listeners on free loopback ports,
# runs nv_echo_latency against them and stops the host by its PID.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
keys="${2:-2000}"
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
  --max-per-address 0 2>"$log" &
pid=$!
# The port of a "... listening on 127.0.0.1:PORT" line; $1 is what stands
# between the time stamp and "listening".
port_of() { sed -n "s/^[0-9-]* [0-9:]* ${1}listening on 127\\.0\\.0\\.1:\\([0-9]*\\)$/\\1/p" "$log" | head -1; }
for _ in $(seq 100); do
  grep -q "web listening on" "$log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
telnet_port="$(port_of "")"
ssh_port="$(port_of "SSH ")"
web_port="$(port_of "web ")"
echo "latency: $keys keys each, telnet $telnet_port, SSH $ssh_port, web $web_port"
"$tool" --telnet "$telnet_port" --ssh "$ssh_port" --web "$web_port" --user Caller --password "$password" --keys "$keys"
