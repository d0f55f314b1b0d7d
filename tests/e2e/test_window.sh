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
click_at 398 30
snap
found=no
for x in $(seq 50 4 400); do [ "$(pixel "$x" 98)" = "#000000" ] && { found=yes; break; }; done
[ $found = yes ] || fail "help text not drawn"
press Escape
snap
for x in $(seq 50 4 400); do
  [ "$(pixel "$x" 98)" = "#808080" ] || fail "Escape left ($x,98) as $(pixel "$x" 98)"
done

# Dragging by the bar's right end moves the window.
point 700 30
xdotool mousedown 1
sleep 0.1
xdotool mousemove_relative --sync 100 50
sleep 0.1
xdotool mousemove_relative --sync 20 10
sleep 0.2
xdotool mouseup 1
sleep 0.3
window_origin
[ "$WIN_X,$WIN_Y" = "630,310" ] || fail "after the drag the window is at $WIN_X,$WIN_Y, expected 630,310"

# The exit icon ends the program.
click_at 475 30 0.5
wait_for_exit
echo "window test passed"
