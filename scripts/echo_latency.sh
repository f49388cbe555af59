#!/usr/bin/env bash
# Keystroke-to-echo times of telnet, SSH, the web terminal, RLogin and a
# native door, side by side, each with a crowd typing beside it, and the
# floors they are held to: a plain epoll echo server for telnet, OpenSSH's
# sshd on a pty for SSH.
#
#   bash scripts/echo_latency.sh [BUILD_DIR] [KEYS]    (make latency uses build/bench)
#   CROWD=200 RATE=20000                               (the crowd: sessions, keys/s in all)
#   DOORS=244 bash scripts/echo_latency.sh             (that many doors more in the room; no crowd then)
#
# The sshd floor is Debian's openssh-server (scripts/deps.sh latency) run
# privately: its own configuration, host key and port on 127.0.0.1, the
# login of the user running this script by a key made for the run, and a
# pty whose command is cat (the kernel's line discipline echoes). Without
# /usr/sbin/sshd, or when it will not start here, its row says why.
#
# Makes a host directory in a temporary folder (nvhost init, one caller),
# starts nvhost on it with every listener on free loopback ports and the
# door socket, runs nv_echo_latency against them and stops the host by its
# PID. With DOORS the doors' resident memory is printed first, and the
# echoes are timed with that crowd in the trivia room (the host takes 250
# channels at most; with the six timed clients, DOORS=244 fills them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
keys="${2:-5000}"
doors="${DOORS:-0}"
crowd="${CROWD:-200}"
# The doors and the crowd do not both fit in the host's 250 channels.
if [ "$doors" -gt 0 ] && [ -z "${CROWD:-}" ]; then crowd=0; fi
rate="${RATE:-20000}"
nvhost="$build/bin/nvhost"
tool="$build/bin/nv_echo_latency"
for t in "$nvhost" "$tool"; do
  [ -x "$t" ] || { echo "latency: $t is missing; build first" >&2; exit 1; }
done

dir="$(mktemp -d /tmp/nvhost_latency_XXXXXX)"
log="$dir.log"
pid=""
sshd_pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; wait "$sshd_pid" 2>/dev/null || true; fi
  rm -rf "$dir" "$log"
}
trap cleanup EXIT

"$nvhost" --dir "$dir/host" init >/dev/null
password="latency-$RANDOM-$RANDOM"
printf '%s\n' "$password" | "$nvhost" --dir "$dir/host" user add Caller >/dev/null
"$nvhost" --dir "$dir/host" --listen 127.0.0.1:0 --ssh-listen 127.0.0.1:0 --web-listen 127.0.0.1:0 \
  --rlogin-listen 127.0.0.1:0 --door-tag BENCH --max-channels 250 --max-per-address 0 --login-timeout 0 \
  2>"$log" &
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
# The private sshd: a free port is found by trying.
sshd_bin=/usr/sbin/sshd
sshd_args=(--sshd-note "OpenSSH's sshd is not installed (bash scripts/deps.sh latency)")
if [ -x "$sshd_bin" ]; then
  s="$dir/sshd"
  mkdir -p "$s"
  ssh-keygen -q -t ed25519 -N '' -f "$s/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$s/user_key"
  cp "$s/user_key.pub" "$s/authorized_keys"
  # Run as root, sshd wants its privilege separation directory.
  if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd; fi
  for _ in 1 2 3 4 5; do
    sshd_port=$((20000 + RANDOM % 40000))
    cat >"$s/config" <<CONFIG
Port $sshd_port
ListenAddress 127.0.0.1
HostKey $s/host_key
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized_keys
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
ForceCommand cat
MaxStartups 64:30:256
LogLevel INFO
CONFIG
    "$sshd_bin" -D -e -f "$s/config" 2>"$s/log" &
    sshd_pid=$!
    for _ in $(seq 50); do
      grep -q "Server listening" "$s/log" && break
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q "Server listening" "$s/log"; then
      sshd_args=(--sshd "$sshd_port" --sshd-user "$(id -un)" --sshd-key "$s/user_key")
      break
    fi
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    sshd_pid=""
    sshd_args=(--sshd-note "sshd would not start here: $(head -1 "$s/log")")
  done
fi
echo "latency: $keys keys each, telnet $telnet_port, SSH $ssh_port, web $web_port, RLogin $rlogin_port, door"
"$tool" --telnet "$telnet_port" --ssh "$ssh_port" --web "$web_port" --user Caller --password "$password" --keys "$keys" \
  --rlogin "$rlogin_port" --door "$nvhost" --dir "$dir/host" --doors "$doors" --crowd "$crowd" --rate "$rate" \
  "${sshd_args[@]}"
