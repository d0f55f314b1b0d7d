#!/usr/bin/env bash
# Lists one folder of 100,000 non-empty files with the program's folder scan
# (vuzad_bench, BM_ListFolder) and with find, best of 3 runs each, in the same
# run on the same warm folder, and prints the ratio. The goal is a scan no
# slower than twice find's time.
#
# Usage: scripts/bench_scan_vs_find.sh [path/to/vuzad_bench] [file count]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-$root/build/vuzad_bench}"
count="${2:-100000}"
[[ -x "$bench" ]] || { echo "no benchmark binary at $bench (build the vuzad_bench target, or pass its path)" >&2; exit 2; }

folder="$(mktemp -d /tmp/vuzad-scan-vs-find-XXXXXX)"
trap 'rm -rf "$folder"' EXIT

echo "making $count files in $folder ..."
(cd "$folder" && for ((i = 0; i < count; i++)); do printf 'bytes %d\n' "$i" >"file-$i"; done)

# Both sides see a warm folder: one untimed pass each first.
find "$folder" -maxdepth 1 -printf '%s\n' >/dev/null

# Ours: three repetitions of the in-process listing; the best one counts.
ours_ms="$(VUZAD_SCAN_DIR="$folder" "$bench" --benchmark_filter='^BM_ListFolder' \
    --benchmark_repetitions=3 --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /BM_ListFolder\/real_time"?$/ && $5 ~ /ms/ { if (best == "" || $3 < best) best = $3 } END { print best }')"
[[ -n "$ours_ms" ]] || { echo "the benchmark printed no timing" >&2; exit 1; }

# find: the same listing (name, type and size of every entry), best of 3.
best_find_ns=""
for run in 1 2 3; do
    start=$(date +%s%N)
    find "$folder" -maxdepth 1 -printf '%s\n' >/dev/null
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [[ -z "$best_find_ns" || $elapsed -lt $best_find_ns ]]; then best_find_ns=$elapsed; fi
done

awk -v ours="$ours_ms" -v find_ns="$best_find_ns" -v count="$count" 'BEGIN {
    find_ms = find_ns / 1e6
    ratio = ours / find_ms
    printf "entries            %d\n", count
    printf "listFolder (best)  %8.1f ms\n", ours
    printf "find (best)        %8.1f ms\n", find_ms
    printf "ratio              %8.2f x find (goal: at most 2.00) %s\n", ratio, (ratio <= 2.0 ? "ok" : "ABOVE GOAL")
}'
