#!/usr/bin/env bash
# Cross-builds the Windows program with Debian's mingw-w64 into
# build-windows/: vuzad.exe (one file, no DLLs beside it), the console
# program vuzad-cli.exe, their installer
# vuzad-setup.exe (NSIS), the unit tests and the helpers of
# scripts/test-windows.sh, among them carrier/vuzad.exe, the program's test
# build with the test carrier (never the installer's). Usage:
# build-windows.sh [targets...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --windows
build="$root/build-windows"
"$root/scripts/build-libsodium-windows.sh"
# The machine is shared: one compile at a time, at a lower priority.
jobs="${VUZAD_JOBS:-1}"
# A warning stops the build, as in the Linux test build.
if [ ! -f "$build/CMakeCache.txt" ]; then
    nice -n 10 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DVUZAD_TEST_CARRIER=ON >/dev/null
elif ! grep -q '^CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON' "$build/CMakeCache.txt" ||
    ! grep -q '^VUZAD_TEST_CARRIER:BOOL=ON' "$build/CMakeCache.txt"; then
    nice -n 10 cmake -S "$root" -B "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DVUZAD_TEST_CARRIER=ON >/dev/null
fi
if [ $# -eq 0 ]; then set -- vuzad vuzad-cli vuzad_setup vuzad_tests vuzad_carrier vuzad_transform_driver creation_time_probe; fi
for target in "$@"; do
    nice -n 10 cmake --build "$build" -j"$jobs" --target "$target"
done

for file in vuzad.exe vuzad-cli.exe vuzad-setup.exe; do
    [ -f "$build/$file" ] && echo "built: $build/$file ($(stat -c %s "$build/$file") bytes)"
done
true
