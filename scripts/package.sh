#!/usr/bin/env bash
# Builds a release Vuzad and makes its Debian package,
# build-package/vuzad_<version>_amd64.deb (CPack with dpkg-shlibdeps; the
# files are those `cmake --install` places, see cmake/install.cmake).
# Prints the package's path on its last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build-package"
jobs="${VUZAD_JOBS:-2}"
# Only the program and its files are built, not the tests: installing does
# not wait for everything.
nice -n 10 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVUZAD_BENCH=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
nice -n 10 cmake --build "$build" -j"$jobs" --target vuzad vuzad-cli vuzad_desktop_files
rm -f "$build"/vuzad_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vuzad_*_amd64.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package.sh: expected one vuzad_*_amd64.deb in $build" >&2
    exit 1
fi
echo "${debs[0]}"
