#!/usr/bin/env bash
# The real window: centred on the work area, the silver bar, Escape, dragging
# by the bar's right end, and closing.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
head -c 1000 /dev/urandom >"$E2E_TMP/folder/data.bin"

start_display 0 0 1920 1040
start_app "$binary" "$E2E_TMP/folder"
[ "$WIN_X,$WIN_Y" = "510,250" ] || fail "window at $WIN_X,$WIN_Y, expected 510,250"

snap
expect_pixel 700 30 "#C0C0C0" "the bar"
expect_pixel 700 61 "#808080" "below the bar"
expect_pixel 450 300 "#808080" "content area"

# Help draws black text; Escape cleans the area from y 63 down.
help_drawn() {
  snap
  local x
  for x in $(seq 50 4 400); do [ "$(pixel "$x" 98)" = "#000000" ] && return 0; done
  return 1
}
help_cleaned() {
  snap
  local x
  for x in $(seq 50 4 400); do [ "$(pixel "$x" 98)" = "#808080" ] || return 1; done
}
click_at 398 30
wait_until "the help text" help_drawn
press Escape
wait_until "Escape to clean the help away" help_cleaned

# Dragging by the bar's right end moves the window.
point 700 30
xdotool mousedown 1
sleep 0.1
xdotool mousemove_relative --sync 100 50
sleep 0.1
xdotool mousemove_relative --sync 20 10
sleep 0.2
xdotool mouseup 1
moved_to() {
  window_origin
  [ "$WIN_X,$WIN_Y" = "$1" ]
}
wait_until "the window to move to 630,310" moved_to 630,310

# The exit icon ends the program.
exit_by_icon
echo "window test passed"
