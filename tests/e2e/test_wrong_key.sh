#!/usr/bin/env bash
# A wrong key changes nothing, and a copy that lost its attributes is still
# decrypted: a file is encrypted through the real window; a key with one bit
# less is refused ("Wrong key") and leaves every byte, the marker and the
# key check as they were; a plain cp of the encrypted file (no extended
# attributes) in another folder is then decrypted by the right key to the
# original bytes. Prints how long the refusal took after the click, as seen
# on the screen (for the record, not checked).
source "$(dirname "$0")/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder" "$E2E_TMP/copies"
head -c 300000 /dev/urandom >"$folder/secret.bin"
cp "$folder/secret.bin" "$E2E_TMP/original.bin"

attributes() { getfattr -d -m 'user\.vuzad\.' -e hex --absolute-names "$1" 2>/dev/null | sed 1d; }
cell_x() { echo $((95 + 90 * $1 + 42)); }
cell_y() { echo $((160 + 90 * $1 + 42)); }
right_key() { type_text "12"; press Return; press Up; press Return; }
wrong_key() { type_text "12"; press Return; }

# The marker and the key check are written when the run is done.
marked_and_checked() {
  attributes "$folder/secret.bin" | grep -q '^user.vuzad.keycheck=' &&
    attributes "$folder/secret.bin" | grep -q '^user.vuzad.crtime='
}
copy_decrypted() {
  cmp -s "$E2E_TMP/copies/copy.bin" "$E2E_TMP/original.bin"
}

start_display
start_app "$binary" "$folder"
click_at 130 30
editor_shown
right_key
click_at "$(cell_x 0)" "$(cell_y 0)"   # ENC
wait_until "the marker and the key check beside it" marked_and_checked
# The run ends once its mark and record are gone: keys typed before that are
# not the editor's.
run_over() { [ "$(run_record_count)" = 0 ]; }
wait_until "the end of the run" run_over
cmp -s "$folder/secret.bin" "$E2E_TMP/original.bin" && fail "the bytes did not change"
editor_shown
cp --preserve=xattr "$folder/secret.bin" "$E2E_TMP/encrypted.bin"
before_attributes=$(attributes "$folder/secret.bin")

wrong_key
point "$(cell_x 0)" "$(cell_y 0)"
shown=$(status_line_sum)
started=$(date +%s.%N)
xdotool mousedown 1; sleep 0.05; xdotool mouseup 1   # held as a person would, so the poll sees it
# The line changes more than once (the bits-on count is wiped, then the
# refusal is written): the refusal is the last change, after which the line
# stays as it is.
refused="" quiet_since=$started
while :; do
  now=$(date +%s.%N)
  sum=$(status_line_sum)
  if [ "$sum" != "$shown" ]; then shown=$sum; refused=$now; quiet_since=$now; fi
  [ "$(echo "$now - $quiet_since > 3" | bc)" = 1 ] && break
done
[ -n "$refused" ] || fail "status line 1 did not change after the wrong key"
echo "wrong key refused $(echo "$refused - $started" | bc) s after the click"
cmp -s "$folder/secret.bin" "$E2E_TMP/encrypted.bin" || fail "a wrong key changed the bytes"
[ "$(attributes "$folder/secret.bin")" = "$before_attributes" ] || fail "a wrong key changed the marker or the check"
app_running || fail "the program ended"
exit_by_icon

# A plain cp keeps the bytes only.
cp "$folder/secret.bin" "$E2E_TMP/copies/copy.bin"
[ -z "$(attributes "$E2E_TMP/copies/copy.bin")" ] || fail "the copy kept attributes"
start_app "$binary" "$E2E_TMP/copies"
click_at 130 30
editor_shown
right_key
click_at "$(cell_x 0)" "$(cell_y 0)"   # DEC: the record knows the copy
wait_until "the copy to decrypt to the original" copy_decrypted
editor_shown
exit_by_icon
echo "wrong key test passed"
