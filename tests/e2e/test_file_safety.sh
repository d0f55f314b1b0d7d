#!/usr/bin/env bash
# A run on a file system without room for it is refused before a byte
# changes; viewing a read-only file leaves it read-only.
source "$(dirname "$0")/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder"

start_display

# A read-only file, opened in the viewer (the Sheet icon) and the statistics.
printf 'read only, and it stays so\n' >"$folder/ro.txt"
chmod 0444 "$folder/ro.txt"
start_app "$binary" "$folder"
click_at 310 30
wait_pixel 95 300 "#696969" "the viewer's grid"
press Escape
wait_pixel 95 300 "#808080" "the viewer cleaned away"
[ "$(stat -c %a "$folder/ro.txt")" = 444 ] || fail "viewing changed the mode to $(stat -c %a "$folder/ro.txt")"
exit_by_icon
echo "a viewed read-only file stays 0444"

# A small tmpfs that cannot hold the blocks of a sparse file's run.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a tmpfs needs root"
  exit 0
fi
small=$E2E_TMP/small
mkdir -p "$small"
mount -t tmpfs -o size=1m tmpfs "$small" || { echo "skipped: cannot mount a tmpfs"; exit 0; }
trap 'umount "$small" 2>/dev/null || true; e2e_cleanup' EXIT
head -c 5000 /dev/urandom >"$small/sparse.bin"
truncate -s 8M "$small/sparse.bin"
before=$(sha256sum <"$small/sparse.bin")
start_app "$binary" "$small"
click_at 130 30
editor_shown
type_text "7"
press Return
shown=$(status_line_sum)
click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"
wait_status_line_settles "$shown"   # the refusal
[ "$(sha256sum <"$small/sparse.bin")" = "$before" ] || fail "the file changed although there was no room"
getfattr -n user.vuzad.crtime "$small/sparse.bin" >/dev/null 2>&1 && fail "a refused file was marked"
[ "$(run_record_count)" = 0 ] || fail "a refused run left a record"
exit_by_icon
echo "file safety test passed"
