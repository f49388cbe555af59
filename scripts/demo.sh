#!/usr/bin/env bash
# Prepares a demo host directory and starts nvhost on it in the foreground.
#
#   bash scripts/demo.sh [BUILD_DIR]      (make demo uses build/release)
#
# The directory BUILD_DIR/demo is made anew each time by nvhost init (the
# message files and module descriptors), then a question database and its category list filled from
# data/questions.csv by nvqdb import-main, the question pack SPACE.QDB built
# from data/packs/ by nvqdb pack, and three accounts (a sysop and two callers)
# with fresh random passwords, which are printed. Then nvhost listens until
# Ctrl-C for telnet on 127.0.0.1:2323, SSH on 127.0.0.1:2222 and the web
# terminal on 127.0.0.1:8023 (DEMO_LISTEN, DEMO_SSH_LISTEN and
# DEMO_WEB_LISTEN override them). The board is named DEMO_NAME (default
# "Norvane BBS"). A tour from one machine opens more connections at once
# than the host lets one address have by default (4), so the demo allows
# 16 (DEMO_MAX_PER_ADDRESS) and says so.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
listen="${DEMO_LISTEN:-127.0.0.1:2323}"
ssh_listen="${DEMO_SSH_LISTEN:-127.0.0.1:2222}"
web_listen="${DEMO_WEB_LISTEN:-127.0.0.1:8023}"
board_name="${DEMO_NAME:-Norvane BBS}"
per_address="${DEMO_MAX_PER_ADDRESS:-16}"
nvhost="$build/bin/nvhost"
nvqdb="$build/bin/nvqdb"
demo="$build/demo"

for tool in "$nvhost" "$nvqdb"; do
  [ -x "$tool" ] || { echo "demo: $tool is missing; build first (make build)" >&2; exit 1; }
done
for lib in libnv_trvnt.so libnv_trgam.so; do
  [ -f "$build/lib/$lib" ] || { echo "demo: $build/lib/$lib is missing; build first" >&2; exit 1; }
done
if [ -f "$demo/NVHOST.LCK" ] && ! flock -n "$demo/NVHOST.LCK" true; then
  echo "demo: a host is running on $demo already; stop it first" >&2
  exit 1
fi

echo "demo: preparing $demo"
rm -rf "$demo"
# The board's own file (its name, sign-up, texts), the message files, the
# descriptors naming the modules in $build/lib, an empty question database
# and the category list.
"$nvhost" --dir "$demo" init --name "$board_name" >/dev/null

# The questions go in under their categories with the module's own rules
# (names upper-cased, each new category the lowest free number); every
# category takes part in the GENERAL mix.
echo "demo: filling the question database from data/questions.csv"
"$nvqdb" --dir "$demo" import-main "$root/data/questions.csv" --general | sed 's/^/demo: /'

# The pack: header fields from SPACE.ini, questions from SPACE.csv.
declare -A pack=()
while IFS= read -r line; do
  case "$line" in ''|';'*) continue ;; esac
  key="${line%%=*}"; value="${line#*=}"
  key="${key// /}"; value="${value# }"
  pack[$key]="$value"
done < "$root/data/packs/SPACE.ini"
"$nvqdb" pack "$root/data/packs/SPACE.csv" -o "$demo/SPACE.QDB" --title "${pack[title]}" \
  --category "${pack[category]}" --summary "${pack[summary]}" --details "${pack[details]}" >/dev/null

password() { head -c 512 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 12; }
sysop_pw="$(password)"
caller_pw="$(password)"
caller2_pw="$(password)"
printf '%s\n' "$sysop_pw" | "$nvhost" --dir "$demo" user add Sysop --sysop >/dev/null
printf '%s\n' "$caller_pw" | "$nvhost" --dir "$demo" user add Player >/dev/null
printf '%s\n' "$caller2_pw" | "$nvhost" --dir "$demo" user add Player2 >/dev/null

host="${listen%:*}"; port="${listen##*:}"
ssh_host="${ssh_listen%:*}"; ssh_port="${ssh_listen##*:}"
hint=""
command -v telnet >/dev/null || hint="   (no telnet client here: apt-get install telnet)"
cat <<INFO

  Demo host "$board_name" ready in $demo

  Sysop account:   Sysop   password $sysop_pw   (1 at the main menu: Triviant, 1F its configuration)
  Caller account:  Player  password $caller_pw   (1 at the main menu: the trivia room)
  Caller account:  Player2 password $caller2_pw   (log in from a second window to play together)
  Your own:        type new at the Name: prompt to sign up as a caller

  Connect with:    telnet $host $port$hint
                   ssh -p $ssh_port Player@$ssh_host
                   http://$web_listen/   (in a web browser)
  Stop with:       Ctrl-C

  One address may have $per_address connections at once here (the host's default is 4),
  so that telnet, SSH and the browser can all be open from this machine.

INFO
exec "$nvhost" --dir "$demo" --listen "$listen" --ssh-listen "$ssh_listen" --web-listen "$web_listen" \
  --max-per-address "$per_address"
