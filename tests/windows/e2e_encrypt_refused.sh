#!/usr/bin/env bash
# Under Wine on a Linux file system the creation time cannot be kept (Wine
# accepts SetFileTime and drops the time), so the encryption marker cannot
# be stored: encrypting must refuse before a byte changes, and the program
# must go on running. Driven through the real window as tests/e2e/test_encrypt.sh
# does. Usage: e2e_encrypt_refused.sh tests/windows/wine-vuzad.sh
source "$(dirname "$0")/../e2e/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder"
head -c 300000 /dev/urandom >"$folder/secret.bin"
cp "$folder/secret.bin" "$E2E_TMP/original.bin"
stamp_before=$(stat -c %Y "$folder/secret.bin")

start_display
start_app "$binary" "$folder"

click_at 130 30   # the Lock icon: the key editor for the only file
editor_shown
type_text "12"
press Return
before=$(status_line_sum)
click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"   # ENC
# The refusal is said on status line 1 ("Cannot store the encryption mark on
# this file system"): it must change.
wait_status_line_settles "$before"
cmp -s "$folder/secret.bin" "$E2E_TMP/original.bin" || fail "the bytes changed although no marker can be stored"
[ "$(stat -c %Y "$folder/secret.bin")" = "$stamp_before" ] || fail "the file was written to"
[ "$(ls -A "$folder")" = secret.bin ] || fail "something was left beside the file: $(ls -A "$folder")"
# wine-vuzad.sh links the program's state folder to this test's own.
[ "$(run_record_count)" = 0 ] || fail "a refused run left a record"
app_running || fail "the program ended"

exit_by_icon
echo "encrypt-refused test passed"
