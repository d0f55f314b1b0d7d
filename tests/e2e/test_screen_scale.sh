#!/usr/bin/env bash
# The window on dense screens: at a font density of 192 dpi the frame is
# shown twice as large, each pixel a 2 x 2 square, the picture the very one
# of 96 dpi (the same glyphs), and a click lands on the icon shown under the
# pointer; GDK_SCALE=3 asks for three times; a factor that would not fit the
# work area is held to one that does.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
head -c 1000 /dev/urandom >"$E2E_TMP/folder/data.bin"
E2E_SCREEN=2800x1700x24 start_display 0 0 2800 1700
AREA="2800 1700"

# The desktop's font density, as xrdb would set it, read when a program opens
# the display; for the Windows program under Wine, the density Windows gives
# its monitor (Wine's LogPixels).
WINE_PROGRAM=""
[ "$(basename "$binary")" = wine-vuzad.sh ] && WINE_PROGRAM=1
# The Wine prefix is shared with the other tests: its density goes back to
# 96 however this test ends.
trap 'status=$?; [ -z "$WINE_PROGRAM" ] || set_dpi 96; (exit $status); e2e_cleanup' EXIT
set_dpi() {
  if [ -n "$WINE_PROGRAM" ]; then
    WINEDEBUG=-all wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  else
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1"
  fi
}

FACTOR=1
# A picture of the window alone, and the colour of a frame pixel in it (its
# square's first window pixel).
wsnap() { import -window "$WID" "$E2E_TMP/window.png"; }
wpixel() {
  convert "$E2E_TMP/window.png" -crop "1x1+$(($1 * FACTOR))+$(($2 * FACTOR))" -depth 8 txt:- |
    tail -n 1 | grep -o '#[0-9A-F]\{6\}' | head -n 1
}
wpixel_now_is() { wsnap; [ "$(wpixel "$1" "$2")" = "$3" ]; }
wwait_pixel() { wait_until "pixel ($1,$2) to become $3" wpixel_now_is "$1" "$2" "$3"; }
# Moves the pointer to a frame pixel's square and clicks there.
wclick() {
  xdotool mousemove $((WIN_X + $1 * FACTOR + FACTOR / 2)) $((WIN_Y + $2 * FACTOR + FACTOR / 2))
  sleep 0.1
  xdotool mousedown 1
  sleep 0.05
  xdotool mouseup 1
}

# start_at FACTOR [VAR=VALUE...]: starts the program with the environment
# given, waits for its window and its tool bar, and checks the window's size.
start_at() {
  FACTOR=$1
  shift
  launch_app "$binary" "$E2E_TMP/folder" "$@"
  wwait_pixel 700 30 "#C0C0C0"
  wwait_pixel 470 30 "#808080"
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  WIN_X=$X
  WIN_Y=$Y
  [ "${WIDTH}x$HEIGHT" = "$((900 * FACTOR))x$((540 * FACTOR))" ] ||
    fail "window of ${WIDTH}x$HEIGHT at factor $FACTOR"
  # Centred on the work area.
  local area_width=${AREA% *} area_height=${AREA#* }
  [ "$WIN_X,$WIN_Y" = "$(((area_width - WIDTH) / 2)),$(((area_height - HEIGHT) / 2))" ] ||
    fail "window at $WIN_X,$WIN_Y at factor $FACTOR"
}

# The help text, shown by a click on its icon.
help_drawn() {
  wsnap
  local x
  for x in $(seq 50 4 400); do [ "$(wpixel "$x" 98)" = "#000000" ] && return 0; done
  return 1
}
# show_help NAME: the help icon's click, and the window's picture as NAME.png.
show_help() {
  wclick 398 30
  wait_until "the help text at factor $FACTOR" help_drawn
  sleep 1
  import -window "$WID" "$E2E_TMP/$1.png"
}
stop() {
  wclick 475 30
  wait_for_exit
}

set_dpi 96
start_at 1
show_help plain
stop

set_dpi 192
start_at 2
show_help double
# Each frame pixel is a 2 x 2 square, and the picture is the 96-dpi one.
convert "$E2E_TMP/double.png" -sample 50% "$E2E_TMP/halved.png"
convert "$E2E_TMP/halved.png" -sample 200% "$E2E_TMP/squares.png"
differ=$(compare -metric AE "$E2E_TMP/double.png" "$E2E_TMP/squares.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "$differ window pixels at factor 2 are not whole squares"
# The statistics and random icons draw bars of random heights at each start:
# they are left out.
for picture in plain halved; do
  convert "$E2E_TMP/$picture.png" -fill black -draw "rectangle 200,0 288,60" "$E2E_TMP/$picture-fixed.png"
done
differ=$(compare -metric AE "$E2E_TMP/plain-fixed.png" "$E2E_TMP/halved-fixed.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "$differ frame pixels differ between 96 and 192 dpi"
# Escape and the exit icon, at their places on the doubled window.
press Escape
stop

if [ -n "$WINE_PROGRAM" ]; then
  echo "screen scale test passed (Windows program: 96 and 192 dpi)"
  exit 0
fi

# GDK_SCALE wins over the font density.
start_at 3 GDK_SCALE=3
stop

# A work area of 1900 x 1100 takes the frame at twice its size at most.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1900, 1100"
AREA="1900 1100"
start_at 2 GDK_SCALE=3
stop
echo "screen scale test passed"
