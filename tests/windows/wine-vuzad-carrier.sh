#!/usr/bin/env bash
# Runs the program's test build, build-windows/carrier/vuzad.exe, under Wine
# as wine-vuzad.sh runs vuzad.exe: its creation time and named streams are
# the test carrier's (src/platform/win32/test_carrier.cpp), kept in the
# folder VUZAD_CARRIER_FOLDER names (a Linux path; made when missing), which
# outlives the program, so a run killed half way is finished by the next
# start as on NTFS. Everything else is the real Win32 program.
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${VUZAD_CARRIER_FOLDER:?must name the folder of the test carrier}"
mkdir -p "$VUZAD_CARRIER_FOLDER"
folder=$(cd "$VUZAD_CARRIER_FOLDER" && pwd)
# Wine's drive Z: is the Linux root.
export VUZAD_TEST_CARRIER="Z:${folder//\//\\}"
VUZAD_WINE_EXE="$root/build-windows/carrier/vuzad.exe" exec "$root/tests/windows/wine-vuzad.sh" "$@"
