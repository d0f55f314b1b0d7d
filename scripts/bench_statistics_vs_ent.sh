#!/usr/bin/env bash
# Sets the statistics counting pass beside `ent` and beside a plain read of
# the same 256 MiB random file, all in one run, and prints the ratios.
#
#   (a) our counting pass: vuzad_bench's BM_CountFile, which reads the file in
#       the tool's 262150-byte chunks and counts every pair;
#   (b) `ent FILE`;
#   (c) a plain read in the same chunks: vuzad_bench's BM_ReadFile, and
#       `dd bs=262150` to /dev/null.
#
# Usage: scripts/bench_statistics_vs_ent.sh [path/to/vuzad_bench]
# The file is made in /tmp and removed at the end; the page cache is warmed
# first so that every contender reads from memory.
set -euo pipefail

bench=${1:-build/vuzad_bench}
if [[ ! -x $bench ]]; then
    echo "vuzad_bench not found at '$bench'; build it and pass its path" >&2
    exit 1
fi
if ! command -v ent >/dev/null; then
    echo "ent is not installed (Debian package ent)" >&2
    exit 1
fi

file=$(mktemp /tmp/vuzad_stats_XXXXXX.bin)
trap 'rm -f "$file"' EXIT
head -c 268435456 /dev/urandom >"$file"
cat "$file" >/dev/null

now_ns() { date +%s%N; }

# The best of several timed runs of a command, in milliseconds.
best_ms() {
    local runs=$1; shift
    local best=
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(now_ns)
        "$@" >/dev/null 2>&1
        end=$(now_ns)
        local ms=$(((end - start) / 1000000))
        if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
    done
    echo "$best"
}

csv=$(VUZAD_BENCH_FILE="$file" "$bench" --benchmark_filter='^BM_(CountFile|ReadFile)$' --benchmark_format=csv 2>/dev/null)
bench_ms() { awk -F, -v name="\"$1\"" '$1 == name { print $3 }' <<<"$csv"; }
ours=$(bench_ms BM_CountFile)
read_ms=$(bench_ms BM_ReadFile)
ent_ms=$(best_ms 1 ent "$file")
dd_ms=$(best_ms 3 dd if="$file" of=/dev/null bs=262150 status=none)

awk -v ours="$ours" -v readms="$read_ms" -v ent="$ent_ms" -v dd="$dd_ms" 'BEGIN {
    mib = 256
    printf "file: 256 MiB of random bytes, read in 262150-byte chunks\n"
    printf "%-34s %9.1f ms  %7.0f MiB/s\n", "(a) vuzad counting pass", ours, mib / ours * 1000
    printf "%-34s %9.1f ms  %7.0f MiB/s\n", "(b) ent", ent, mib / ent * 1000
    printf "%-34s %9.1f ms  %7.0f MiB/s\n", "(c) plain read (vuzad_bench)", readms, mib / readms * 1000
    printf "%-34s %9.1f ms  %7.0f MiB/s\n", "(c) plain read (dd bs=262150)", dd, mib / dd * 1000
    printf "ent / vuzad:              %6.1fx faster (goal: at least 10x)\n", ent / ours
    printf "vuzad / plain read:       %6.2fx the time of the read alone (goal: within 1.5x)\n", ours / readms
    printf "vuzad / dd:               %6.2fx\n", ours / dd
}'
