#!/usr/bin/env bash
# The statistics count in the real window on a virtual display, beside a
# plain read of the same 256 MiB file (`cat FILE > /dev/null`), in one run:
# from the press on the Bar chart icon to the table on the screen (the
# window's last change, read from the X server's pixels), taking turns with
# cat. Both find the file in the page cache. Goal: at most 2 x the read.
#
# Usage: scripts/bench_statistics_in_window.sh [build folder]   (default: build)
# ROUNDS sets the counts (default 5); SIZE the file's size in bytes (default
# 256 MiB; a small one shows the fixed cost from the press to the table). The
# file is made in /tmp and removed at the end.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bench_lib.sh"
bench_build "${1:-$top/build}" vuzad screen_settle
binary=$build/vuzad
settle=$build/screen_settle
rounds=${ROUNDS:-5}
size=${SIZE:-268435456}
source "$top/tests/e2e/lib.sh"
folder=$E2E_TMP/folder
file=$folder/data.bin
mkdir -p "$folder"
head -c "$size" /dev/urandom >"$file"
# Written back to the disk before the rounds, so that no round shares the
# processors with the write-back of the file it reads.
sync "$file"
cat "$file" >/dev/null

now_ns() { date +%s%N; }
start_display
start_app "$binary" "$folder"

: >"$E2E_TMP/window.times"
: >"$E2E_TMP/cat.times"
for ((round = 0; round < rounds; round++)); do
  point 221 30   # the Bar chart icon
  sleep 0.5
  read -r ms _ < <("$settle" "$WIN_X" "$WIN_Y" 900 540 "${WATCH_MS:-4000}" -- xdotool mousedown 1)
  xdotool mouseup 1
  echo "$ms" >>"$E2E_TMP/window.times"
  press Escape

  start=$(now_ns)
  cat "$file" >/dev/null
  end=$(now_ns)
  echo $(((end - start) / 1000000)) >>"$E2E_TMP/cat.times"
done

window_ms=$(median <"$E2E_TMP/window.times")
cat_ms=$(median <"$E2E_TMP/cat.times")
echo "file: $size bytes in the page cache; counts in the window: $(paste -sd' ' "$E2E_TMP/window.times") ms; cat: $(paste -sd' ' "$E2E_TMP/cat.times") ms"
awk -v w="$window_ms" -v c="$cat_ms" 'BEGIN {
  printf "count in the window, press to table   %7.1f ms (median)\n", w
  printf "plain read, cat                        %7.1f ms (median)\n", c
  printf "window / cat: %.2f x (goal at most 2) %s\n", w / c, (w / c <= 2 ? "ok" : "ABOVE GOAL")
}'
