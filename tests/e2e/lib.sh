# Shared helpers for the end-to-end tests: a virtual X display, the real
# program in it, real input through xdotool and pixels from screenshots.
# Source it; every function fails the test (exit 1) on an unmet expectation.

set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/vuzad-e2e-XXXXXX)
E2E_PIDS=()
# The program's per-user records go to the test's own folder, never the real one.
export XDG_STATE_HOME="$E2E_TMP/state"

e2e_cleanup() {
  local status=$?
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  # A sanitizer report from the program fails the test, whatever it checked.
  if [ -f "$E2E_TMP/app.log" ] && grep -q -E 'AddressSanitizer|LeakSanitizer|runtime error:' "$E2E_TMP/app.log"; then
    echo "FAIL: the program reported a sanitizer error:" >&2
    cat "$E2E_TMP/app.log" >&2
    status=1
  fi
  rm -rf "$E2E_TMP"
  exit $status
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display. With a work area given ("0 0 1920 1040"),
# announces it on the root window as a desktop panel would.
start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  export DISPLAY=":$n"
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -noreset -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
  if [ $# -ge 4 ]; then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$1, $2, $3, $4"
  fi
}

start_window_manager() {
  openbox >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  sleep 1
}

# Starts the program in a folder and waits for its window.
start_app() {
  local binary=$1 folder=$2
  (cd "$folder" && exec "$binary") >"$E2E_TMP/app.log" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  WID=""
  for _ in $(seq 200); do
    WID=$(xdotool search --name '^Vuzad' 2>/dev/null | head -n 1 || true)
    [ -n "$WID" ] && break
    sleep 0.05
  done
  [ -n "$WID" ] || { cat "$E2E_TMP/app.log" >&2; fail "no Vuzad window appeared"; }
  sleep 0.5
  window_origin
}

# WIN_X and WIN_Y: the window's top-left corner on the screen.
window_origin() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  WIN_X=$X
  WIN_Y=$Y
}

# A screenshot of the whole screen, kept for pixel() calls.
snap() {
  import -window root "$E2E_TMP/screen.png" 2>/dev/null || xwd -root -silent | convert xwd:- "$E2E_TMP/screen.png"
}

# The colour of a window pixel in the last screenshot, as #RRGGBB.
pixel() {
  local x=$((WIN_X + $1)) y=$((WIN_Y + $2))
  convert "$E2E_TMP/screen.png" -crop "1x1+$x+$y" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "pixel ($1,$2): expected $3, got $got${4:+ ($4)}"
}

# Moves the pointer to window coordinates.
point() {
  # No --sync: it waits for a motion event that never comes when the pointer
  # is already there.
  xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2))
  sleep 0.1
}

click_at() {
  point "$1" "$2"
  xdotool mousedown 1
  sleep 0.05
  xdotool mouseup 1
  sleep "${3:-0.3}"
}

press() {
  xdotool key --delay 80 "$@"
  sleep 0.3
}

type_text() {
  xdotool type --delay 80 "$1"
  sleep 0.3
}

app_running() {
  kill -0 "$APP_PID" 2>/dev/null
}

wait_for_exit() {
  for _ in $(seq 100); do app_running || return 0; sleep 0.05; done
  fail "the program did not end"
}

# The centre of cell (column, row) of the key editor's grid.
editor_cell_x() { echo $((95 + 90 * $1 + 42)); }
editor_cell_y() { echo $((160 + 90 * $1 + 42)); }

# How many unfinished runs the program has recorded.
run_record_count() { find "$XDG_STATE_HOME/vuzad/runs" -name '*.run' 2>/dev/null | wc -l; }

# Where the hot zone of the only run record starts (0 until the first zone
# is done), or nothing while there is no record. The record's layout: magic
# (6 bytes), device, inode, size, birth (8 each), path (8-byte length and
# bytes), direction (1), year and month (2 each), key check (8-byte length
# and bytes), mode to restore (8), phase (1), zone start (8); little endian.
run_zone_start() {
  local record plen klen at
  record=$(find "$XDG_STATE_HOME/vuzad/runs" -name '*.run' 2>/dev/null | head -n 1)
  [ -n "$record" ] || return 0
  plen=$(od -An -tu8 -j 38 -N 8 "$record" | tr -d ' ')
  at=$((46 + plen + 5))
  klen=$(od -An -tu8 -j "$at" -N 8 "$record" | tr -d ' ')
  at=$((at + 8 + klen + 8 + 1))
  od -An -tu8 -j "$at" -N 8 "$record" | tr -d ' '
}

# Waits until the run has finished at least `bytes` bytes, then kills the
# program the hard way.
kill_run_after() {
  local bytes=$1 at
  for _ in $(seq 6000); do
    at=$(run_zone_start)
    [ -n "$at" ] && [ "$at" -ge "$bytes" ] && break
    sleep 0.01
  done
  kill -9 "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  [ "$(run_record_count)" = 1 ] || fail "the run ended before the kill"
}
