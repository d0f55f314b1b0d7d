#!/usr/bin/env bash
# Runs the Windows build's vuzad.exe under Wine in the current folder, so
# that the end-to-end scripts (tests/e2e/test_*.sh) can drive it as they
# drive the Linux binary: bash tests/e2e/test_X.sh tests/windows/wine-vuzad.sh
# WINEPREFIX and WINEDEBUG are taken from the caller when set.
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-/tmp/vuzad-wine-$(id -u)}" WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$root/build-windows/vuzad.exe" "$@"
