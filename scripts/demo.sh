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
# Ctrl-C for telnet on 127.0.0.1:2323, SSH on 127.0.0.1:2222, the web
# terminal (and the leaderboards) on 127.0.0.1:8023 and RLogin for trusted
# boards on 127.0.0.1:5513 (DEMO_LISTEN, DEMO_SSH_LISTEN, DEMO_WEB_LISTEN
# and DEMO_RLOGIN_LISTEN override them). A trusted board DEMO, allowed
# from 127.0.0.1, gets a fresh secret, which is printed with a plink line
# that logs in as one of its players; the door socket is on, with the
# board tag LOCAL for native doors.
# The board is named DEMO_NAME (default "Norvane BBS"). A tour from one
# machine opens more connections at once than the host lets one address
# have by default (4), so the demo allows 16 (DEMO_MAX_PER_ADDRESS) and
# says so.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
listen="${DEMO_LISTEN:-127.0.0.1:2323}"
ssh_listen="${DEMO_SSH_LISTEN:-127.0.0.1:2222}"
web_listen="${DEMO_WEB_LISTEN:-127.0.0.1:8023}"
rlogin_listen="${DEMO_RLOGIN_LISTEN:-127.0.0.1:5513}"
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

board_secret="$("$nvhost" --dir "$demo" board add DEMO "Demo Board" --from 127.0.0.1 | sed -n 's/.*shown only now: //p')"
# A saved PuTTY session carries the board's form: "[TAG]Name" as the local
# user and the room's door code as the terminal type.
putty_sessions="$demo/putty/.putty/sessions"
mkdir -p "$putty_sessions"
printf 'LocalUserName=[DEMO]Guest\nTerminalType=xtrn=trivia\n' > "$putty_sessions/demo-board"
cat > "$demo/DOOR32.SYS" <<DROP
0
0
38400
Demo Board
1
Door Guest
DoorGuest
10
30
1
1
DROP

host="${listen%:*}"; port="${listen##*:}"
ssh_host="${ssh_listen%:*}"; ssh_port="${ssh_listen##*:}"
rlogin_host="${rlogin_listen%:*}"; rlogin_port="${rlogin_listen##*:}"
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
  Leaderboards:    http://$web_listen/leaders   (and /leaders.json)

  Trusted board:   DEMO (Demo Board, from 127.0.0.1), secret $board_secret
  As its player, straight into the room ("leave" ends the call):
                   HOME=$demo/putty plink -load demo-board -rlogin -P $rlogin_port -l $board_secret $rlogin_host
                   TERM=xtrn=trivia rlogin -p $rlogin_port -l '[DEMO]Guest:$board_secret' $rlogin_host
  A native door:   $nvhost --dir $demo door $demo/DOOR32.SYS
  Stop with:       Ctrl-C

  One address may have $per_address connections at once here (the host's default is 4),
  so that telnet, SSH and the browser can all be open from this machine.

INFO
exec "$nvhost" --dir "$demo" --listen "$listen" --ssh-listen "$ssh_listen" --web-listen "$web_listen" \
  --rlogin-listen "$rlogin_listen" --door-tag LOCAL \
  --max-per-address "$per_address"
