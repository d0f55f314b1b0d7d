#!/usr/bin/env bash
# What the run record costs, and how long finishing an interrupted run
# takes, in the real window on a virtual display:
#   - the same file encrypted and decrypted by this build and by a build
#     without run records (BASE, a program binary), alternately, ROUNDS
#     times; the median seconds from the click on the start button until
#     the marker is written (or removed), and the ratio;
#   - an encryption by this build killed (kill -9) half way, the program
#     started again, the same key: the seconds until the run is finished.
#
# The marker's change is waited for with attribute_watch, from the same
# build folder as the program, which costs no processor time meanwhile.
#
# Usage: BASE=/path/to/base/vuzad scripts/bench_run_record.sh [build/vuzad]
# Without BASE, the program as it was before run records (commit c54525b)
# is built in /tmp/vuzad-base. SIZE_MIB sets the file size (default 1024),
# ROUNDS the repetitions (3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench_lib.sh"
binary=$(realpath "${1:-$root/build/vuzad}")
watch=$(dirname "$binary")/attribute_watch
[ -x "$watch" ] || { echo "build attribute_watch (-DVUZAD_BENCH=ON) beside $binary first" >&2; exit 2; }
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}

if [ -z "${BASE:-}" ]; then
  base_src=/tmp/vuzad-base
  if [ ! -x "$base_src/build/vuzad" ]; then
    rm -rf "$base_src"
    mkdir -p "$base_src"
    git -C "$root" archive c54525b | tar -x -C "$base_src"
    cmake -S "$base_src" -B "$base_src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUZAD_BENCH=OFF >/dev/null
    cmake --build "$base_src/build" -j2 --target vuzad >/dev/null
  fi
  BASE=$base_src/build/vuzad
fi

source "$root/tests/e2e/lib.sh"
folder=$E2E_TMP/folder
mkdir -p "$folder"
file=$folder/big.bin
echo "Making a $size_mib MiB file in $folder"
head -c $((size_mib << 20)) /dev/urandom >"$file"

set_key() { type_text "12"; press Return; press Up; press Return; }

# Clicks the start button and waits until the marker changes (written by an
# encryption, replaced by a decryption); prints the milliseconds.
timed_run() {
  point "$(editor_cell_x 0)" "$(editor_cell_y 0)"
  "$watch" "$file" user.vuzad.crtime 600000 -- xdotool click 1 | awk '{ printf "%.0f\n", $1 }'
}

start_display
declare -A times
for round in $(seq "$rounds"); do
  for which in new base; do
    bin=$binary; [ "$which" = base ] && bin=$BASE
    start_app "$bin" "$folder"
    click_at 130 30 0.5
    set_key
    enc=$(timed_run)
    sleep 0.5
    set_key
    dec=$(timed_run)
    echo "round $round, $which: encryption $enc ms, decryption $dec ms"
    times[$which-enc]+="$enc "
    times[$which-dec]+="$dec "
    kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
  done
done

report() {
  local name=$1 new base
  new=$(tr ' ' '\n' <<<"${times[new-$name]}" | grep . | median)
  base=$(tr ' ' '\n' <<<"${times[base-$name]}" | grep . | median)
  printf '%-8s with record %7.2f s   without %7.2f s   ratio %.3f\n' "$name" \
    "$(bc -l <<<"$new / 1000")" "$(bc -l <<<"$base / 1000")" "$(bc -l <<<"$new / $base")"
}
echo "median of $rounds rounds, $size_mib MiB, real window:"
report enc
report dec

# Recovery: killed half way through an encryption, finished after a restart.
start_app "$binary" "$folder"
click_at 130 30 0.5
set_key
click_at "$(editor_cell_x 0)" "$(editor_cell_y 0)" 0
kill_run_after $(( (size_mib << 20) / 2 ))
echo "killed with $(( $(run_zone_start) >> 20 )) MiB of $size_mib MiB done"
start_app "$binary" "$folder"
click_at 130 30 0.5
set_key
printf 'finishing the run: %.2f s\n' "$(bc -l <<<"$(timed_run) / 1000")"
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
