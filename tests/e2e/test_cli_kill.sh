#!/usr/bin/env bash
# vuzad-cli killed the hard way (SIGKILL) at random instants of a batch,
# then the same command run again until it ends well: nothing is lost. The
# batch mixes small files with one of several zones; both directions.
source "$(dirname "$0")/lib.sh"
cli="$(dirname "$1")/vuzad-cli"
[ -x "$cli" ] || fail "no vuzad-cli beside $1"
batch=$E2E_TMP/batch
mkdir -p "$batch"
for n in 1 2 3 4 5 6; do head -c $((n * 70001)) /dev/urandom >"$batch/small$n.bin"; done
head -c 200000000 /dev/urandom >"$batch/large.bin"
printf '3 1000 2000000\n' >"$E2E_TMP/key"
(cd "$batch" && sha256sum ./*) >"$E2E_TMP/sums"

# True while some file of the batch carries the mark of a run.
run_marked() {
  local f
  for f in "$batch"/*; do getfattr -n user.vuzad.run "$f" >/dev/null 2>&1 && return 0; done
  return 1
}

# Runs the command and kills it, several times, then once more to its end;
# the last run must end with status 0. Each kill comes at a random instant
# up to max_ms after a run has put its mark on a file (or after the start,
# every third round, wherever that falls), so that most cut a run.
kill_and_rerun() {
  local rounds=$1 max_ms=$2
  shift 2
  local round pid ms status cut=0 unfinished_count
  for round in $(seq "$rounds"); do
    "$cli" "$@" >/dev/null 2>&1 &
    pid=$!
    if [ $((round % 3)) != 0 ]; then
      for _ in $(seq 2000); do run_marked && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
    fi
    ms=$((RANDOM % max_ms))
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unfinished_count=$("$cli" --json status "$batch" | jq -r 'select(.state == "unfinished") | .path' | wc -l)
    [ "$unfinished_count" = 0 ] || cut=$((cut + 1))
  done
  # The kills must have cut runs, or the test proves nothing.
  [ "$cut" -gt 0 ] || fail "no kill of $* came during a run"
  echo "$*: $cut of $rounds kills left an unfinished run"
  status=0
  "$cli" "$@" >"$E2E_TMP/last.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$* after kills ended with $status: $(cat "$E2E_TMP/last.txt")"
}

kill_and_rerun 9 400 encrypt -k "$E2E_TMP/key" "$batch"
[ "$("$cli" --json status "$batch" | jq -r 'select(.state != "encrypted") | .path')" = "" ] ||
  fail "not every file is encrypted after the kills"
# A decryption puts its mark on a file only once the key passed the file's
# check, and the large file's run then lasts some 200 ms in a release
# build: the kills come within that, so that they cut it.
kill_and_rerun 9 200 decrypt -k "$E2E_TMP/key" "$batch"
(cd "$batch" && sha256sum -c --quiet "$E2E_TMP/sums") || fail "bytes lost after kills"
[ "$("$cli" --json status "$batch" | jq -r 'select(.state != "plain") | .path')" = "" ] ||
  fail "not every file is plain after the kills"
echo "command line kill test passed"
