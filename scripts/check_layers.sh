#!/usr/bin/env bash
# Checks that every folder includes only the folders below it, and that the
# rules with one home (docs/ARCHITECTURE.md) are not written again.
#
# Usage: scripts/check_layers.sh [SOURCE_DIR]
# Prints each include that reaches a folder its file may not use, and each
# line that writes a rule outside its home, and exits 1 when there is one.
# tests/ and fuzz/ are not checked: they may reach every layer.
set -euo pipefail

root=${1:-$(dirname "$0")/..}
cd "$root"

# Each row: a folder, then the folders that its files may include (a folder
# may always include itself). The longest matching folder decides. Only
# nvhost's init, which makes an empty question database and category list,
# reaches into the module's store, and only nvqdb judge into the trivia
# room's answer check (it judges by the room's own code).
rules=(
  "host/                       "
  "include/                    "
  "runtime/                    host/"
  "triviant/core/              host/ include/"
  "triviant/store/             triviant/core/ host/ include/"
  "triviant/service/           triviant/store/ triviant/core/ host/ include/"
  "triviant/import/            triviant/store/ triviant/core/ host/ include/"
  "triviant/screens/framework/ triviant/store/nv_genlst.h triviant/core/ host/ include/"
  "triviant/screens/question/  triviant/screens/framework/ triviant/import/ triviant/store/ triviant/core/ host/ include/"
  "triviant/screens/category/  triviant/screens/framework/ triviant/import/ triviant/store/ triviant/core/ host/ include/"
  "triviant/screens/picker/    triviant/screens/framework/ triviant/import/ triviant/store/ triviant/core/ host/ include/"
  "triviant/shell/             triviant/ host/ include/"
  "server/                     runtime/ host/ include/"
  "server/host_init            triviant/store/ triviant/core/ runtime/ host/ include/"
  "formats/                    triviant/store/ triviant/core/ runtime/ host/ include/"
  "tools/                      formats/ triviant/store/ triviant/core/ runtime/ host/ include/"
  "tools/verb_judge            tools/ modules/trivia/ formats/ triviant/store/ triviant/core/ runtime/ host/ include/"
  "modules/                    formats/ host/ include/"
  "bench/                      tests/harness/ modules/ formats/ triviant/store/ triviant/core/ runtime/ host/ include/"
)

# The rule row for a file: the longest folder that starts its path.
rule_for() {
  local file=$1 best="" row folder
  for row in "${rules[@]}"; do
    folder=${row%% *}
    if [[ $file == "$folder"* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  [[ -n $best ]] || return 1
  for row in "${rules[@]}"; do
    if [[ ${row%% *} == "$best" ]]; then echo "$row"; return 0; fi
  done
}

bad=0
while IFS= read -r file; do
  row=$(rule_for "$file") || continue
  read -r own allowed <<<"$row" || true
  while IFS=: read -r line target; do
    ok=0
    [[ $target == "$own"* ]] && ok=1
    for prefix in $allowed; do
      [[ $target == "$prefix"* ]] && ok=1
    done
    # An include without a folder is a system or sibling header.
    [[ $target == */* ]] || ok=1
    if [[ $ok -eq 0 ]]; then
      echo "$file:$line: includes \"$target\", which $own may not use"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find host include runtime triviant server formats tools modules bench \
           -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) 2>/dev/null | sort)

# Each row: a rule, the one file allowed to write it (and any folder where
# the same text means something else), the folders to look in, and an
# extended regular expression for the code (comments taken out) that writes
# it again (letters and digits: a test of the digits and of the bytes from
# 128 up on one line). The load generator's 250 is a number of sessions.
no_second=(
  "a-second-UTF-8-codec|runtime/utf8.cpp|host include runtime triviant server formats tools modules bench|0x[Ee]0[)] *== *0x[Cc]0|0x[Cc]0[)] *[!=]= *0x80|0x[Cc]0 *[|] *[(]"
  "a-locale-letter-case|host/ascii_case.h|host include runtime triviant server formats tools modules bench|(^|[^A-Za-z0-9_])(toupper|tolower)[[:space:]]*[(]"
  "a-hand-rolled-letter-case|host/ascii_case.h|host include runtime triviant server formats tools modules bench|'[aA]' *[-+] *'[aA]'|(^|[^%])[-+]=? *32([^0-9]|$)"
  "letters-and-digits-in-small-letters|host/letters_and_digits.h|host include runtime triviant server formats tools modules bench|<= *'9'.*(>= *(0x80|128)|> *(0x7[Ff]|127))([^0-9]|$)|(>= *(0x80|128)|> *(0x7[Ff]|127))([^0-9]|$).*<= *'9'"
  "the-category-maximum-as-a-number|include/nv_trvnt.h tools/load/|include triviant formats tools modules|(^|[^A-Za-z0-9_.])250([^0-9]|$)"
)
for row in "${no_second[@]}"; do
  IFS='|' read -r what allowed folders pattern <<<"$row"
  home=${allowed%% *}
  while IFS= read -r file; do
    skip=0
    for prefix in $allowed; do [[ $file == "$prefix"* ]] && skip=1; done
    [[ $skip -eq 1 ]] && continue
    while IFS= read -r hit; do
      echo "$hit: writes ${what//-/ }, whose home is $home"
      bad=1
    done < <(awk -v re="$pattern" '
      { code = $0; sub(/\/\/.*/, "", code) }
      code ~ re { print FILENAME ":" FNR }' "$file")
  done < <(for f in $folders; do find "$f"* -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) 2>/dev/null || true; done | sort -u)
done

if [[ $bad -ne 0 ]]; then
  echo "check_layers: a folder includes a folder above it, or a rule is written outside its home (see docs/ARCHITECTURE.md)" >&2
  exit 1
fi
echo "check_layers: every include points downward, and every rule is written once"
