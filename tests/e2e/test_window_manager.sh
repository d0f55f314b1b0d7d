#!/usr/bin/env bash
# The window under a window manager (openbox): no title bar of the manager's
# own, a normal program's window type, and a drag by the bar's right end
# that follows the pointer to the pixel, from the first motion step on and
# right after a minimize by the program's icon and a restore.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
head -c 1000 /dev/urandom >"$E2E_TMP/folder/data.bin"

start_display 0 0 1920 1040
start_window_manager
start_app "$binary" "$E2E_TMP/folder"

# Asked before the window was shown: no decorations (flags: decorations
# given; decorations: none) and the normal type; the manager framed it
# without any border or title.
motif=$(xprop -id "$WID" _MOTIF_WM_HINTS)
[[ $motif == *"= 0x2, 0x0, 0x0, 0x0, 0x0" ]] || fail "Motif hints: $motif"
type=$(xprop -id "$WID" _NET_WM_WINDOW_TYPE)
[[ $type == *"= _NET_WM_WINDOW_TYPE_NORMAL" ]] || fail "window type: $type"
extents=$(xprop -id "$WID" _NET_FRAME_EXTENTS)
[[ $extents == *"= 0, 0, 0, 0" ]] || fail "the window manager framed the window: $extents"

# drag DX1 DY1 [DX2 DY2 ...]: presses on the bar's right end, moves the
# pointer by each step in turn, releases, and expects the window to have
# moved by the sum of the steps.
drag() {
  window_origin
  local x0=$WIN_X y0=$WIN_Y dx=0 dy=0
  point 700 30
  xdotool mousedown 1
  while [ $# -ge 2 ]; do
    xdotool mousemove_relative --sync -- "$1" "$2"
    dx=$((dx + $1))
    dy=$((dy + $2))
    shift 2
  done
  xdotool mouseup 1
  wait_until "the window to move by $dx,$dy from $x0,$y0" moved_to $((x0 + dx)),$((y0 + dy))
}
moved_to() {
  window_origin
  [ "$WIN_X,$WIN_Y" = "$1" ]
}

# One small step with no pause at all between press, move and release.
drag 3 1
# Steps both ways.
drag 40 25 -7 3 1 -1
drag -20 -10

# Minimized by its icon (the window manager keeps it iconic), restored by
# the task bar's way of asking, and dragged at once.
click_at 355 30
iconic() { xprop -id "$WID" WM_STATE | grep -q 'Iconic'; }
wait_until "the window to be minimized" iconic
xdotool windowactivate "$WID" 2>/dev/null || xdotool windowmap "$WID"
normal() { xprop -id "$WID" WM_STATE | grep -q 'Normal'; }
wait_until "the window to be restored" normal
wait_pixel 700 30 "#C0C0C0" "the bar after the restore"
drag 5 2
drag 60 -30 10 10

exit_by_icon
echo "window manager test passed"
