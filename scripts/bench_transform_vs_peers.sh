#!/usr/bin/env bash
# The file transform beside its peers, on the same file in /tmp, in one run:
#   - ours: the program's file run (chunks of 262150 bytes read, transformed
#     and written back in place, the tail, one fdatasync);
#   - plain: the same chunks read, XORed with a constant and written back,
#     and the same fdatasync, so the difference is the keystream's cost;
#   - openssl enc -aes-256-ctr from the file to a second file, timed alone
#     and with an fdatasync of its output (ours flushes, so that is the fair
#     comparison).
# Prints the times and the ratios, and the peak memory of our run.
#
# Usage: scripts/bench_transform_vs_peers.sh [build folder]   (default: build)
# SIZE_MIB sets the file size (default 1024); ROUNDS the repetitions (3).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench_lib.sh"
build=${1:-$root/build}
bench=$build/vuzad_bench
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}

[ -x "$bench" ] || { echo "no $bench: build it with cmake --build $build --target vuzad_bench" >&2; exit 1; }

work=$(mktemp -d /tmp/vuzad-peers-XXXXXX)
trap 'rm -rf "$work"' EXIT
file=$work/data.bin
out=$work/openssl.out

echo "Making a $size_mib MiB file of random bytes in $work"
head -c $((size_mib * 1048576)) /dev/urandom >"$file"
cat "$file" >/dev/null   # into the page cache

now_ms() { date +%s%3N; }

# Ours and the plain pass in place through the benchmark program: ROUNDS
# repetitions of three passes each, the two interleaved in random order so
# that a busy moment of the machine does not fall on one of them only; the
# median of the real (wall-clock) milliseconds per pass.
VUZAD_BENCH_FILE=$file "$bench" --benchmark_filter='^BM_(TransformFile|PlainXorPass)/' \
  --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json >"$work/bench.json" 2>/dev/null
read -r ours plain < <(python3 - "$work/bench.json" <<'EOF'
import json, sys
runs = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
print(f'{runs["BM_TransformFile"]:.0f} {runs["BM_PlainXorPass"]:.0f}')
EOF
)

# Peak memory of a process that runs only our transform, and of one that
# runs only the plain pass (the same program, so the difference is ours).
rss_of() {
  VUZAD_BENCH_FILE=$file /usr/bin/time -f "%M" -o "$work/rss" "$bench" --benchmark_filter="$1" >/dev/null 2>&1
  cat "$work/rss"
}
ours_rss=$(rss_of '^BM_TransformFile/')
plain_rss=$(rss_of '^BM_PlainXorPass/')

openssl_ms=""
openssl_sync_ms=""
if command -v openssl >/dev/null; then
  key=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
  iv=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  : >"$work/openssl.times"
  : >"$work/openssl_sync.times"
  for _ in $(seq "$rounds"); do
    rm -f "$out"
    start=$(now_ms)
    openssl enc -aes-256-ctr -K "$key" -iv "$iv" -in "$file" -out "$out"
    middle=$(now_ms)
    sync --data "$out"
    end=$(now_ms)
    echo $((middle - start)) >>"$work/openssl.times"
    echo $((end - start)) >>"$work/openssl_sync.times"
  done
  rm -f "$out"
  openssl_ms=$(median <"$work/openssl.times")
  openssl_sync_ms=$(median <"$work/openssl_sync.times")
fi

mib_s() { awk -v ms="$1" -v mib="$size_mib" 'BEGIN {printf "%.0f MiB/s", mib / (ms / 1000)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo
echo "File: $size_mib MiB in the page cache, chunks of 262150 bytes"
printf '%-34s %8s ms  %s\n' "ours (transform + fdatasync)" "$ours" "$(mib_s "$ours")"
printf '%-34s %8s ms  %s\n' "plain read-XOR-write + fdatasync" "$plain" "$(mib_s "$plain")"
if [ -n "$openssl_ms" ]; then
  printf '%-34s %8s ms  %s\n' "openssl aes-256-ctr" "$openssl_ms" "$(mib_s "$openssl_ms")"
  printf '%-34s %8s ms  %s\n' "openssl aes-256-ctr + fdatasync" "$openssl_sync_ms" "$(mib_s "$openssl_sync_ms")"
else
  echo "openssl: not installed, no comparison"
fi
echo
echo "ours / plain:                 $(ratio "$ours" "$plain")   (goal: at most 1.25)"
if [ -n "$openssl_ms" ]; then
  echo "ours / openssl+fdatasync:     $(ratio "$ours" "$openssl_sync_ms")   (goal: below 1)"
  echo "ours / openssl alone:         $(ratio "$ours" "$openssl_ms")"
fi
echo "peak memory, ours:            $ours_rss KiB"
echo "peak memory, plain pass:      $plain_rss KiB (same program; ours adds the key words and a second chunk)"
