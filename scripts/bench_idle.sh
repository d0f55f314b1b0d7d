#!/usr/bin/env bash
# The idle program's CPU use and wake-ups over 10 seconds on a virtual
# display (pointer inside the window, then outside it, then with the list
# view, the key pad, the viewer and the statistics table shown), and the time
# from start to the first frame on the screen. A wake-up is a context switch
# of any of the program's threads, voluntary or not, as /proc counts them;
# the goal is at most 10 a second. The peer is an X client that sleeps in its
# event wait: xev.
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
# Context switches of every thread of a process, summed.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
hz=$(getconf CLK_TCK)
PEER_PID=""
if command -v xev >/dev/null; then
  xev -root >/dev/null 2>&1 &
  PEER_PID=$!
  E2E_PIDS+=("$PEER_PID")
fi
measure() {
  sleep 1
  local a b wa wb pa=0 pb=0 peer=""
  a=$(ticks)
  wa=$(switches "$APP_PID")
  [ -n "$PEER_PID" ] && pa=$(switches "$PEER_PID")
  sleep 10
  b=$(ticks)
  wb=$(switches "$APP_PID")
  [ -n "$PEER_PID" ] && pb=$(switches "$PEER_PID") && peer=$(awk -v a="$pa" -v b="$pb" 'BEGIN{printf ", xev %.1f/s", (b-a)/10}')
  echo "idle CPU, $1: $(awk -v a="$a" -v b="$b" -v hz="$hz" "BEGIN{printf \"%.2f\", (b-a)*100/hz/10}")% of one core"
  echo "wake-ups, $1: $(awk -v a="$wa" -v b="$wb" 'BEGIN{w=(b-a)/10; printf "%.1f/s (goal at most 10) %s", w, (w <= 10 ? "ok" : "ABOVE GOAL")}')$peer"
}
point 700 300
measure "pointer inside the window"
xdotool mousemove 10 10
measure "pointer outside the window"
click_at 50 30
point 700 300
measure "list view shown, pointer in the window"
click_at 131 30
point 700 300
measure "key pad shown, pointer in the window"
press Escape
click_at 310 30
point 700 300
measure "viewer shown, pointer on the grid"
press Escape
click_at 221 30
point 700 300
measure "statistics table shown, pointer in the window"
