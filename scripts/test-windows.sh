#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 and tests it under Wine:
#   1. the unit tests of the pure code and of the Windows platform layer;
#   2. the cross-check: the same file, key, year and month give the same
#      bytes from the Linux build and the Windows build (and the original
#      bytes back when run twice);
#   3. a smoke test: vuzad.exe opens its 900x540 window in the middle of a
#      virtual display and ends when its exit icon is clicked.
# Wine runs with a private prefix under /tmp (the first start makes it and
# takes a while). Exits non-zero on the first failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

export WINEPREFIX="${WINEPREFIX:-/tmp/vuzad-wine-$(id -u)}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d /tmp/vuzad-windows-test.XXXXXX)"
xvfb_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/build-windows.sh"
win="$root/build-windows"
# Every Wine start sees the same virtual display: Wine's desktop takes the
# screen's size from the first program that starts it, and a start without
# a display would leave it at 1024x768 for the rest of the run.
for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
wineserver -k 2>/dev/null || true
[ -d "$WINEPREFIX" ] || nice wineboot -i >/dev/null 2>&1

echo "== unit tests under Wine"
(cd "$work" && nice wine "$win/vuzad_tests.exe" --gtest_brief=1)

echo "== the same bytes from both builds"
linux="$root/build"
if [ ! -f "$linux/CMakeCache.txt" ]; then
    nice cmake -S "$root" -B "$linux" -DVUZAD_BENCH=OFF >/dev/null
fi
nice cmake --build "$linux" -j2 --target vuzad_transform_driver >/dev/null
# Sizes around the chunk of 262150 bytes and the 7-byte window, several
# keys, years before and after 1900.
sizes=(7 8 262149 262150 262151 1048583)
keys=("0" "1 61 62 4063231" "17 999 123456 2000000 3999999")
dates=("1850 1" "1601 12" "2024 6")
failures=0
for size in "${sizes[@]}"; do
    head -c "$size" /dev/urandom > "$work/original"
    for key in "${keys[@]}"; do
        for date in "${dates[@]}"; do
            cp "$work/original" "$work/linux.bin"
            cp "$work/original" "$work/windows.bin"
            # shellcheck disable=SC2086
            "$linux/vuzad_transform_driver" "$work/linux.bin" $date $key
            # shellcheck disable=SC2086
            (cd "$work" && wine "$win/vuzad_transform_driver.exe" windows.bin $date $key)
            if ! cmp -s "$work/linux.bin" "$work/windows.bin"; then
                echo "DIFFERENT: size $size, key [$key], date [$date]"; failures=$((failures + 1))
            elif [ "$size" -gt 8 ] && cmp -s "$work/linux.bin" "$work/original"; then
                echo "UNCHANGED: size $size, key [$key], date [$date]"; failures=$((failures + 1))
            fi
            # shellcheck disable=SC2086
            (cd "$work" && wine "$win/vuzad_transform_driver.exe" windows.bin $date $key)
            cmp -s "$work/windows.bin" "$work/original" || {
                echo "NOT RESTORED: size $size, key [$key], date [$date]"; failures=$((failures + 1)); }
        done
    done
done
runs=$((${#sizes[@]} * ${#keys[@]} * ${#dates[@]}))
echo "$((runs - failures)) of $runs runs gave the same bytes on both builds and the original back"
[ "$failures" -eq 0 ]

echo "== vuzad.exe opens its window"
(cd "$work" && wine "$win/vuzad.exe" >"$work/vuzad.log" 2>&1) &
window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Vuzad' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 1
geometry=$(xdotool getwindowgeometry "$window" | tr -s ' \n' ' ')
echo "window: $geometry"
case "$geometry" in
*"Position: 510,270"*"Geometry: 900x540"*) ;;
*) echo "the window is not 900x540 in the middle of the 1920x1080 screen"; exit 1 ;;
esac
# The exit icon ends the program, as on Linux: the press and the release
# apart, so the program sees the press before the release clears it.
xdotool mousemove $((510 + 475)) $((270 + 30)); sleep 0.3
xdotool mousedown 1; sleep 0.05; xdotool mouseup 1
for _ in $(seq 1 150); do
    xdotool search --name '^Vuzad' >/dev/null 2>&1 || break
    sleep 0.1
done
if xdotool search --name '^Vuzad' >/dev/null 2>&1; then echo "the window stayed open after the exit icon"; exit 1; fi
echo "all Windows checks passed"
