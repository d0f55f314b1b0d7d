# Shared helpers for the end-to-end tests: a virtual X display, the real
# program in it, real input through xdotool and pixels from screenshots.
# Source it; every function fails the test (exit 1) on an unmet expectation.

set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/vuzad-e2e-XXXXXX)
E2E_PIDS=()
# The program's per-user records go to the test's own folder, never the real one.
export XDG_STATE_HOME="$E2E_TMP/state"
# The window's pixels are where the tests look for them: at the factor the
# test's own display asks for, not the one of the desktop the tests run from.
unset GDK_SCALE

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

# How long a check may wait for the program to show what it should, in
# seconds. Generous: a loaded machine with sanitizers is slow, and a check
# that holds returns at once.
E2E_DEADLINE=${E2E_DEADLINE:-20}

# Runs a command again and again until it succeeds or the deadline passes;
# the first argument says what was awaited, for the failure message.
wait_until() {
  local what=$1
  shift
  local end=$(($(date +%s%N) / 1000000 + E2E_DEADLINE * 1000))
  until "$@"; do
    [ $(($(date +%s%N) / 1000000)) -lt "$end" ] || fail "waited ${E2E_DEADLINE} s for $what"
    sleep 0.05
  done
}

# Starts Xvfb on a free display, its screen E2E_SCREEN (1920x1080x24 unless
# set). With a work area given ("0 0 1920 1040"), announces it on the root
# window as a desktop panel would.
start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  export DISPLAY=":$n"
  Xvfb "$DISPLAY" -screen 0 "${E2E_SCREEN:-1920x1080x24}" -noreset -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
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

# launch_app BINARY FOLDER [VAR=VALUE...]: starts the program in a folder
# with the environment given and waits for its window (WID), not for its
# first picture.
launch_app() {
  local binary=$1 folder=$2
  shift 2
  (cd "$folder" && exec env "$@" "$binary") >"$E2E_TMP/app.log" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  WID=""
  for _ in $(seq 200); do
    # Only a shown window: Wine makes the X window of a hidden one first,
    # whose place is not yet the window's.
    WID=$(xdotool search --onlyvisible --name '^Vuzad' 2>/dev/null | head -n 1 || true)
    [ -n "$WID" ] && break
    sleep 0.05
  done
  [ -n "$WID" ] || { cat "$E2E_TMP/app.log" >&2; fail "no Vuzad window appeared"; }
}

# Starts the program in a folder and waits for its window and its tool bar.
start_app() {
  launch_app "$1" "$2"
  window_origin
  # The window is mapped before the program has drawn into it: wait for the
  # tool bar's silver ground and the last icon, the exit door.
  wait_pixel 700 30 "#C0C0C0" "the tool bar"
  wait_pixel 470 30 "#808080" "the exit icon"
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

# True when a fresh screenshot has the colour at the window pixel.
pixel_now_is() {
  snap
  [ "$(pixel "$1" "$2")" = "$3" ]
}

# Waits until the window pixel has the colour, then keeps that screenshot for
# further pixel() calls.
wait_pixel() {
  wait_until "pixel ($1,$2) to become $3${4:+ ($4)}" pixel_now_is "$1" "$2" "$3"
}

# Waits for the key editor's PGDN cell, drawn when the editor is ready for keys.
editor_shown() {
  wait_pixel $((95 + 90 * 7 + 10)) $((160 + 90 * 2 + 10)) "#696969" "the key editor's PGDN cell"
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

app_ended() {
  ! app_running
}

wait_for_exit() {
  wait_until "the program to end" app_ended
}

# One press on the exit icon, then half a second for the program to end.
exit_icon_ends_program() {
  click_at 475 30
  for _ in $(seq 10); do app_running || return 0; sleep 0.05; done
  app_ended
}

# Ends the program by its exit icon. A press that comes while the program
# shows a one-second result is not read by anything, so the icon is pressed
# again until the program ends or the deadline passes.
exit_by_icon() {
  wait_until "the exit icon to end the program" exit_icon_ends_program
}

# A checksum of status line 1 as it is on the screen now.
status_line_sum() {
  import -window root -crop "850x18+$((WIN_X + 20))+$((WIN_Y + 491))" rgb:- 2>/dev/null | md5sum
}

# True once status line 1 differs from the checksum given and has then not
# changed for a second: the program has said what it had to say.
status_line_settled() {
  local before=$1 now changed_at
  now=$(status_line_sum)
  [ "$now" != "$before" ] || return 1
  changed_at=$(date +%s%N)
  while [ $(($(date +%s%N) - changed_at)) -lt 1000000000 ]; do
    sleep 0.1
    [ "$(status_line_sum)" = "$now" ] || return 1
  done
}

# Waits until status line 1 has changed from the checksum given and settled.
wait_status_line_settles() {
  wait_until "status line 1 to change and settle" status_line_settled "$1"
}

# The centre of cell (column, row) of the key editor's grid.
editor_cell_x() { echo $((95 + 90 * $1 + 42)); }
editor_cell_y() { echo $((160 + 90 * $1 + 42)); }

# How many unfinished runs the program has recorded (each in two copies,
# "<id>.run" and "<id>.copy"; a finished run's record is "<id>.done").
run_record_count() { find "$XDG_STATE_HOME/vuzad/runs" -name '*.run' 2>/dev/null | wc -l; }

# Where the hot zone of the only run record starts (0 until the first zone
# is done), or nothing while there is no record. The record's layout: magic
# (6 bytes), run id (16), sequence, device, inode, size, birth (8 each), path (8-byte length and
# bytes), direction (1), year and month (2 each), key check (8-byte length
# and bytes), permissions to restore (8), phase (1), zone start (8); little endian.
run_zone_start() {
  local record plen klen at
  record=$(find "$XDG_STATE_HOME/vuzad/runs" -name '*.run' 2>/dev/null | head -n 1)
  [ -n "$record" ] || return 0
  plen=$(od -An -tu8 -j 62 -N 8 "$record" | tr -d ' ')
  at=$((70 + plen + 5))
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
