#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 and tests it under Wine:
#   1. the unit tests of the pure code, of the run (over the Win32 file
#      layer and state folder, with the test carrier) and of the Windows
#      platform layer;
#   2. the cross-check: the same file, key, year and month give the same
#      bytes from the Linux build and the Windows build (and the original
#      bytes back when run twice);
#   3. vuzad-cli.exe as far as Wine allows (tests/windows/cli_check.sh), the
#      end-to-end scripts that apply under Wine, against vuzad.exe on a
#      virtual display with real input, and runs through the window of the
#      test build carrier/vuzad.exe;
#   4. the installer, vuzad-setup.exe, installing and uninstalling silently
#      in a fresh Wine prefix of its own.
# Wine runs with a private prefix under /tmp (the first start makes it and
# takes a while). Exits non-zero on the first failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --windows

export WINEPREFIX="${WINEPREFIX:-/tmp/vuzad-wine-$(id -u)}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d /tmp/vuzad-windows-test.XXXXXX)"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/build-windows.sh"
win="$root/build-windows"
[ -d "$WINEPREFIX" ] || nice wineboot -i >/dev/null 2>&1

echo "== unit tests under Wine"
# A bound on the run, so that a test that hangs under Wine fails the check
# rather than holding the machine.
(cd "$work" && timeout 600 nice wine "$win/vuzad_tests.exe" --gtest_brief=1)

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

echo "== vuzad-cli.exe under Wine"
# Its round trip stops at the encryption, which Wine refuses on a Linux file
# system (it keeps no creation time for the marker); the rest is checked.
nice cmake --build "$linux" -j2 --target vuzad-cli >/dev/null
bash "$root/tests/windows/cli_check.sh" "$win/vuzad-cli.exe" "$linux/vuzad-cli"

echo "== end-to-end tests against vuzad.exe under Wine"
# The Linux scripts drive the exe as they drive the Linux binary. Left out:
# test_encrypt and test_browse (they need the marker, which Wine cannot keep
# on a Linux file system and they read as a Linux extended attribute;
# e2e_encrypt_refused checks the refusal instead, and e2e_run the runs with
# the test carrier)
# and test_random (Wine's bridge to the X clipboard turns the line ends
# CR LF into LF, so the character count differs from the text the program
# put on the Windows clipboard).
# Each test starts its own virtual display; a Wine server still running for
# the previous one would keep its desktop on the old display.
e2e=(tests/e2e/test_window.sh tests/e2e/test_viewer.sh tests/e2e/test_statistics.sh
     tests/e2e/test_erase.sh tests/e2e/test_close.sh tests/e2e/test_screen_scale.sh
     tests/windows/e2e_encrypt_refused.sh tests/windows/e2e_go_up.sh)
# The server is asked to end and then waited for: a program started while
# the old one is still going down would be served by it.
for script in "${e2e[@]}"; do
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    bash "$root/$script" "$root/tests/windows/wine-vuzad.sh"
done
# Runs through the window of the test build, whose marker, key check and
# run's mark the test carrier keeps: encrypt, decrypt, kill half way, finish.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
bash "$root/tests/windows/e2e_run.sh" "$root/tests/windows/wine-vuzad-carrier.sh"

echo "== the installer in a fresh Wine prefix"
wineserver -k 2>/dev/null || true
bash "$root/tests/windows/installer_check.sh" "$win/vuzad-setup.exe" "$win/vuzad.exe"
echo "all Windows checks passed"
