#!/usr/bin/env bash
# What Wine does with creation times on this machine's file systems: builds
# tests/windows/creation_time_probe.cpp with mingw-w64 and runs it under Wine
# in a folder of the work tree's file system, on a fresh tmpfs and on a fresh
# ntfs-3g image (the last two need root and /dev/fuse; skipped otherwise).
# Prints the probe's table for each and the extended attributes Linux sees.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/vuzad-ctime-probe.XXXXXX)"
cleanup() {
    mountpoint -q "$work/tmpfs" 2>/dev/null && umount "$work/tmpfs"
    mountpoint -q "$work/ntfs" 2>/dev/null && fusermount -u "$work/ntfs" 2>/dev/null || umount "$work/ntfs" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX="${WINEPREFIX:-/tmp/vuzad-wine-$(id -u)}" WINEDEBUG=-all
nice -n 10 x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -municode -static -I"$root/src" \
    "$root/tests/windows/creation_time_probe.cpp" "$root/src/base/file_time.cpp" "$root/src/platform/utf16_names.cpp" -o "$work/probe.exe"

probe() {   # <label> <linux folder>
    echo "== $1 ($(stat -f -c %T "$2"))"
    wine "$work/probe.exe" "Z:$(echo "$2" | tr / '\\')" || true
    echo "-- attributes Linux sees on one probe file:"
    local shown
    shown=$(getfattr -d -m - -e hex "$2/probe4.bin" 2>/dev/null)
    echo "${shown:-(none)}"
    # ntfs-3g does not list its system attributes; the creation time is asked for by name.
    getfattr -n system.ntfs_crtime -e hex "$2/probe4.bin" 2>/dev/null | grep crtime || true
}

mkdir -p "$root/build-windows/ctime-probe"
probe "work tree" "$root/build-windows/ctime-probe"
rm -rf "$root/build-windows/ctime-probe"

if [ "$(id -u)" = 0 ]; then
    mkdir -p "$work/tmpfs" "$work/ntfs"
    mount -t tmpfs -o size=8m tmpfs "$work/tmpfs" && probe "tmpfs" "$work/tmpfs"
    if command -v mkntfs >/dev/null && [ -e /dev/fuse ]; then
        truncate -s 64M "$work/ntfs.img"
        mkntfs -F -Q -q "$work/ntfs.img" >/dev/null 2>&1
        ntfs-3g "$work/ntfs.img" "$work/ntfs" && probe "ntfs-3g" "$work/ntfs"
    else
        echo "skipped: ntfs-3g (mkntfs or /dev/fuse missing)"
    fi
else
    echo "skipped: tmpfs and ntfs-3g need root"
fi
