#!/usr/bin/env bash
# make load: a bounded load on a fresh release nvhost on 127.0.0.1.
#
#   bash scripts/load.sh [BUILD_DIR]      (make load uses build/release)
#
# Makes BUILD_DIR/load anew (the message file, the module descriptors, a
# question database from data/questions.csv, the accounts Player, Sysop and
# Honest with one fresh password) and runs nvload on it, which starts its
# own nvhost on a free port of 127.0.0.1, runs each phase, prints the
# figures beside their goals and stops the host. LOAD_FLOOD_SECONDS
# (default 120) sets how long the wrong-password floods last.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
dir="$build/load"
for tool in nvhost nvqdb nvload; do
  [ -x "$build/bin/$tool" ] || { echo "load: $build/bin/$tool is missing; build first (make build)" >&2; exit 1; }
done

rm -rf "$dir"
mkdir -p "$dir"
cp "$root/data/NV_TRVNT.MCV" "$root/data/BBSFSD.MDF" "$dir/"
printf 'name = Triviant\nlibrary = %s\n' "$build/lib/libnv_trvnt.so" > "$dir/NV_TRVNT.MDF"
printf 'name = Trivia Game\nlibrary = %s\n' "$build/lib/libnv_trgam.so" > "$dir/NV_TRGAM.MDF"
"$build/bin/nvqdb" --dir "$dir" import-main "$root/data/questions.csv" --general >/dev/null
password="$(head -c 512 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 16)"
for user in Player Sysop Honest; do
  printf '%s\n' "$password" | "$build/bin/nvhost" --dir "$dir" user add "$user" >/dev/null
done
exec "$build/bin/nvload" --nvhost "$build/bin/nvhost" --dir "$dir" --password "$password" \
  --flood-seconds "${LOAD_FLOOD_SECONDS:-120}"
