#!/usr/bin/env bash
# Browsing in the real window: the list view with its selection bar, opening
# a folder with Enter, going back with Backspace, and stepping through the
# encrypted files with the Grid icon, all checked through screenshot pixels.
source "$(dirname "$0")/lib.sh"
binary=$1

SILVER="#C0C0C0"
GREY="#808080"
BLUE="#0000FF"
CREAM="#FDF5E6"

folder="$E2E_TMP/folder"
mkdir -p "$folder/sub"
for i in $(seq -w 1 20); do printf 'file %s\n' "$i" >"$folder/f$i"; done
for name in one two three; do printf '%s\n' "$name" >"$folder/sub/$name"; done

# Five files carry the encryption marker: a creation time of midnight UTC on
# 1 January 1850, in 100 ns ticks since 1601, kept as 8 little-endian bytes in
# the program's own attribute.
marker=$((90945 * 864000000000))
hex=$(printf '%016x' "$marker")
le=""
for i in 14 12 10 8 6 4 2 0; do le="$le${hex:$i:2}"; done
for i in 03 06 09 12 15; do setfattr -n user.vuzad.crtime -v "0x$le" "$folder/f$i"; done

start_display
start_app "$binary" "$folder"

# The colours of one window column in the last screenshot, as COLUMN[y]: one
# convert call instead of one per pixel.
load_column() {
  local line
  COLUMN=()
  while read -r line; do
    COLUMN[${line%% *}]=${line#* }
  done < <(convert "$E2E_TMP/screen.png" -crop "1x540+$((WIN_X + $1))+$WIN_Y" +repage -depth 8 txt:- |
    sed -n 's/^0,\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2/p')
}

# The row of the Lines icon (the miniature of the page) whose line has a colour.
icon_row_with() {
  local r
  load_column 32
  for r in $(seq 0 16); do
    [ "${COLUMN[$((12 + 2 * r))]:-}" = "$1" ] && { echo "$r"; return 0; }
  done
  echo none
}

# The rows on which a selection bar is drawn (its left edge at x 20).
bar_rows() {
  local r rows=""
  load_column 20
  for r in $(seq 0 16); do
    [ "${COLUMN[$((97 + 23 * r))]:-}" = "$SILVER" ] && rows="$rows $r"
  done
  echo "${rows# }"
}

bars_on() {
  snap
  [ "$(bar_rows)" = "$1" ]
}

# The row of the folder in the Lines icon and the bar both on it.
bar_on_folder() {
  snap
  sub_row=$(icon_row_with "$BLUE")
  [ "$sub_row" != none ] && [ "$(bar_rows)" = "$sub_row" ]
}

# The Lines icon opens the list: one bar, on the first row.
click_at 40 30
wait_until "one selection bar, on the first row" bars_on 0

# Five marked files: the Grid icon shows five squares, bottom row first.
expected_squares=(1 1 1 1 1 0 0 0 0)
for r in 0 1 2; do
  for c in 0 1 2; do
    want=$SILVER
    [ "${expected_squares[$((3 * r + c))]}" = 1 ] && want=$GREY
    expect_pixel $((164 + 12 * c)) $((40 - 12 * r)) "$want" "Grid square row $r column $c"
  done
done

# Type-ahead selects the folder; its row in the Lines icon is the blue one.
type_text s
wait_until "the bar on the folder's row" bar_on_folder

# Enter opens it: three entries, so the Lines icon has three rows and the bar
# is on the first.
press Return
wait_pixel 32 18 "$SILVER" "no fourth row of the Lines icon inside a folder of three"
[ "$(bar_rows)" = "0" ] || fail "inside the folder the bars are on rows '$(bar_rows)'"
[ "$(pixel 32 16)" != "$SILVER" ] || fail "the third row of the Lines icon is empty"

# Backspace goes back up, with the bar on the folder just left.
press BackSpace
wait_until "the bar on the folder just left, after Backspace" bar_on_folder

# The Grid icon steps to marked entries: each time the bar lands on a row
# whose Lines icon line is cream. (Each click is at a new x: a pointer move to
# where the pointer already is would wait for a motion that never comes.)
# One bar, on a row other than the last one seen, and that row's line cream.
bar_moved_to_marked() {
  snap
  row=$(bar_rows)
  [ -n "$row" ] && [ "${row#* }" = "$row" ] && [ "$row" != "$1" ] &&
    [ "$(pixel 32 $((12 + 2 * row)))" = "$CREAM" ]
}

row=$(bar_rows)
for step in 1 2 3; do
  click_at $((160 + 10 * step)) 30
  wait_until "Grid step $step to land on another marked entry" bar_moved_to_marked "$row"
done

exit_by_icon
echo "browse test passed"
