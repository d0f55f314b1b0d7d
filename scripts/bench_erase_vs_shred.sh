#!/usr/bin/env bash
# Sets the secure erase beside `shred -n 10 -u` on identical 256 MiB files in
# one run and prints the ratio of their wall times.
#
#   (a) our erase: vuzad_bench's BM_EraseFile on a fresh copy (ten passes,
#       each flushed with fdatasync, the random date, the deletion and the
#       flush of the folder: what the program does after the confirmation);
#   (b) `shred -n 10 -u` on another fresh copy (ten passes, each flushed,
#       then the renames, the deletion and the folder flushes of -u).
#
# Both are timed the same way, as the wall time of the whole command. Each
# round makes both copies and flushes them to the disk before either is
# timed, so neither pays for the other's dirty pages; the rounds alternate
# the order, and the best round of each counts.
#
# Usage: scripts/bench_erase_vs_shred.sh [path/to/vuzad_bench] [rounds]
# The files live in a temporary folder under /tmp, removed at the end.
set -euo pipefail

bench=${1:-build/vuzad_bench}
rounds=${2:-3}
if [[ ! -x $bench ]]; then
    echo "vuzad_bench not found at '$bench'; build it and pass its path" >&2
    exit 1
fi
command -v shred >/dev/null || { echo "shred (coreutils) is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/vuzad_erase_XXXXXX)
trap 'rm -rf "$work"' EXIT
source_file="$work/source.bin"
head -c 268435456 /dev/urandom >"$source_file"

now_ns() { date +%s%N; }

time_ms() {
    local start end
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || { echo "command failed: $*" >&2; exit 1; }
    end=$(now_ns)
    echo $(((end - start) / 1000000))
}

ours_best=
shred_best=
for ((r = 1; r <= rounds; r++)); do
    cp "$source_file" "$work/ours.bin"
    cp "$source_file" "$work/theirs.bin"
    sync
    run_ours() { time_ms env VUZAD_ERASE_FILE="$work/ours.bin" "$bench" --benchmark_filter='^BM_EraseFile'; }
    run_shred() { time_ms shred -n 10 -u "$work/theirs.bin"; }
    if ((r % 2 == 1)); then
        ours=$(run_ours); theirs=$(run_shred)
    else
        theirs=$(run_shred); ours=$(run_ours)
    fi
    [[ ! -e $work/ours.bin && ! -e $work/theirs.bin ]] || { echo "a file survived its erase" >&2; exit 1; }
    printf "round %d: vuzad %6d ms   shred %6d ms\n" "$r" "$ours" "$theirs"
    if [[ -z $ours_best || $ours -lt $ours_best ]]; then ours_best=$ours; fi
    if [[ -z $shred_best || $theirs -lt $shred_best ]]; then shred_best=$theirs; fi
done

awk -v ours="$ours_best" -v shred="$shred_best" 'BEGIN {
    mib = 256 * 10
    printf "file: 256 MiB, ten passes each flushed, then deleted (best of the rounds)\n"
    printf "%-26s %8d ms  %6.0f MiB/s written\n", "(a) vuzad erase", ours, mib / ours * 1000
    printf "%-26s %8d ms  %6.0f MiB/s written\n", "(b) shred -n 10 -u", shred, mib / shred * 1000
    printf "vuzad / shred: %.2fx the time (goal: at most 1.1x)\n", ours / shred
}'
