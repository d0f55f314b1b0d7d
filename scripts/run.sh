#!/usr/bin/env bash
# Installs what is missing, builds Vuzad and starts it in the given folder
# (the current one by default). Without a display it starts a virtual one.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=${1:-$PWD}
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target vuzad
if [ -z "${DISPLAY:-}" ]; then
  n=77
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  display=:$n
  echo "No display found: starting Vuzad on the virtual X display $display (Xvfb)."
  Xvfb "$display" -screen 0 1920x1080x24 -noreset >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
cd "$folder"
"$top/build/vuzad"
