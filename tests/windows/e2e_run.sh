#!/usr/bin/env bash
# Runs of the Windows program in its real window under Wine, on a real file,
# with the test build whose marker, key check and run's mark are kept by the
# test carrier (Wine keeps neither a creation time nor named streams on a
# Linux file system): an encryption and a decryption back to the original;
# then an encryption killed half way, finished by a fresh start with the
# same key, and decrypted to the original again. The file's bytes, flushes,
# reservation, the state folder and the window are the real Win32 path.
# Usage: e2e_run.sh tests/windows/wine-vuzad-carrier.sh
# VUZAD_E2E_MIB sets the file's size (128 MiB unless set).
source "$(dirname "$0")/../e2e/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder"
export VUZAD_CARRIER_FOLDER=$E2E_TMP/carrier
size_mib=${VUZAD_E2E_MIB:-128}
head -c $((size_mib << 20)) /dev/urandom >"$folder/big.bin"
cp "$folder/big.bin" "$E2E_TMP/original.bin"

start_button() { click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"; }
# The key {12, 13}: "12", Enter, Up, Enter.
same_key() { type_text "12"; press Return; press Up; press Return; }

# The creation time the carrier keeps for the file (Wine's file index is the
# inode number), in 100-ns ticks since 1601; nothing while it keeps none.
kept_creation_time() {
    local place
    place=$(printf '%s/%s-%016x.created' "$VUZAD_CARRIER_FOLDER" '*' "$(stat -c %i "$folder/big.bin")")
    # shellcheck disable=SC2086
    for file in $place; do [ -f "$file" ] && od -An -tu8 -N8 "$file" | tr -d ' '; done
}
# 1900-01-01 in those ticks: a marker is a date before it.
readonly Ticks1900=94354848000000000
encrypted_and_done() {
    local t
    t=$(kept_creation_time)
    [ -n "$t" ] && [ "$t" -lt "$Ticks1900" ] && [ "$(run_record_count)" = 0 ]
}
decrypted_and_done() {
    local t
    t=$(kept_creation_time)
    [ -n "$t" ] && [ "$t" -ge "$Ticks1900" ] && [ "$(run_record_count)" = 0 ]
}
# A run of 128 MiB under Wine, with its key check, takes seconds.
E2E_DEADLINE=120
# After a run the program shows its result for a second, during which a key
# is not read: the next key is typed after it.
after_result() { sleep 1.5; }

start_display
start_app "$binary" "$folder"
click_at 130 30   # the Lock icon: the key editor for the only file
editor_shown
same_key
start_button
wait_until "the encryption to end with the marker on the file" encrypted_and_done
cmp -s "$folder/big.bin" "$E2E_TMP/original.bin" && fail "the encryption left the bytes as they were"
[ "$(stat -c %s "$folder/big.bin")" = $((size_mib << 20)) ] || fail "the encryption changed the file's length"
[ "$(ls -A "$folder")" = big.bin ] || fail "something was left beside the file: $(ls -A "$folder")"
echo "encrypted"
after_result

editor_shown
same_key
start_button
wait_until "the decryption to end" decrypted_and_done
cmp "$folder/big.bin" "$E2E_TMP/original.bin" || fail "the decryption did not give the original back"
echo "decrypted: the original is back"
after_result

editor_shown
same_key
start_button
kill_run_after 1
cmp -s "$folder/big.bin" "$E2E_TMP/original.bin" && fail "nothing was encrypted before the kill"
encrypted_and_done && fail "an unfinished encryption already carries the marker"
echo "killed mid-encryption"

start_app "$binary" "$folder"
click_at 130 30
editor_shown
same_key
start_button
wait_until "the interrupted encryption to be finished" encrypted_and_done
echo "the encryption was finished by a fresh start"
after_result

editor_shown
same_key
start_button
wait_until "the decryption to end" decrypted_and_done
cmp "$folder/big.bin" "$E2E_TMP/original.bin" || fail "the original did not come back after the interrupted run"
echo "decrypted: the original is back"

exit_by_icon
echo "Windows run test passed"
