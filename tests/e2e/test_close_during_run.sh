#!/usr/bin/env bash
# A close asked through the window manager while a run writes a file is
# refused: the Exit icon is greyed during the run, the run finishes, the
# program goes on, and afterwards the Exit icon ends it as usual.
# VUZAD_E2E_MIB sets the size of the file (large enough for the run to last
# while the close is asked, on a busy machine too).
source "$(dirname "$0")/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder"
size_mib=${VUZAD_E2E_MIB:-1536}
head -c $((size_mib << 20)) /dev/urandom >"$folder/big.bin"

has_marker() { getfattr -n user.vuzad.crtime --absolute-names "$folder/big.bin" >/dev/null 2>&1; }
run_recorded() { [ "$(run_record_count)" = 1 ]; }
exit_icon_greyed() { snap; [ "$(pixel 462 30)" != "#808080" ]; }

start_display
start_window_manager
start_app "$binary" "$folder"
click_at 130 30
editor_shown
type_text "12"
press Return
click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"   # ENC
wait_until "the run to start" run_recorded
exit_icon_greyed || fail "the Exit icon is not greyed during the run"
# The refusal is said on status line 1. The window manager may still be
# taking the window in hand: ask until the text comes.
before=$(status_line_sum)
for _ in $(seq 10); do
  xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
  xdotool key alt+F4 >/dev/null 2>&1 || true
  sleep 0.2
  [ "$(status_line_sum)" != "$before" ] && break
done
app_running || fail "the close was not refused: the program ended"
[ "$(status_line_sum)" != "$before" ] || fail "no refusal was said on status line 1"
run_recorded || fail "the run ended before the close was asked; use a larger VUZAD_E2E_MIB"
for _ in $(seq 1200); do [ "$(run_record_count)" = 0 ] && break; sleep 0.05; done
[ "$(run_record_count)" = 0 ] || fail "the run did not finish"
sleep 0.5
app_running || fail "the close was not refused: the program ended"
has_marker || fail "the run did not finish with its marker"
wait_pixel 462 30 "#808080" "the Exit icon back to normal"
exit_by_icon
echo "close-during-run test passed"
