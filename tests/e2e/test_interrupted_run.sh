#!/usr/bin/env bash
# Runs cut short by kill -9 in the real window: mid-encryption and
# mid-decryption of a large file, each followed by a fresh start, where a
# wrong key is refused with nothing changed and the same key finishes the
# run; the original comes back byte for byte. VUZAD_E2E_MIB sets the size.
source "$(dirname "$0")/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder"
size_mib=${VUZAD_E2E_MIB:-256}
head -c $((size_mib << 20)) /dev/urandom >"$folder/big.bin"
original=$(sha256sum <"$folder/big.bin")

start_button() { click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"; }
# Bits 12 and 13, or another key.
same_key() { type_text "12"; press Return; press Up; press Return; }
other_key() { type_text "12"; press Return; }

has_marker() { getfattr -n user.vuzad.crtime --absolute-names "$folder/big.bin" >/dev/null 2>&1; }

# Starts a run and kills the program once its first zone is done.
run_and_kill() {
  start_button
  kill_run_after 1
}

# Waits until the run on the file has finished (its record is gone).
wait_for_run_end() {
  for _ in $(seq 1200); do [ "$(run_record_count)" = 0 ] && return 0; sleep 0.05; done
  fail "the run did not finish"
}

start_display
start_app "$binary" "$folder"
click_at 130 30
editor_shown
same_key
run_and_kill
[ "$(sha256sum <"$folder/big.bin")" != "$original" ] || fail "nothing was encrypted before the kill"
has_marker && fail "an unfinished encryption already carries the marker"
echo "killed mid-encryption"

start_app "$binary" "$folder"
click_at 130 30
editor_shown
before=$(sha256sum <"$folder/big.bin")
other_key
shown=$(status_line_sum)
start_button
wait_status_line_settles "$shown"   # the refusal
[ "$(sha256sum <"$folder/big.bin")" = "$before" ] || fail "a wrong key changed the unfinished file"
[ "$(run_record_count)" = 1 ] || fail "a wrong key dropped the run's record"
echo "wrong key refused"
same_key
start_button
wait_for_run_end
has_marker || fail "the finished encryption has no marker"
echo "encryption finished"

same_key
run_and_kill
echo "killed mid-decryption"
start_app "$binary" "$folder"
click_at 130 30
editor_shown
same_key
start_button
wait_for_run_end
[ "$(sha256sum <"$folder/big.bin")" = "$original" ] || fail "the original did not come back"
echo "decryption finished: the original is back"

exit_by_icon
echo "interrupted run test passed"
