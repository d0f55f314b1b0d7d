#!/usr/bin/env bash
# The random icon in the real window: the panel, and all 50000 numbers on the
# X clipboard as another program reads them.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
head -c 1000 /dev/urandom >"$E2E_TMP/folder/data.bin"

start_display
start_app "$binary" "$E2E_TMP/folder"
# Status line 1 reaches far beyond the "Vuzad" it showed before.
status_line_long() {
  snap
  local x y
  for x in $(seq 150 2 240); do
    for y in 495 497 499 501; do [ "$(pixel "$x" "$y")" != "#808080" ] && return 0; done
  done
  return 1
}

click_at 265 30
wait_until "status line 1 with the numbers' notice" status_line_long
# The notice comes first; the icon's lines are drawn as the numbers are made.
wait_pixel 253 18 "#696969" "the first line in the icon"
expect_pixel 270 45 "#C0C0C0" "the icon's ground"

clip="$E2E_TMP/clip.txt"
# The window takes the clipboard on its own thread, a moment after the notice.
clipboard_filled() {
  timeout 20 xclip -o -selection clipboard >"$clip" 2>/dev/null && [ "$(stat -c %s "$clip")" = 1000000 ]
}
wait_until "the clipboard to hold the numbers" clipboard_filled
size=$(stat -c %s "$clip")
[ "$size" = 1000000 ] || fail "the clipboard holds $size characters, expected 1000000"
# xclip hands the text over unchanged: 50000 lines of 18 characters, each
# ending in CR LF, the last one included.
lines=$(wc -l <"$clip")
[ "$lines" = 50000 ] || fail "$lines lines, expected 50000"
crlf=$(grep -c $'\r$' "$clip")
[ "$crlf" = 50000 ] || fail "$crlf lines end in CR LF, expected 50000"
[ "$(tail -c 2 "$clip" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the text does not end in CR LF"
# Every number: a point, then up to 16 digits, no digit before the point;
# blanks fill the 18 characters.
bad=$(LC_ALL=C grep -cvE $'^\\.[0-9]{1,16} *\r$' "$clip" || true)
[ "$bad" = 0 ] || fail "$bad lines are not numbers in [0,1) of the expected form"
short=$(LC_ALL=C awk 'length($0) != 19 { n++ } END { print n + 0 }' "$clip")
[ "$short" = 0 ] || fail "$short lines are not 18 characters long"

exit_by_icon
echo "random test passed"
