#!/usr/bin/env bash
# The layer check itself: it passes on a downward tree and names each
# include that points up or sideways, and each rule written outside its
# home, in a small tree of its own.
set -euo pipefail
check=${1:?usage: test_check_layers.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" > "$tree/$1"; }
put triviant/core/a.h '#include "host/host.h"'
put triviant/store/b.cpp '#include "triviant/core/a.h"'
put triviant/shell/c.cpp '#include "triviant/screens/question/q.h"'
put tools/t.cpp '#include "formats/f.h"'
put host/ascii_case.h "static inline char up(char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }"
put host/letters_and_digits.h "    if ((b >= '0' && b <= '9') || b >= 0x80) key.push_back(b);"
put triviant/store/n.h '// The list holds up to 250 categories.'
put tools/load/l.cpp 'for (int i = 0; i < 250; i++) launch();'
bash "$check" "$tree" >/dev/null || { echo "FAIL: a downward tree was refused"; exit 1; }

# The check fails on the tree with file holding line, and names the file
# and line with what it says of them.
refused() {
  local file=$1 line=$2 says=$3 out
  put "$file" "$line"
  if out=$(bash "$check" "$tree" 2>&1); then
    echo "FAIL: $file with $line passed"; exit 1
  fi
  grep -q "^$file:1: $says" <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
  rm "$tree/$file"
}

# Each row: a file, an include it may not have.
cases=(
  "triviant/store/x.cpp triviant/shell/nv_globals.h"
  "triviant/core/x.cpp triviant/store/nv_qdb.h"
  "triviant/screens/question/x.cpp triviant/screens/category/nv_cated.h"
  "triviant/screens/picker/x.h triviant/shell/nv_menu.h"
  "tools/x.cpp server/options.h"
  "bench/x.cpp tools/nvqdb_file.h"
  "modules/trivia/x.cpp triviant/store/nv_trcat.h"
  "runtime/x.cpp server/server.h"
  "host/x.h runtime/nvrt.h"
)
for row in "${cases[@]}"; do
  read -r file include <<<"$row"
  refused "$file" "#include \"$include\"" "includes \"$include\""
done

# Each row: a file, the rule it breaks, the line that breaks it.
rule_cases=(
  "formats/x.cpp|a second UTF 8 codec|  if ((b & 0xE0) == 0xC0) return 2;"
  "server/x.cpp|a locale letter case|  c = std::toupper(static_cast<unsigned char>(c));"
  "modules/trivia/x.cpp|a hand rolled letter case|  if (c >= 'A' && c <= 'Z') c += 32;"
  "tools/x.cpp|a hand rolled letter case|  c = static_cast<char>(c - 'a' + 'A');"
  "formats/x.cpp|letters and digits in small letters|    if ((b >= '0' && b <= '9') || b >= 0x80) out += ascii_lower(c);"
  "modules/trivia/x.cpp|letters and digits in small letters|  if (c > 127 || (c >= '0' && c <= '9')) key.push_back(c);"
  "triviant/store/x.h|the category maximum as a number|enum { kMaxEntries = 250 };"
  "tools/x.cpp|the category maximum as a number|  if (n > 250) return false;"
)
for row in "${rule_cases[@]}"; do
  IFS='|' read -r file rule line <<<"$row"
  refused "$file" "$line" "writes $rule"
done
echo "ok"
