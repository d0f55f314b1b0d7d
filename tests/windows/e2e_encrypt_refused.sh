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

click_at 130 30 0.5   # the Lock icon: the key editor for the only file
type_text "12"
press Return
snap
cp "$E2E_TMP/screen.png" "$E2E_TMP/before.png"
click_at $((95 + 42)) $((160 + 42)) 2   # ENC
snap
# The refusal is said on the status lines ("Cannot store the encryption
# mark on this file system"), so they must have changed.
status_lines() { convert "$1" -crop "400x50+$((WIN_X + 20))+$((WIN_Y + 485))" +repage "$2"; }
status_lines "$E2E_TMP/before.png" "$E2E_TMP/before-status.png"
status_lines "$E2E_TMP/screen.png" "$E2E_TMP/after-status.png"
changed=$(compare -metric AE "$E2E_TMP/before-status.png" "$E2E_TMP/after-status.png" null: 2>&1 || true)
[ "${changed%% *}" != 0 ] || fail "the status lines say nothing after ENC"
cmp -s "$folder/secret.bin" "$E2E_TMP/original.bin" || fail "the bytes changed although no marker can be stored"
[ "$(stat -c %Y "$folder/secret.bin")" = "$stamp_before" ] || fail "the file was written to"
app_running || fail "the program ended"

click_at 475 30 0.5   # the exit icon
wait_for_exit
echo "encrypt-refused test passed"
