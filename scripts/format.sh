#!/usr/bin/env bash
# Formats the project's C and C++ sources with clang-format (.clang-format),
# or checks that they are formatted.
#
# Usage: scripts/format.sh [--check] [SOURCE_DIR]
# Without --check it rewrites every file that differs. With --check it
# changes nothing, lists each file that differs, and exits 1 when there is
# one. The layout is clang-format 14's (Debian bookworm, scripts/deps.sh);
# another version may lay out a few constructs its own way, so the check
# says so and passes rather than fail on the version.
set -euo pipefail

check=0
if [[ ${1:-} == --check ]]; then check=1; shift; fi
root=${1:-$(dirname "$0")/..}
cd "$root"

tool=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then tool=$candidate; break; fi
done
if [[ -z $tool ]]; then
  echo "format: clang-format not found (scripts/deps.sh installs it)" >&2
  exit 1
fi
version=$("$tool" --version | sed -nE 's/.*version ([0-9]+)\..*/\1/p')

files=()
while IFS= read -r f; do files+=("$f"); done < <(
  find host include runtime triviant server formats tools modules bench tests fuzz \
    -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) 2>/dev/null | sort)

if [[ $check -eq 0 ]]; then
  "$tool" -i --style=file "${files[@]}"
  exit 0
fi

if [[ $version != 14 ]]; then
  echo "format: $tool is version ${version:-unknown}, the layout is clang-format 14's; not checked" >&2
  exit 0
fi
# clang-format names each place that differs ("FILE:LINE:COL: error: code
# should be clang-formatted"); the list shows each file once. A failure
# that names no such place (an unreadable .clang-format) fails the check.
status=0
out=$("$tool" --dry-run --Werror --style=file "${files[@]}" 2>&1) || status=$?
differ=$(sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
if [[ $status -ne 0 && -z $differ ]]; then
  echo "$out" >&2
  echo "format: $tool failed" >&2
  exit 1
fi
bad=0
while IFS= read -r f; do
  [[ -n $f ]] || continue
  echo "$f: differs from .clang-format (make format rewrites it)"
  bad=1
done <<<"$differ"
if [[ $bad -ne 0 ]]; then
  echo "format: some files are not formatted (run make format)" >&2
  exit 1
fi
echo "format: every source is formatted"
