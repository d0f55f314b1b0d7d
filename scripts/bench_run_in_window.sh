#!/usr/bin/env bash
# A run (encrypt, then decrypt, in turns) through the real window on a
# virtual display, beside the plain read-XOR-write pass with its fdatasync on
# the same file, in one run. The window's time is what the user waits for:
# from the release of the start button (the moment the run starts) to the
# marker written (its extended attribute changed, as the kernel tells
# attribute_watch: polling for it would take processor time from the run). The plain pass is
# vuzad_bench's BM_PlainXorPass (the same chunks read, XORed with a constant,
# written back in place, one fdatasync); beside it, BM_TransformFile is the
# file run alone, without the window, so that the window's own share shows.
# All find the file in the page cache. Goals: at most 1.25 x the plain pass,
# the program's peak memory under 64 MiB.
#
# Usage: scripts/bench_run_in_window.sh [build folder]   (default: build)
# SIZE_MIB sets the file size (default 1024), ROUNDS the runs (default 4).
# The file is made in a folder under /tmp and removed at the end.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bench_lib.sh"
bench_build "${1:-$top/build}" vuzad vuzad_bench attribute_watch
binary=$build/vuzad
bench=$build/vuzad_bench
watch=$build/attribute_watch
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-4}
source "$top/tests/e2e/lib.sh"
folder=$E2E_TMP/folder
file=$folder/data.bin
mkdir -p "$folder"
head -c $((size_mib * 1048576)) /dev/urandom >"$file"
sync "$file"

# The key editor's start button, cell (0, 0), at its centre.
start_x=137
start_y=202

start_display
start_app "$binary" "$folder"
click_at 130 30 0.5   # the Lock icon: the key editor for the only file

: >"$E2E_TMP/window.times"
: >"$E2E_TMP/plain.times"
: >"$E2E_TMP/alone.times"
for ((round = 0; round < rounds; round++)); do
  # Two bits of a key, typed as a user would; every run wipes the key.
  type_text "12"
  press Return
  press Up
  press Return
  cat "$file" >/dev/null
  point "$start_x" "$start_y"
  xdotool mousedown 1
  sleep 0.2
  "$watch" "$file" user.vuzad.crtime 600000 -- xdotool mouseup 1 | awk '{ printf "%.0f\n", $1 }' >>"$E2E_TMP/window.times"
  sleep 1   # the window finishes its drawing

  # The peers, each as three passes whose mean counts.
  cat "$file" >/dev/null
  VUZAD_BENCH_FILE=$file "$bench" --benchmark_filter='^BM_(PlainXorPass|TransformFile)/' --benchmark_format=csv 2>/dev/null |
    awk -F, -v plain="$E2E_TMP/plain.times" -v alone="$E2E_TMP/alone.times" '
      $1 ~ /BM_PlainXorPass/ { printf "%.0f\n", $3 >> plain }
      $1 ~ /BM_TransformFile/ { printf "%.0f\n", $3 >> alone }'
done
peak_kib=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$APP_PID/status")

window_ms=$(median <"$E2E_TMP/window.times")
plain_ms=$(median <"$E2E_TMP/plain.times")
alone_ms=$(median <"$E2E_TMP/alone.times")
echo "file: $size_mib MiB in the page cache"
echo "runs in the window: $(paste -sd' ' "$E2E_TMP/window.times") ms; plain passes: $(paste -sd' ' "$E2E_TMP/plain.times") ms; file runs alone: $(paste -sd' ' "$E2E_TMP/alone.times") ms"
awk -v w="$window_ms" -v p="$plain_ms" -v a="$alone_ms" -v peak="$peak_kib" 'BEGIN {
  printf "run in the window, release to marker   %7.0f ms (median)\n", w
  printf "file run alone (BM_TransformFile)      %7.0f ms (median)\n", a
  printf "plain read-XOR-write + fdatasync       %7.0f ms (median)\n", p
  printf "window / plain: %.2f x (goal at most 1.25) %s\n", w / p, (w / p <= 1.25 ? "ok" : "ABOVE GOAL")
  printf "file run alone / plain: %.2f x; window / file run alone: %.2f x (the window'"'"'s own share)\n", a / p, w / a
  printf "peak memory of the program: %.1f MiB (goal under 64) %s\n", peak / 1024, (peak < 65536 ? "ok" : "ABOVE GOAL")
}'
