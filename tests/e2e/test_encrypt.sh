#!/usr/bin/env bash
# Encrypting and decrypting a file through the real window: the Lock icon,
# two bits set with real key presses, the start button clicked; the bytes
# change and the marker attribute carries 1 January of a year before 1900;
# the same bits and the start button (now "DEC") bring the bytes back.
source "$(dirname "$0")/lib.sh"
binary=$1
folder=$E2E_TMP/folder
mkdir -p "$folder"
head -c 300000 /dev/urandom >"$folder/secret.bin"   # two chunks
cp "$folder/secret.bin" "$E2E_TMP/original.bin"

# The UTC date and time of the marker attribute, or "none".
marker_date() {
  local hex
  hex=$(getfattr -n user.vuzad.crtime -e hex --absolute-names "$folder/secret.bin" 2>/dev/null |
        sed -n 's/^user\.vuzad\.crtime=0x//p')
  [ -n "$hex" ] || { echo none; return; }
  # 8 bytes, little endian: 100 ns ticks since 1601-01-01 UTC.
  local ticks=0 i
  for i in 7 6 5 4 3 2 1 0; do ticks=$(( (ticks << 8) | 0x${hex:$((2 * i)):2} )); done
  date -u -d "@$(( ticks / 10000000 - 11644473600 ))" '+%Y-%m-%d %H:%M:%S'
}

# Cell (c, r) of the key editor's grid, at its centre.
cell_x() { echo $((95 + 90 * $1 + 42)); }
cell_y() { echo $((160 + 90 * $1 + 42)); }

set_bits() {
  type_text "12"
  press Return
  press Up
  press Return
}

start_display
start_app "$binary" "$folder"


marked() {
  case "$(marker_date)" in
    1[6-8][0-9][0-9]-01-01\ 00:00:00) return 0 ;;
  esac
  return 1
}

unmarked() {
  ! marked
}

click_at 130 30   # the Lock icon: the key editor for the selected (only) file
editor_shown

set_bits
click_at "$(cell_x 0)" "$(cell_y 0)"   # ENC
# The marker is written when the last byte is done; the run ends once its
# mark and record are gone (keys typed before that are not the editor's).
run_over() { [ "$(run_record_count)" = 0 ]; }
wait_until "the encryption marker" marked
wait_until "the end of the run" run_over
cmp -s "$folder/secret.bin" "$E2E_TMP/original.bin" && fail "the bytes did not change"
[ "$(stat -c %s "$folder/secret.bin")" = 300000 ] || fail "the length changed"
marker=$(marker_date)
case "$marker" in
  1[6-8][0-9][0-9]-01-01\ 00:00:00) ;;
  *) fail "no encryption marker after encrypting: $marker" ;;
esac
echo "encrypted; marker $marker"

# The editor comes back for the same file, now offering DEC.
editor_shown
set_bits
click_at "$(cell_x 0)" "$(cell_y 0)"   # DEC
wait_until "the marker to go" unmarked
cmp -s "$folder/secret.bin" "$E2E_TMP/original.bin" || fail "decrypting did not restore the bytes"
after=$(marker_date)
case "$after" in
  none | 1[6-8][0-9][0-9]-01-01\ *) fail "still marked after decrypting: $after" ;;
esac
echo "decrypted; creation date now $after"

editor_shown
exit_by_icon
echo "encrypt test passed"
