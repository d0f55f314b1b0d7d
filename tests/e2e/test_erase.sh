#!/usr/bin/env bash
# Secure erase in the real window: the Trash icon opens the confirmation
# panel, the icon lights up under the pointer, Escape leaves the file alone,
# and a press on the icon overwrites the file and deletes it. A second name
# for the same file (a hard link outside the folder) shows what is left on
# the disk: random bytes of the same length, no longer the original.
source "$(dirname "$0")/lib.sh"
binary=$1
mkdir -p "$E2E_TMP/folder" "$E2E_TMP/outside"
head -c 300000 /dev/urandom >"$E2E_TMP/folder/victim.bin"
cp "$E2E_TMP/folder/victim.bin" "$E2E_TMP/original.bin"
ln "$E2E_TMP/folder/victim.bin" "$E2E_TMP/outside/witness"

start_display
start_app "$binary" "$E2E_TMP/folder"

# The panel: the pointer is still on the Trash icon, so the icon is DimGrey.
click_at 440 30
wait_pixel 28 119 "#696969" "the confirm icon"
point 40 130
wait_pixel 28 119 "#A9A9A9" "the confirm icon under the pointer"

# Escape leaves the panel; nothing happens to the file.
press Escape
wait_pixel 28 119 "#808080" "the panel cleaned away"
cmp -s "$E2E_TMP/folder/victim.bin" "$E2E_TMP/original.bin" || fail "Escape changed the file"

# Again, and this time confirm.
victim_gone() {
  [ ! -e "$E2E_TMP/folder/victim.bin" ]
}
click_at 440 30
wait_pixel 28 119 "#696969" "the confirm icon again"
click_at 40 130
wait_until "the file to be erased and deleted" victim_gone
size=$(stat -c %s "$E2E_TMP/outside/witness")
[ "$size" = 300000 ] || fail "the overwritten data is $size bytes, expected 300000"
cmp -s "$E2E_TMP/outside/witness" "$E2E_TMP/original.bin" && fail "the data was not overwritten"
# Random bytes match the original's in about one place in 256.
differing=$( (cmp -l "$E2E_TMP/outside/witness" "$E2E_TMP/original.bin" || true) | wc -l)
[ "$differing" -gt 297000 ] || fail "only $differing of 300000 bytes changed"

exit_by_icon
echo "erase test passed"
