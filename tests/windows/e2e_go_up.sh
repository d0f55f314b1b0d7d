#!/usr/bin/env bash
# Started two folders down, the program goes up one folder at a time with
# Backspace, and the list shows each parent's entries: Windows paths
# ("C:\...\top\x\inner" under Wine, or "Z:\tmp\...") are split at their own
# separators. Usage: e2e_go_up.sh tests/windows/wine-vuzad.sh (the Linux
# binary works too).
source "$(dirname "$0")/../e2e/lib.sh"
binary=$1
top=$E2E_TMP/top
mkdir -p "$top/x/inner"
head -c 100 /dev/urandom >"$top/x/inner/only.bin"
for name in one two; do head -c 100 /dev/urandom >"$top/x/$name.bin"; done
for name in a b c d e; do head -c 100 /dev/urandom >"$top/$name.bin"; done

# True when list row r (0-based) shows a name: its band holds more than the
# grey of an empty row.
row_has_name() {
  local colours
  colours=$(convert "$E2E_TMP/screen.png" -crop "150x12+$((WIN_X + 25))+$((WIN_Y + 92 + 23 * $1))" -format %k info:)
  [ "$colours" -gt 1 ]
}

# The number of rows that show a name, from a fresh screenshot.
rows_shown() {
  snap
  local r=0
  while [ $r -lt 17 ] && row_has_name $r; do r=$((r + 1)); done
  echo $r
}

rows_are() { [ "$(rows_shown)" = "$1" ]; }

start_display
start_app "$binary" "$top/x/inner"

click_at 40 30   # the Lines icon: the start folder's list
wait_until "the start folder's one entry" rows_are 1
press BackSpace
wait_until "the parent's three entries (inner, one.bin, two.bin)" rows_are 3
press BackSpace
wait_until "the grandparent's six entries (x and five files)" rows_are 6
app_running || fail "the program ended"

exit_by_icon
echo "go-up test passed"
