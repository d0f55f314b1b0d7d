#!/usr/bin/env bash
# A run cut short by kill -9 travels with its file. The half-encrypted file is
# moved to another folder as a move to another file system does it (a new
# file with the same bytes and attributes, the old one removed), and the
# first folder is listed without it: the file is found by its mark in the
# new folder and the same key finishes it. A second run is cut short, one
# copy of its record damaged: the other copy finishes it. Then both copies
# are damaged after a third cut: the key changes nothing, the mark stays.
# Decrypting brings the original back byte for byte.
source "$(dirname "$0")/lib.sh"
binary=$1
first=$E2E_TMP/first
second=$E2E_TMP/second
mkdir -p "$first" "$second"
size_mib=${VUZAD_E2E_MIB:-160}
head -c $((size_mib << 20)) /dev/urandom >"$first/big.bin"
original=$(sha256sum <"$first/big.bin")

start_button() { click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"; }
same_key() { type_text "12"; press Return; press Up; press Return; }
# The program in a folder, its only file in the key editor with the same key.
open_with_same_key() { start_app "$binary" "$1"; click_at 130 30; editor_shown; same_key; }
has_mark() { getfattr -n user.vuzad.run --absolute-names "$1" >/dev/null 2>&1; }
wait_for_run_end() {
  for _ in $(seq 1200); do [ "$(run_record_count)" = 0 ] && return 0; sleep 0.05; done
  fail "the run did not finish"
}
# The unfinished run's copy of its record ("run" or "copy"), not a finished
# run's (".done", ".done.copy").
records() { find "$XDG_STATE_HOME/vuzad/runs" -name "*.$1" ! -name "*.done.$1" 2>/dev/null; }

start_display
open_with_same_key "$first"
start_button
kill_run_after 1
has_mark "$first/big.bin" || fail "the unfinished file carries no mark"
cp --preserve=xattr "$first/big.bin" "$second/big.bin"
rm "$first/big.bin"
echo "killed mid-encryption and moved"

# The folder the run began in is listed once without the file.
start_app "$binary" "$first"
[ "$(run_record_count)" = 1 ] || fail "listing the run's first folder dropped its record"
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true

open_with_same_key "$second"
start_button
wait_for_run_end
has_mark "$second/big.bin" && fail "the finished run left its mark"
getfattr -n user.vuzad.crtime --absolute-names "$second/big.bin" >/dev/null 2>&1 || fail "no marker after the run"
echo "the moved file was finished"

# Decrypting, cut short; one copy of the record damaged.
same_key
start_button
kill_run_after 1
truncate -s 20 "$(records run)"
open_with_same_key "$second"
start_button
wait_for_run_end
[ "$(sha256sum <"$second/big.bin")" = "$original" ] || fail "the original did not come back"
echo "one damaged copy of the record lost nothing"

# Encrypting, cut short; both copies damaged: nothing changes.
same_key
start_button
kill_run_after 1
truncate -s 20 "$(records run)" "$(records copy)"
cut=$(sha256sum <"$second/big.bin")
marker() { getfattr -n user.vuzad.crtime -e hex --absolute-names "$second/big.bin" 2>/dev/null; }
marker_before=$(marker)
open_with_same_key "$second"
shown=$(status_line_sum)
start_button
wait_status_line_settles "$shown"
[ "$(sha256sum <"$second/big.bin")" = "$cut" ] || fail "a file whose record is damaged was changed"
has_mark "$second/big.bin" || fail "the mark of the run was taken off"
[ "$(marker)" = "$marker_before" ] || fail "the marker changed"
echo "both copies damaged: nothing was changed"

exit_by_icon
echo "moved run test passed"
