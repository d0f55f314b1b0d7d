#!/usr/bin/env bash
# The contents viewer in the real window: the Sheet icon loads the only file,
# the grid shows its bytes, the pointer lights a cell and writes its details
# line, End moves to the last page, Escape cleans the window again.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
# 2000 bytes: a line feed first, then letters, so that every cell but the
# first has ink.
{ printf '\n'; head -c 1999 /dev/zero | tr '\0' 'W'; } >"$E2E_TMP/folder/data.bin"
before=$(sha256sum <"$E2E_TMP/folder/data.bin")

# How many pixels of the window rectangle (x, y, width, height) in the last
# screenshot are darker, and how many lighter, than a grey level: "D L".
# Text is antialiased, so glyphs are found by their contrast, not by one colour.
contrast() {
  local level=$1 x=$((WIN_X + $2)) y=$((WIN_Y + $3)) dump
  dump=$(convert "$E2E_TMP/screen.png" -crop "$4x$5+$x+$y" +repage -depth 8 txt:-)
  awk -v level="$level" -F'[(,]' 'NR > 1 { if ($3 + 0 < level) d++; else if ($3 + 0 > level) l++ }
    END { printf "%d %d\n", d, l }' <<<"$dump"
}
# The grid is DimGrey (105): black glyphs are darker, the hovered cell's lighter.
cell_dark() { local c; c=$(contrast 105 "$@"); [ "${c% *}" -gt 3 ]; }
cell_light() { local c; c=$(contrast 105 "$@"); [ "${c#* }" -gt 3 ]; }
# The details line is DarkGrey text on Grey (128): lighter pixels.
details_shown() { local c; c=$(contrast 128 92 492 400 13); [ "${c#* }" -gt 20 ]; }

start_display 0 0 1920 1040
start_app "$binary" "$E2E_TMP/folder"

# A check on a fresh screenshot, for wait_until.
now() {
  snap
  "$@"
}

click_at 310 30
wait_pixel 95 300 "#696969" "the frame's inside"
# Cell width 16 at the 8-point font: cell 1 starts at x 128, line 0 at y 125.
wait_until "the details line at opening" now details_shown
expect_pixel 89 300 "#A9A9A9" "the frame's line"
cell_dark 128 125 16 13 || fail "no glyph in the second cell"
cell_dark 112 125 16 13 && fail "the line feed's cell is not empty"

# The pointer on the second cell, then on the third: the hovered cell is
# white, the one left behind black again.
point 132 131
wait_until "the hovered cell to turn white" now cell_light 128 125 16 13
point 148 131
wait_until "the newly hovered cell to turn white" now cell_light 144 125 16 13
cell_light 128 125 16 13 && fail "the cell left behind is still white"
cell_dark 128 125 16 13 || fail "the cell left behind is not black again"
details_shown || fail "no details line for the hovered byte"

# End: the last page starts at byte 1244, a letter, so the first cell has ink.
press End
wait_until "End to move to the last page" now cell_dark 112 125 16 13

press Escape
wait_pixel 95 300 "#808080" "Escape cleans the grid away"
expect_pixel 500 300 "#808080"
[ "$(sha256sum <"$E2E_TMP/folder/data.bin")" = "$before" ] || fail "the viewer changed the file"

exit_by_icon
echo "viewer test passed"
