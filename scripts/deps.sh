#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, if missing.
# Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format
  libsqlite3-dev sqlite3 libuv1-dev libtelnet-dev libvterm-dev libcrypt-dev
  nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  dpkg-dev file systemd lintian
  libssh-dev libwebsockets-dev libwebsockets-evlib-uv libjs-xterm node-xterm openssh-client sshpass chromium
  libssl-dev putty-tools rsh-redone-client
)

# make fuzz needs clang and its fuzzer runtime; make latency OpenSSH's
# server, run privately as the SSH floor (no service is needed).
if [ "${1:-}" = fuzz ]; then packages+=(clang libclang-rt-14-dev); fi
if [ "${1:-}" = latency ]; then packages+=(openssh-server); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
