#!/usr/bin/env bash
# The window and the command line on the same files, both ways: a file the
# window encrypts, vuzad-cli decrypts; a file vuzad-cli encrypts, the window
# decrypts; a run vuzad-cli was stopped in, the window finishes. The key is
# position 7, typed on the window's key pad and given to vuzad-cli in a file.
source "$(dirname "$0")/lib.sh"
binary=$1
cli="$(dirname "$1")/vuzad-cli"
[ -x "$cli" ] || fail "no vuzad-cli beside $1"
printf '7\n' >"$E2E_TMP/key"
chmod 600 "$E2E_TMP/key"
for name in by-window by-cli unfinished; do mkdir -p "$E2E_TMP/$name"; done
head -c 300000 /dev/urandom >"$E2E_TMP/by-window/file.bin"
head -c 300000 /dev/urandom >"$E2E_TMP/by-cli/file.bin"
head -c 150000000 /dev/urandom >"$E2E_TMP/unfinished/file.bin"
for name in by-window by-cli unfinished; do cp "$E2E_TMP/$name/file.bin" "$E2E_TMP/$name.original"; done

state_of() { "$cli" --json status "$E2E_TMP/$1/file.bin" | jq -r .state; }
is_state() { [ "$(state_of "$1")" = "$2" ]; }

# The window's start with key 7, on the only file of the folder.
window_run() {
  start_app "$binary" "$E2E_TMP/$1"
  click_at 130 30
  editor_shown
  type_text "7"
  press Return
  click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)"
  # (The window holds the file's lock until its run is over.)
  wait_until "the window's run on $1 to end" is_state "$1" "$2"
  exit_by_icon
}

start_display

# Encrypted in the window, decrypted by vuzad-cli.
window_run by-window encrypted
cmp -s "$E2E_TMP/by-window/file.bin" "$E2E_TMP/by-window.original" && fail "the window did not encrypt"
"$cli" decrypt -k "$E2E_TMP/key" "$E2E_TMP/by-window/file.bin" >/dev/null || fail "vuzad-cli could not decrypt it"
cmp -s "$E2E_TMP/by-window/file.bin" "$E2E_TMP/by-window.original" || fail "the window's file came back wrong"
echo "window to command line: the bytes came back"

# Encrypted by vuzad-cli, decrypted in the window.
"$cli" encrypt -k "$E2E_TMP/key" "$E2E_TMP/by-cli/file.bin" >/dev/null || fail "vuzad-cli could not encrypt"
window_run by-cli plain
cmp -s "$E2E_TMP/by-cli/file.bin" "$E2E_TMP/by-cli.original" || fail "the command line's file came back wrong"
echo "command line to window: the bytes came back"

# A run vuzad-cli was stopped in (SIGTERM), finished in the window, then
# decrypted by vuzad-cli.
"$cli" encrypt -k "$E2E_TMP/key" "$E2E_TMP/unfinished/file.bin" >/dev/null 2>&1 &
pid=$!
run_marked() { getfattr -n user.vuzad.run "$E2E_TMP/unfinished/file.bin" >/dev/null 2>&1; }
wait_until "the run to start" run_marked
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
is_state unfinished unfinished || fail "the stopped run is not said to be unfinished: $(state_of unfinished)"
window_run unfinished encrypted
"$cli" decrypt -k "$E2E_TMP/key" "$E2E_TMP/unfinished/file.bin" >/dev/null || fail "vuzad-cli could not decrypt it"
cmp -s "$E2E_TMP/unfinished/file.bin" "$E2E_TMP/unfinished.original" || fail "the finished run's file came back wrong"
echo "a run stopped on the command line, finished in the window: the bytes came back"
