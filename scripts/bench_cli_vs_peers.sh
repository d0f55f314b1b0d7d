#!/usr/bin/env bash
# vuzad-cli beside its peers, on the same files in one run:
#   1. encrypt and decrypt of one large file (1 GiB) in place, each beside
#      the plain pass (the same chunks read, XORed with a constant, written
#      back, one fdatasync: BM_PlainXorPass of vuzad_bench) timed right
#      before it, in turns; the ratios of each run to its plain pass;
#   2. encrypt -r and decrypt -r of a tree of small files (10,000 of 4 KiB
#      in 100 folders) beside ccrypt -e -r and ccrypt -d -r on a copy of the
#      same tree, with the same key file for both.
# Usage: scripts/bench_cli_vs_peers.sh [release build folder]   (default: build)
# SIZE_MIB (1024), ROUNDS (3), FILES (10000) and FILE_KIB (4) change the work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench_lib.sh"
bench_build "${1:-$root/build}" vuzad-cli vuzad_bench
command -v ccrypt >/dev/null || { echo "ccrypt is missing (scripts/install-deps.sh)" >&2; exit 2; }
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
files=${FILES:-10000}
file_kib=${FILE_KIB:-4}

work=$(mktemp -d /var/tmp/vuzad-cli-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
cli=$build/vuzad-cli
printf '# benchmark key\n' >"$work/key"
shuf -i 0-4063231 -n 256 | tr '\n' ' ' >>"$work/key"
chmod 600 "$work/key"
now_ms() { date +%s%3N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

plain_ms() {
  VUZAD_BENCH_FILE=$1 "$build/vuzad_bench" --benchmark_filter='^BM_PlainXorPass' --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys; print(round(json.load(sys.stdin)["benchmarks"][0]["real_time"]))'
}
timed_ms() {
  local start end
  start=$(now_ms)
  "$@" >/dev/null
  end=$(now_ms)
  echo $((end - start))
}

echo "== one file of $size_mib MiB, $rounds rounds (in $work)"
big=$work/big.bin
head -c $((size_mib * 1048576)) /dev/urandom >"$big"
enc_ratios=() dec_ratios=()
for round in $(seq "$rounds"); do
  p=$(plain_ms "$big")
  e=$(timed_ms "$cli" encrypt -k "$work/key" "$big")
  enc_ratios+=("$(ratio "$e" "$p")")
  echo "round $round: plain pass $p ms, encrypt $e ms ($(ratio "$e" "$p")x)"
  p=$(plain_ms "$big")
  d=$(timed_ms "$cli" decrypt -k "$work/key" "$big")
  dec_ratios+=("$(ratio "$d" "$p")")
  echo "round $round: plain pass $p ms, decrypt $d ms ($(ratio "$d" "$p")x)"
done
# (The plain pass changes the file's bytes, which no run here looks at.)
echo "median ratio to the plain pass: encrypt $(printf '%s\n' "${enc_ratios[@]}" | median)x," \
  "decrypt $(printf '%s\n' "${dec_ratios[@]}" | median)x (goal: 1.30x)"
rm -f "$big"

echo "== $files files of $file_kib KiB"
mkdir -p "$work/ours" "$work/ccrypt"
for n in $(seq 0 $((files - 1))); do
  folder=$work/ours/d$((n % 100))
  mkdir -p "$folder"
  head -c $((file_kib * 1024)) /dev/urandom >"$folder/f$n"
done
cp -r "$work/ours/." "$work/ccrypt/"
sync
(cd "$work/ours" && find . -type f -exec sha256sum {} + | sort -k 2) >"$work/tree.sum"
ours_e=$(timed_ms "$cli" encrypt -r -k "$work/key" "$work/ours")
ccrypt_e=$(timed_ms ccrypt -e -r -q -k "$work/key" "$work/ccrypt")
ours_d=$(timed_ms "$cli" decrypt -r -k "$work/key" "$work/ours")
ccrypt_d=$(timed_ms ccrypt -d -r -q -k "$work/key" "$work/ccrypt")
diff -q "$work/tree.sum" <(cd "$work/ours" && find . -type f -exec sha256sum {} + | sort -k 2) >/dev/null ||
  echo "WARNING: the tree did not come back whole"
echo "encrypt: vuzad-cli $ours_e ms, ccrypt -e $ccrypt_e ms ($(ratio "$ours_e" "$ccrypt_e")x ccrypt's time; goal below 1)"
echo "decrypt: vuzad-cli $ours_d ms, ccrypt -d $ccrypt_d ms ($(ratio "$ours_d" "$ccrypt_d")x ccrypt's time; goal below 1)"
echo "per file: vuzad-cli $((ours_e / files)) ms to encrypt, $((ours_d / files)) ms to decrypt"
