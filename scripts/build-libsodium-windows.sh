#!/usr/bin/env bash
# Cross-builds libsodium for the Windows program from Debian's own source
# package, since Debian ships no mingw-w64 build of it. The source comes
# through apt with a private deb-src list (the machine's apt set-up is left
# alone); the result is a static library in build-windows/libsodium/
# (include/, lib/libsodium.a, lib/pkgconfig/libsodium.pc).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$root/build-windows/libsodium"
[ -f "$prefix/lib/libsodium.a" ] && { echo "already built: $prefix"; exit 0; }

work="$(mktemp -d /tmp/vuzad-libsodium.XXXXXX)"
trap 'rm -rf "$work"' EXIT
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
mkdir -p "$work/parts" "$work/lists/partial"
cat > "$work/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts" -o "Dir::State::Lists=$work/lists")
apt-get "${apt_private[@]}" -q update >/dev/null
(cd "$work" && apt-get "${apt_private[@]}" -q source libsodium >/dev/null 2>&1)
source_dir="$(find "$work" -maxdepth 1 -type d -name 'libsodium-*' | head -n 1)"
[ -n "$source_dir" ] || { echo "the libsodium source package could not be fetched"; exit 1; }

# autoreconf rather than the project's autogen.sh, which fetches
# config.guess from the network.
cd "$source_dir"
nice -n 10 autoreconf -fi >/dev/null 2>&1
nice -n 10 ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$prefix" \
    --disable-shared --enable-static --disable-dependency-tracking >/dev/null
nice -n 10 make -j"${VUZAD_JOBS:-1}" >/dev/null
make install >/dev/null
echo "built: $prefix/lib/libsodium.a"
