#!/usr/bin/env bash
# Closing the window through the window manager ends the program.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder"
start_display
start_window_manager
start_app "$binary" "$E2E_TMP/folder"
# The window manager may still be taking the window in hand: ask until it closes.
for _ in $(seq 10); do
  xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
  xdotool key alt+F4 >/dev/null 2>&1 || true
  # Half a second for this request to end the program before asking again.
  for _ in $(seq 10); do app_running || break; sleep 0.05; done
  app_running || break
done
wait_for_exit
echo "close test passed"
