#!/usr/bin/env bash
# Closing the window through the window manager ends the program.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
start_display
start_window_manager
start_app "$binary" "$E2E_TMP/folder"
xdotool windowactivate --sync "$WID" 2>/dev/null || true
xdotool key --window "$WID" alt+F4
sleep 0.5
wait_for_exit
echo "close test passed"
