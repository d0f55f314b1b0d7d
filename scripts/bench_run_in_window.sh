#!/usr/bin/env bash
# Runs through the real window on a virtual display as a user meets them:
# the same file encrypted, then decrypted, then encrypted again, in turns,
# each beside the plain read-XOR-write pass with its fdatasync on the same
# file, in one run. The window's time is what the user waits for: from the
# release of the start button (the moment the run starts) to the marker
# written or removed (its extended attribute changed, as the kernel tells
# attribute_watch: polling for it would take processor time from the run).
# The plain pass is vuzad_bench's BM_PlainXorPass (the same chunks read,
# XORed with a constant, written back in place, one fdatasync); beside it,
# BM_TransformFile is the file run alone, without the window, so that the
# window's own share shows, and BM_CheckWrongKey one key check (a decryption
# makes it before its first byte changes; an encryption makes a new one
# beside the run). All find the file in the page cache. The plain pass's own
# cost swings with the disk's flush from one moment to the next, so it is
# timed right before each run, and each run is compared with its neighbour:
# the ratios' medians are the figures. Each direction gets its own, since a
# user meets both. Goals: within 1.30 x the neighbouring plain pass, with no
# allowance; the program's peak memory under 96 MiB.
#
# Usage: scripts/bench_run_in_window.sh [build folder]   (default: build)
# SIZE_MIB sets the file size (default 1024), ROUNDS the runs (default 6:
# three encryptions and three decryptions).
# The file is made in a folder under /tmp and removed at the end.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bench_lib.sh"
bench_build "${1:-$top/build}" vuzad vuzad_bench attribute_watch
binary=$build/vuzad
bench=$build/vuzad_bench
watch=$build/attribute_watch
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-6}
source "$top/tests/e2e/lib.sh"
folder=$E2E_TMP/folder
file=$folder/data.bin
mkdir -p "$folder"
head -c $((size_mib * 1048576)) /dev/urandom >"$file"
sync "$file"

# The key editor's start button, cell (0, 0), at its centre.
start_x=137
start_y=202

start_display
start_app "$binary" "$folder"
click_at 130 30 0.5   # the Lock icon: the key editor for the only file

: >"$E2E_TMP/encrypt.times"
: >"$E2E_TMP/decrypt.times"
: >"$E2E_TMP/plain.times"
: >"$E2E_TMP/alone.times"
: >"$E2E_TMP/check.times"
: >"$E2E_TMP/encrypt.ratios"
: >"$E2E_TMP/decrypt.ratios"
for ((round = 0; round < rounds; round++)); do
  # Two bits of a key, typed as a user would; every run wipes the key.
  type_text "12"
  press Return
  press Up
  press Return
  # The plain pass right before the run: the run's neighbour.
  cat "$file" >/dev/null
  VUZAD_BENCH_FILE=$file "$bench" --benchmark_filter='^BM_PlainXorPass/' --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /BM_PlainXorPass/ { printf "%.0f\n", $3 }' >"$E2E_TMP/neighbour.time"
  awk '$1 > 0' "$E2E_TMP/neighbour.time" >>"$E2E_TMP/plain.times"
  cat "$file" >/dev/null
  point "$start_x" "$start_y"
  xdotool mousedown 1
  sleep 0.2
  # The file starts plain: even rounds encrypt, odd ones decrypt.
  direction=$([ $((round % 2)) -eq 0 ] && echo encrypt || echo decrypt)
  "$watch" "$file" user.vuzad.crtime 600000 -- xdotool mouseup 1 | awk '{ printf "%.0f\n", $1 }' >"$E2E_TMP/run.time"
  cat "$E2E_TMP/run.time" >>"$E2E_TMP/$direction.times"
  # (No ratio where the plain pass could not run: the first round's key
  # editor still holds the file.)
  paste "$E2E_TMP/run.time" "$E2E_TMP/neighbour.time" | awk '$2 > 0 { printf "%.3f\n", $1 / $2 }' >>"$E2E_TMP/$direction.ratios"
  sleep 1   # the window finishes its drawing

  # The peers, each as three passes whose mean counts.
  cat "$file" >/dev/null
  VUZAD_BENCH_FILE=$file "$bench" --benchmark_filter='^BM_(TransformFile|CheckWrongKey)/' \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v alone="$E2E_TMP/alone.times" -v check="$E2E_TMP/check.times" '
      $1 ~ /BM_TransformFile\// { printf "%.0f\n", $3 >> alone }
      $1 ~ /BM_CheckWrongKey/ { printf "%.0f\n", $3 >> check }'
done
peak_kib=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$APP_PID/status")

encrypt_ms=$(median <"$E2E_TMP/encrypt.times")
decrypt_ms=$(median <"$E2E_TMP/decrypt.times")
plain_ms=$(median <"$E2E_TMP/plain.times")
alone_ms=$(median <"$E2E_TMP/alone.times")
check_ms=$(median <"$E2E_TMP/check.times")
encrypt_ratio=$(sort -n "$E2E_TMP/encrypt.ratios" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
decrypt_ratio=$(sort -n "$E2E_TMP/decrypt.ratios" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
echo "file: $size_mib MiB in the page cache; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "encryptions in the window: $(paste -sd' ' "$E2E_TMP/encrypt.times") ms; decryptions: $(paste -sd' ' "$E2E_TMP/decrypt.times") ms"
echo "plain passes: $(paste -sd' ' "$E2E_TMP/plain.times") ms; file runs alone: $(paste -sd' ' "$E2E_TMP/alone.times") ms; key checks: $(paste -sd' ' "$E2E_TMP/check.times") ms"
echo "each run / the plain pass right before it: encryptions $(paste -sd' ' "$E2E_TMP/encrypt.ratios"); decryptions $(paste -sd' ' "$E2E_TMP/decrypt.ratios")"
awk -v e="$encrypt_ms" -v d="$decrypt_ms" -v p="$plain_ms" -v a="$alone_ms" -v k="$check_ms" -v peak="$peak_kib" \
    -v er="$encrypt_ratio" -v dr="$decrypt_ratio" 'BEGIN {
  printf "encryption in the window, release to marker   %7.0f ms (median)\n", e
  printf "decryption in the window, release to marker   %7.0f ms (median)\n", d
  printf "file run alone (BM_TransformFile)             %7.0f ms (median)\n", a
  printf "plain read-XOR-write + fdatasync              %7.0f ms (median)\n", p
  printf "one key check (BM_CheckWrongKey)              %7.0f ms (median)\n", k
  printf "encryption / its neighbouring plain pass: %.2f x (median; goal at most 1.30) %s\n", er,
         (er <= 1.30 ? "ok" : "ABOVE GOAL")
  printf "decryption / its neighbouring plain pass: %.2f x (median; goal at most 1.30) %s\n", dr,
         (dr <= 1.30 ? "ok" : "ABOVE GOAL")
  printf "medians of all rounds: encryption / plain %.2f x, decryption / plain %.2f x; without the key check %.2f x and %.2f x\n",
         e / p, d / p, (e - k) / p, (d - k) / p
  printf "file run alone / plain: %.2f x; encryption / file run alone: %.2f x (the window'"'"'s own share)\n", a / p, e / a
  printf "peak memory of the program: %.1f MiB (goal under 96) %s\n", peak / 1024, (peak < 98304 ? "ok" : "ABOVE GOAL")
}'
