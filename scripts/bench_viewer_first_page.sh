#!/usr/bin/env bash
# The contents viewer in the real window on a virtual display: from the click
# on the Sheet icon to the first page on the screen (the window's last change,
# read from the X server's own pixels), and the program's memory, for the
# largest file the viewer accepts (2^30 - 1 random bytes) beside a 1 KiB
# file, in one run. Goals: the first page within 50 ms, and memory that does
# not grow with the file.
#
# Usage: scripts/bench_viewer_first_page.sh [build folder]   (default: build)
# ROUNDS sets the clicks per file (default 5); WATCH_MS how long the window
# is watched after each press (default 4000: the last change counts). The large file is made in
# /tmp and removed at the end.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bench_lib.sh"
bench_build "${1:-$top/build}" vuzad screen_settle
binary=$build/vuzad
settle=$build/screen_settle
rounds=${ROUNDS:-5}
source "$top/tests/e2e/lib.sh"
start_display 0 0 1920 1040

mkdir -p "$E2E_TMP/big" "$E2E_TMP/small"
head -c 1073741823 /dev/urandom >"$E2E_TMP/big/data.bin"
head -c 1024 /dev/urandom >"$E2E_TMP/small/data.bin"
cat "$E2E_TMP/big/data.bin" >/dev/null   # both files read from memory

kib() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/status"; }

# Per round: the program started in the folder, the pointer rested on the
# Sheet icon, the timed press and the release. Prints "best_ms median_ms peak_kib".
measure() {
  local folder=$1 times=() ms peak=0
  for ((i = 0; i < rounds; i++)); do
    start_app "$binary" "$folder"
    point 310 30
    sleep 0.5
    # The program acts on the press; the release follows once it is timed.
    read -r ms _ < <("$settle" "$WIN_X" "$WIN_Y" 900 540 "${WATCH_MS:-4000}" -- xdotool mousedown 1)
    xdotool mouseup 1
    times+=("$ms")
    peak=$(kib "$APP_PID" VmHWM)
    kill "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v peak="$peak" '{ t[NR] = $1 } END { printf "%s %s %s\n", t[1], t[int((NR + 1) / 2)], peak }'
}

read -r big_best big_median big_peak < <(measure "$E2E_TMP/big")
read -r small_best small_median small_peak < <(measure "$E2E_TMP/small")
awk -v bb="$big_best" -v bm="$big_median" -v bp="$big_peak" -v sb="$small_best" -v sm="$small_median" -v sp="$small_peak" 'BEGIN {
  printf "first page on the screen, 1 GiB file: best %6.1f ms  median %6.1f ms (goal at most 50) %s\n", bb, bm, (bm <= 50 ? "ok" : "ABOVE GOAL")
  printf "first page on the screen, 1 KiB file: best %6.1f ms  median %6.1f ms   ratio %.2f x\n", sb, sm, bm / sm
  printf "peak memory of the program, 1 GiB file %7.1f MiB, 1 KiB file %7.1f MiB   ratio %.2f x\n", bp / 1024, sp / 1024, bp / sp
}'
