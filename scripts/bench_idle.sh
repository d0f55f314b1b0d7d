#!/usr/bin/env bash
# The idle program's CPU use over 10 seconds on a virtual display (pointer
# inside the window, then outside it, then with the list view shown), and the
# time from start to the first frame on the screen.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$(realpath "${1:-$top/build/vuzad}")
source "$top/tests/e2e/lib.sh"
start_display 0 0 1920 1040
mkdir -p "$E2E_TMP/folder"
for i in $(seq 20); do head -c 100 /dev/urandom >"$E2E_TMP/folder/file$i"; done

start=$(date +%s.%N)
(cd "$E2E_TMP/folder" && exec "$binary") >/dev/null 2>&1 &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
WID=""
until [ -n "$WID" ]; do WID=$(xdotool search --name '^Vuzad' 2>/dev/null | head -n 1 || true); done
window_origin
# The first frame is on the screen once the bar's silver shows at the window's place.
until [ "$(import -window root -crop "1x1+$((WIN_X + 700))+$((WIN_Y + 30))" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1)" = "#C0C0C0" ]; do :; done
end=$(date +%s.%N)
echo "start to first frame: $(awk -v a="$start" -v b="$end" "BEGIN{printf \"%.0f\", (b-a)*1000}") ms (includes the screenshot polling)"

ticks() { awk '{print $14 + $15}' "/proc/$APP_PID/stat"; }
hz=$(getconf CLK_TCK)
measure() {
  sleep 1
  local a b
  a=$(ticks)
  sleep 10
  b=$(ticks)
  echo "idle CPU, $1: $(awk -v a="$a" -v b="$b" -v hz="$hz" "BEGIN{printf \"%.2f\", (b-a)*100/hz/10}")% of one core"
}
point 700 300
measure "pointer inside the window"
xdotool mousemove 10 10
measure "pointer outside the window"
click_at 50 30
point 700 300
measure "list view shown, pointer in the window"
