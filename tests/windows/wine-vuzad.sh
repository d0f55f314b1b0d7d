#!/usr/bin/env bash
# Runs the Windows build's vuzad.exe under Wine in the current folder, so
# that the end-to-end scripts (tests/e2e/test_*.sh) can drive it as they
# drive the Linux binary: bash tests/e2e/test_X.sh tests/windows/wine-vuzad.sh
# WINEPREFIX and WINEDEBUG are taken from the caller when set, and another
# build of the program from VUZAD_WINE_EXE (see wine-vuzad-carrier.sh).
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-/tmp/vuzad-wine-$(id -u)}" WINEDEBUG="${WINEDEBUG:--all}"
# Wine sets LOCALAPPDATA from its prefix whatever the caller says, so the
# program's state folder there is made a link to the test's own one
# (tests/e2e/lib.sh gives each test a private XDG_STATE_HOME).
if [ -n "${XDG_STATE_HOME:-}" ]; then
    local_app="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local"
    mkdir -p "$local_app" "$XDG_STATE_HOME/vuzad"
    rm -rf "$local_app/vuzad"
    ln -s "$XDG_STATE_HOME/vuzad" "$local_app/vuzad"
fi
exec wine "${VUZAD_WINE_EXE:-$root/build-windows/vuzad.exe}" "$@"
