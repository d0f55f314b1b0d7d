#!/usr/bin/env bash
# Time from the program's exec to its first frame on the screen (the tool
# bar's silver at its place), median of 10 starts on a virtual display, in a
# folder of 20 small files. With a Windows program given as well, the same
# under Wine (one wineserver kept running, so each start is a warm one, as a
# second start on Windows is).
#
#   scripts/bench_start.sh BUILD_DIR [WINDOWS_EXE]
#
# Needs the first_frame tool built in BUILD_DIR (-DVUZAD_BENCH=ON). The
# goal: at most 100 ms on Linux, 300 ms under Wine.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bench_lib.sh"
bench_build "${1:-$top/build}" vuzad first_frame
exe=${2:+$(realpath "$2")}
source "$top/tests/e2e/lib.sh"
start_display 0 0 1920 1040
mkdir -p "$E2E_TMP/folder"
for i in $(seq 20); do head -c 100 /dev/urandom >"$E2E_TMP/folder/file$i"; done
cd "$E2E_TMP/folder"

# starts LABEL COMMAND...: ten starts, each to its first frame; prints the
# median and the spread.
starts() {
  local label=$1 times=() t
  shift
  # One start beforehand warms the file cache and the font cache.
  "$build/first_frame" 900 540 700 30 C0C0C0 30000 -- "$@" >/dev/null
  for _ in $(seq 10); do
    t=$("$build/first_frame" 900 540 700 30 C0C0C0 30000 -- "$@")
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" >"$E2E_TMP/times"
  echo "start to first frame, $label: median $(median <"$E2E_TMP/times") ms" \
    "(min $(sort -g "$E2E_TMP/times" | head -n 1), max $(sort -g "$E2E_TMP/times" | tail -n 1))"
}

starts "Linux" "$build/vuzad"
if [ -n "$exe" ]; then
  export WINEPREFIX=${WINEPREFIX:-$E2E_TMP/wine} WINEDEBUG=-all
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p 2>/dev/null || true   # kept running between the starts (a no-op when it already runs)
  starts "Wine" wine "$exe"
  wineserver -k || true
fi
