#!/usr/bin/env bash
# The statistics panel in the real window: the table and the bars of a file
# of 512 zero bytes, the highlight under the pointer, the keys, the right
# button, a file deleted while shown, and Escape.
source "$(dirname "$0")/lib.sh"
binary=$1
folder="$E2E_TMP/folder"
mkdir -p "$folder"
head -c 512 /dev/zero >"$folder/zeros.bin"

DIMGREY="#696969" DARKGREY="#A9A9A9" GREY="#808080" SILVER="#C0C0C0"

# True when some pixel of a table row's label span (x 25..124, the text's
# 13 lines) has the colour, in the last screenshot.
row_has() {
  local x=$((WIN_X + 25)) y=$((WIN_Y + 130 + 23 * $1)) n
  # grep -c reads to the end, so convert never meets a closed pipe.
  n=$(convert "$E2E_TMP/screen.png" -crop "100x13+$x+$y" -depth 8 txt:- | grep -c "$2" || true)
  [ "$n" -gt 0 ]
}

start_display
start_app "$binary" "$folder"
click_at 220 30
wait_pixel 200 469 "$DIMGREY" "the last table rule"
point 425 300
wait_pixel 425 127 "$DARKGREY" "the top of the full bar of 0x00, under the pointer"
expect_pixel 200 147 "$DIMGREY" "the first table rule"
expect_pixel 200 110 "$GREY" "the progress line is wiped"
expect_pixel 425 126 "$GREY" "above the full bar"
expect_pixel 485 489 "$GREY" "no bar for 0x01"
row_has 8 "$SILVER" || fail "the row of 0x00 is not highlighted"
row_has 9 "$SILVER" && fail "the row of 0x01 is highlighted"

# Off the chart nothing is highlighted.
point 600 100
wait_pixel 425 480 "$DIMGREY" "bar 0 without the highlight"
row_has 8 "$SILVER" && fail "the row of 0x00 is still highlighted"

# End shows 0xF8..0xFF (no bars), Home the first window again.
press End
wait_pixel 425 489 "$GREY" "no bar for 0xF8"
press Home
wait_pixel 425 489 "$DIMGREY" "the bar of 0x00 after Home"

# The right button held low in the chart scrolls to the last window.
point 600 470
xdotool mousedown 3
sleep 0.3
xdotool mouseup 3
wait_pixel 425 489 "$GREY" "the last window after the right button"

# Escape cleans the window.
press Escape
wait_pixel 200 147 "$GREY" "the table is gone after Escape"

# Deleted while shown: the panel restarts from a fresh scan, which finds no
# file; the vanished file is not re-created.
click_at 220 30
wait_pixel 200 147 "$DIMGREY" "the table is shown again"
rm "$folder/zeros.bin"
point 700 300
point 710 310
# The fresh scan finds an empty folder: the table goes.
wait_pixel 200 147 "$GREY" "the panel to restart without the file"
[ -e "$folder/zeros.bin" ] && fail "the deleted file was re-created"
app_running || fail "the program ended after the file was deleted"

exit_by_icon
echo "statistics test passed"
