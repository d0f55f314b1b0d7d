#!/usr/bin/env bash
# vuzad-cli as a user runs it, over a small tree that mixes plain files, a
# file already encrypted, a half-done run (stopped by Ctrl-C), an unreadable
# file and folder, a file another program holds, a FIFO and a link: encrypt
# and decrypt over the tree bring every file back, each file's state is
# said, nothing unreadable or held is touched, and the exit statuses say
# what happened. Run as an unprivileged user where the test runs as root, so
# that permissions hold.
source "$(dirname "$0")/lib.sh"
cli="$(dirname "$1")/vuzad-cli"
[ -x "$cli" ] || fail "no vuzad-cli beside $1"
tree=$E2E_TMP/tree
mkdir -p "$tree/sub/deeper" "$tree/closed" "$XDG_STATE_HOME"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$E2E_TMP"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
cli_run() { "${as_user[@]}" env XDG_STATE_HOME="$XDG_STATE_HOME" "$cli" "$@"; }

head -c 300000 /dev/urandom >"$tree/a.bin"
seq 1 20000 >"$tree/sub/b.txt"
printf 'a few words\n' >"$tree/sub/deeper/c.txt"
head -c 3 /dev/urandom >"$tree/tiny"
head -c 150000000 /dev/urandom >"$tree/big.bin"
head -c 5000 /dev/urandom >"$tree/closed/inside.bin"
head -c 5000 /dev/urandom >"$tree/unreadable.bin"
head -c 5000 /dev/urandom >"$tree/held.bin"
mkfifo "$tree/pipe"
ln -s a.bin "$tree/link"
printf '# the test key\n7, 12\n4063231\n' >"$E2E_TMP/key"
chmod 600 "$E2E_TMP/key"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$tree" "$XDG_STATE_HOME" "$E2E_TMP/key"
(cd "$tree" && find . -type f -exec sha256sum {} + | sort -k 2) >"$E2E_TMP/before"

state_of() { cli_run --json status "$tree/$1" | jq -r .state; }

# One file encrypted on its own first; the big one stopped half way by
# Ctrl-C (SIGINT), once its record shows a zone done.
cli_run encrypt -k "$E2E_TMP/key" "$tree/sub/deeper/c.txt" >/dev/null || fail "encrypting one file"
[ "$(state_of sub/deeper/c.txt)" = encrypted ] || fail "c.txt is not said to be encrypted"
# (Started directly, not through a function: the signal must reach the
# program itself, not a shell around it.)
"${as_user[@]}" env XDG_STATE_HOME="$XDG_STATE_HOME" "$cli" encrypt -k "$E2E_TMP/key" "$tree/big.bin" \
  >"$E2E_TMP/stopped.txt" 2>&1 &
pid=$!
# Once the run's mark is on the file, the next durable point is past bytes
# already changed.
run_marked() { getfattr -n user.vuzad.run "$tree/big.bin" >/dev/null 2>&1; }
wait_until "the big file's run to start" run_marked
kill -INT "$pid"
kill -INT "$pid" 2>/dev/null || true   # a second Ctrl-C loses nothing either
status=0
wait "$pid" || status=$?
[ "$status" = 2 ] || fail "a stopped run ended with $status, not 2: $(cat "$E2E_TMP/stopped.txt")"
grep -q "big.bin holds an unfinished run" "$E2E_TMP/stopped.txt" || fail "the stop did not name the file: $(cat "$E2E_TMP/stopped.txt")"
[ "$(state_of big.bin)" = unfinished ] || fail "big.bin is not said to be unfinished"
# The other direction refuses it and names the command that finishes it.
status=0
cli_run decrypt -k "$E2E_TMP/key" "$tree/big.bin" >"$E2E_TMP/refused.txt" || status=$?
[ "$status" = 2 ] || fail "decrypt of an unfinished encryption ended with $status"
grep -q 'vuzad-cli encrypt' "$E2E_TMP/refused.txt" || fail "the refusal does not say what finishes it"

# Unreadable things, a held file.
# (A file the user owns but made unreadable is the user's to open: the
# unreadable file is another user's.)
chmod 000 "$tree/unreadable.bin" "$tree/closed"
[ "$(id -u)" -eq 0 ] && chown 0:0 "$tree/unreadable.bin"
# Another program holds the file: a lock taken on it, kept by a sleep.
(exec 9<>"$tree/held.bin" && flock 9 && exec sleep 600) >/dev/null 2>&1 &
holder=$!
E2E_PIDS+=("$holder")
sleep 0.3

status=0
cli_run --json encrypt -r -k "$E2E_TMP/key" "$tree" >"$E2E_TMP/encrypt.json" 2>"$E2E_TMP/encrypt.err" || status=$?
[ "$status" = 1 ] || fail "encrypting the tree ended with $status, not 1 (some refused): $(cat "$E2E_TMP/encrypt.err")"
jq -e . "$E2E_TMP/encrypt.json" >/dev/null || fail "--json gave something that is not JSON"
said() { jq -r --arg p "$tree/$1" 'select(.path == $p) | .state' "$E2E_TMP/encrypt.json"; }
[ "$(said a.bin)" = encrypted ] || fail "a.bin: $(said a.bin)"
[ "$(said sub/b.txt)" = encrypted ] || fail "b.txt: $(said sub/b.txt)"
[ "$(said sub/deeper/c.txt)" = skipped ] || fail "the encrypted c.txt: $(said sub/deeper/c.txt)"
[ "$(said big.bin)" = encrypted ] || fail "the half-done big.bin was not finished: $(said big.bin)"
[ "$(said tiny)" = refused ] || fail "a 3-byte file: $(said tiny)"
[ "$(said unreadable.bin)" = refused ] || fail "an unreadable file: $(said unreadable.bin)"
[ "$(said closed)" = refused ] || fail "an unreadable folder: $(said closed)"
[ "$(said held.bin)" = refused ] || fail "a held file: $(said held.bin)"
[ "$(said pipe)" = skipped ] || fail "a FIFO: $(said pipe)"
[ "$(said link)" = skipped ] || fail "a link: $(said link)"
jq -r --arg p "$tree/held.bin" 'select(.path == $p) | .message' "$E2E_TMP/encrypt.json" | grep -q "held open by another program" ||
  fail "the held file's refusal does not say so"
[ "$(cli_run --json status -r "$tree" | jq -r 'select(.state == "unfinished") | .path')" = "" ] ||
  fail "a file is still unfinished after the batch"

# The key check answers for the key, and for another.
cli_run check -k "$E2E_TMP/key" "$tree/a.bin" "$tree/big.bin" >/dev/null || fail "check refused the right key"
printf '8\n' >"$E2E_TMP/other"
status=0
cli_run check --key-file - "$tree/a.bin" <"$E2E_TMP/other" >/dev/null || status=$?
[ "$status" = 1 ] || fail "check of a wrong key ended with $status"

# Decrypting the tree (everything readable now) brings every byte back.
kill "$holder"
wait "$holder" 2>/dev/null || true
chmod 600 "$tree/unreadable.bin"
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$tree/unreadable.bin"
chmod 755 "$tree/closed"
status=0
cli_run decrypt -r -k "$E2E_TMP/key" "$tree" >"$E2E_TMP/decrypt.txt" 2>&1 || status=$?
# The tiny file, the FIFO and the link are still refused or skipped.
[ "$status" = 1 ] || fail "decrypting the tree ended with $status: $(cat "$E2E_TMP/decrypt.txt")"
grep -q "unreadable.bin: not encrypted" "$E2E_TMP/decrypt.txt" || fail "a plain file was not said to be plain"
(cd "$tree" && find . -type f -exec sha256sum {} + | sort -k 2) >"$E2E_TMP/after"
diff "$E2E_TMP/before" "$E2E_TMP/after" || fail "the round trip changed files"
[ "$(cli_run --json status -r "$tree" | jq -r 'select(.state == "encrypted")' | wc -l)" = 0 ] ||
  fail "a file is still said to be encrypted"

# Bad usage and bad keys: status 64, nothing done.
status=0
cli_run encrypt --no-such-option "$tree/a.bin" 2>/dev/null || status=$?
[ "$status" = 64 ] || fail "a bad option ended with $status"
printf '5\n5\n' >"$E2E_TMP/twice"
status=0
cli_run encrypt --key-file - "$tree/a.bin" <"$E2E_TMP/twice" 2>"$E2E_TMP/twice.err" || status=$?
[ "$status" = 64 ] || fail "a key with a position twice ended with $status"
grep -q "line 2: position 5 is given twice" "$E2E_TMP/twice.err" || fail "the refusal: $(cat "$E2E_TMP/twice.err")"
chmod 644 "$E2E_TMP/key"
cli_run decrypt -k "$E2E_TMP/key" "$tree/a.bin" 2>&1 >/dev/null | grep -q "other users may read" ||
  fail "a key file others may read gave no warning"
diff "$E2E_TMP/before" <(cd "$tree" && find . -type f -exec sha256sum {} + | sort -k 2) || fail "bad usage changed files"
# erase takes files only: a folder named is refused, and its files stay.
status=0
cli_run erase -y "$tree/sub" >"$E2E_TMP/erase.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "erase of a folder ended with $status: $(cat "$E2E_TMP/erase.txt")"
[ -f "$tree/sub/b.txt" ] && [ -f "$tree/sub/deeper/c.txt" ] || fail "erase of a folder removed its files"
cli_run erase -y "$tree/a.bin" >/dev/null || fail "erase of a file"
[ ! -e "$tree/a.bin" ] || fail "the erased file is still there"
echo "command line round trip passed"
