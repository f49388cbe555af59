#!/usr/bin/env bash
# Prepares a demo host directory and starts nvhost on it in the foreground.
#
#   bash scripts/demo.sh [BUILD_DIR]      (make demo uses build/release)
#
# The directory BUILD_DIR/demo is made anew each time: the message file and
# module descriptors, a question database filled from data/questions.csv
# with its category list, the question pack SPACE.QDB built from
# data/packs/, and two accounts (a sysop and a caller) with fresh random
# passwords, which are printed. Then nvhost listens on 127.0.0.1:2323
# (DEMO_LISTEN overrides) until Ctrl-C.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
listen="${DEMO_LISTEN:-127.0.0.1:2323}"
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

# Splits one CSV line into the array csv_fields (fields may be quoted with
# double quotes; "" inside quotes is one quote).
csv_split() {
  local line="$1" field="" quoted=0 i c
  csv_fields=()
  for ((i = 0; i < ${#line}; i++)); do
    c="${line:i:1}"
    if ((quoted)); then
      if [ "$c" = '"' ]; then
        if [ "${line:i+1:1}" = '"' ]; then field+='"'; i=$((i + 1)); else quoted=0; fi
      else
        field+="$c"
      fi
    elif [ "$c" = '"' ]; then
      quoted=1
    elif [ "$c" = ',' ]; then
      csv_fields+=("$field")
      field=""
    else
      field+="$c"
    fi
  done
  csv_fields+=("$field")
}

# One 48-byte category entry: name (24 bytes), "NORMAL" (16), catno (32-bit
# little-endian), included in GENERAL (16-bit), two bytes of padding.
category_entry() {
  local name="$1" catno="$2" n
  printf '%s' "$name"
  head -c $((24 - ${#name})) /dev/zero
  printf 'NORMAL'
  head -c 10 /dev/zero
  n=$catno
  printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $(((n >> 8) & 255)))\\x00\\x00"
  printf '\x01\x00\x00\x00'
}

echo "demo: preparing $demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$root/data/NV_TRVNT.MCV" "$root/data/BBSFSD.MDF" "$demo/"
printf 'name = Triviant\nlibrary = %s\n' "$build/lib/libnv_trvnt.so" > "$demo/NV_TRVNT.MDF"
printf 'name = Trivia Game\nlibrary = %s\n' "$build/lib/libnv_trgam.so" > "$demo/NV_TRGAM.MDF"

# Categories: GENERAL is number 0, the others follow in the order the
# questions file first names them.
declare -A catno=([GENERAL]=0)
categories=(GENERAL)
rows=()
{
  read -r _header
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] || continue
    csv_split "$line"
    cat="${csv_fields[0]}"
    if [ -z "${catno[$cat]+x}" ]; then
      catno[$cat]=${#categories[@]}
      categories+=("$cat")
    fi
    rows+=("$line")
  done
} < "$root/data/questions.csv"

{
  printf ';\n; File: NV_TRCAT.DB\n; Date: %s\n;\n' "$(date +%m/%d/%y)"
  printf '; Comments: Triviant Category database. Please DO NOT delete.\n;\n~\n'
  for cat in "${categories[@]}"; do category_entry "$cat" "${catno[$cat]}"; done
} > "$demo/NV_TRCAT.DB"

# Every CSV field quoted, a quote inside doubled.
csv_quote() { local f="${1//\"/\"\"}"; printf '"%s"' "$f"; }

echo "demo: filling the question database (${#rows[@]} questions in ${#categories[@]} categories)"
"$nvqdb" create "$demo/NV_TRQDB.DAT" --title "Demo questions" --category GENERAL \
  --summary "The sample questions of the project" --details "data/questions.csv" >/dev/null
numbered="$demo/questions.tmp.csv"
{
  echo "category,question,answer,points"
  for line in "${rows[@]}"; do
    csv_split "$line"
    printf '%s,%s,%s,%s\n' "${catno[${csv_fields[0]}]}" "$(csv_quote "${csv_fields[1]}")" \
      "$(csv_quote "${csv_fields[2]}")" "${csv_fields[3]}"
  done
} > "$numbered"
"$nvqdb" import "$demo/NV_TRQDB.DAT" "$numbered" --format csv >/dev/null
rm -f "$numbered"

# The pack: header fields from SPACE.ini, questions from SPACE.csv.
declare -A pack=()
while IFS= read -r line; do
  case "$line" in ''|';'*) continue ;; esac
  key="${line%%=*}"; value="${line#*=}"
  key="${key// /}"; value="${value# }"
  pack[$key]="$value"
done < "$root/data/packs/SPACE.ini"
"$nvqdb" create "$demo/SPACE.QDB" --title "${pack[title]}" --category "${pack[category]}" \
  --summary "${pack[summary]}" --details "${pack[details]}" >/dev/null
"$nvqdb" import "$demo/SPACE.QDB" "$root/data/packs/SPACE.csv" --format csv >/dev/null

password() { head -c 512 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 12; }
sysop_pw="$(password)"
caller_pw="$(password)"
printf '%s\n' "$sysop_pw" | "$nvhost" --dir "$demo" user add Sysop --sysop >/dev/null
printf '%s\n' "$caller_pw" | "$nvhost" --dir "$demo" user add Player >/dev/null

host="${listen%:*}"; port="${listen##*:}"
hint=""
command -v telnet >/dev/null || hint="   (no telnet client here: apt-get install telnet)"
cat <<INFO

  Demo host ready in $demo

  Sysop account:   Sysop   password $sysop_pw   (1 at the main menu: Triviant, 1F its configuration)
  Caller account:  Player  password $caller_pw   (1 at the main menu: the trivia game)

  Connect with:    telnet $host $port$hint
  Stop with:       Ctrl-C

INFO
exec "$nvhost" --dir "$demo" --listen "$listen"
