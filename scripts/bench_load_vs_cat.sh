#!/usr/bin/env bash
# Loads the largest file the contents viewer accepts (2^30 - 1 bytes, 1 GiB
# less one byte) with the viewer's loading (vuzad_bench's BM_LoadFile: the
# exclusive open, the buffer at full size, the read in 262150-byte chunks)
# and reads the same file with `cat FILE > /dev/null`, in the same run, and
# prints the times and the ratio (goal: at most 1.3 x cat), once with the
# file in the page cache and once with it evicted before every run. It also
# prints the loader's peak memory, which should be the file's size plus a
# small constant.
#
# Usage: scripts/bench_load_vs_cat.sh [path/to/vuzad_bench]
# The file is made in /tmp and removed at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-$root/build/vuzad_bench}"
[[ -x "$bench" ]] || { echo "no benchmark binary at $bench (build the vuzad_bench target, or pass its path)" >&2; exit 2; }

size=1073741823
file="$(mktemp /tmp/vuzad-load-vs-cat-XXXXXX.bin)"
trap 'rm -f "$file"' EXIT
echo "making a file of $size random bytes in $file ..."
head -c "$size" /dev/urandom >"$file"
# Written back to the disk first: dirty pages cannot be evicted, and the
# cold runs must really read from the disk.
sync "$file"

now_ns() { date +%s%N; }
# Drops this one file from the page cache (nothing else is touched).
evict() { dd if="$file" iflag=nocache count=0 status=none; }

# The best of several cat runs, in milliseconds; "cold" evicts first.
cat_best_ms() {
    local runs=$1 cold=$2 best="" start end ms
    for ((i = 0; i < runs; i++)); do
        [[ $cold == cold ]] && evict
        start=$(now_ns)
        cat "$file" >/dev/null
        end=$(now_ns)
        ms=$(((end - start) / 1000000))
        if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
    done
    echo "$best"
}

# One benchmark process; prints the best repetition in ms and the peak
# resident memory in KiB (from /usr/bin/time when present, else the
# benchmark's own VmHWM counter).
load_best() {
    local repetitions=$1 csv peak_kib time_log
    time_log="$(mktemp)"
    if [[ -x /usr/bin/time ]]; then
        csv=$(VUZAD_LOAD_FILE="$file" /usr/bin/time -v -o "$time_log" "$bench" --benchmark_filter='^BM_LoadFile/' \
            --benchmark_repetitions="$repetitions" --benchmark_min_time=0.01 --benchmark_format=csv 2>/dev/null)
        peak_kib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$time_log")
    else
        csv=$(VUZAD_LOAD_FILE="$file" "$bench" --benchmark_filter='^BM_LoadFile/' \
            --benchmark_repetitions="$repetitions" --benchmark_min_time=0.01 --benchmark_format=csv 2>/dev/null)
        peak_kib=""
    fi
    rm -f "$time_log"
    # Columns: name,iterations,real_time,cpu_time,time_unit,...; the last
    # column of a data row is the peak_rss_MiB counter.
    awk -F, -v peak="$peak_kib" '
        $1 ~ /^"BM_LoadFile\/real_time"$/ { if (best == "" || $3 < best) best = $3; rss = $NF }
        END {
            if (best == "") exit 1
            if (peak == "") peak = rss * 1024
            print best, peak
        }' <<<"$csv"
}

# Warm: both read from memory.
cat "$file" >/dev/null
cat_warm=$(cat_best_ms 3 warm)
read -r ours_warm peak_kib < <(load_best 3) || { echo "the benchmark printed no timing" >&2; exit 1; }

# Cold: the file is evicted before every run, so both read from the disk;
# the two contenders take turns.
cat_cold=""
ours_cold=""
for run in 1 2; do
    ms=$(cat_best_ms 1 cold)
    if [[ -z $cat_cold || $ms -lt $cat_cold ]]; then cat_cold=$ms; fi
    evict
    read -r ms _ < <(load_best 1) || { echo "the benchmark printed no timing" >&2; exit 1; }
    if [[ -z $ours_cold ]] || awk -v a="$ms" -v b="$ours_cold" 'BEGIN { exit !(a < b) }'; then ours_cold=$ms; fi
done

awk -v size="$size" -v cw="$cat_warm" -v ow="$ours_warm" -v cc="$cat_cold" -v oc="$ours_cold" -v peak="$peak_kib" 'BEGIN {
    mib = size / 1048576
    printf "file                       %d bytes (%.1f MiB), random\n", size, mib
    printf "page cache warm:  load     %8.1f ms   cat %8.1f ms   ratio %5.2f x cat (goal 1.30) %s\n",
        ow, cw, ow / cw, (ow / cw <= 1.3 ? "ok" : "ABOVE GOAL")
    printf "page cache cold:  load     %8.1f ms   cat %8.1f ms   ratio %5.2f x cat (goal 1.30) %s\n",
        oc, cc, oc / cc, (oc / cc <= 1.3 ? "ok" : "ABOVE GOAL")
    printf "peak memory of the loader  %8.1f MiB = file + %.1f MiB\n", peak / 1024, peak / 1024 - mib
}'
