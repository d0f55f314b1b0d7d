#!/usr/bin/env bash
# Checks that a creation time set the Windows way on an NTFS volume (through
# ntfs-3g's system.ntfs_crtime) is read back through the program's marker
# carrier as the encryption marker, and that writing a new one goes to the
# same place, so Windows sees it too.
#
# Usage: tests/e2e/ntfs_marker_check.sh [path/to/vuzad_tests]
# Needs mkntfs, ntfs-3g, setfattr, getfattr and /dev/fuse (and the right to
# mount, normally root); without them it prints "skipped: ..." and exits 0.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tests="${1:-}"
if [[ -z "$tests" ]]; then
    for candidate in "$here"/../../build*/vuzad_tests; do
        if [[ -x "$candidate" ]]; then tests="$candidate"; break; fi
    done
fi

skip() { echo "skipped: $*"; exit 0; }
# The NTFS creation time of a file as 0x and 16 hex digits.
ntfsCreationTime() {
    getfattr --absolute-names -n system.ntfs_crtime -e hex "$1" 2>/dev/null | sed -n 's/^system.ntfs_crtime=//p'
}
for tool in mkntfs ntfs-3g setfattr getfattr; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[[ -c /dev/fuse ]] || skip "/dev/fuse is not available"
[[ -n "$tests" && -x "$tests" ]] || skip "no vuzad_tests binary found (pass its path)"

work="$(mktemp -d /tmp/vuzad-ntfs-XXXXXX)"
mounted=""
cleanup() {
    if [[ -n "$mounted" ]]; then
        umount "$work/mnt" 2>/dev/null || fusermount -u "$work/mnt" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

truncate -s 8M "$work/volume.img"
mkntfs --force --fast --quiet "$work/volume.img" >/dev/null 2>&1 || skip "mkntfs could not make an image"
mkdir "$work/mnt"
ntfs-3g "$work/volume.img" "$work/mnt" 2>/dev/null || skip "ntfs-3g could not mount the image (no permission to mount?)"
mounted=yes

file="$work/mnt/marked on windows.bin"
printf 'encrypted bytes' >"$file"

# 1850-01-01 00:00 UTC = 78576480000000000 ticks of 100 ns since 1601,
# written as 8 bytes little endian.
setfattr -n system.ntfs_crtime -v 0x00c0196ae4281701 "$file"
actual="$(ntfsCreationTime "$file")"
if [[ "$actual" != "0x00c0196ae4281701" ]]; then
    echo "FAIL: ntfs-3g did not keep the creation time (read back '$actual')"
    exit 1
fi

VUZAD_NTFS_FILE="$file" "$tests" --gtest_filter='MarkerCarrierNtfs.*' --gtest_brief=1 >"$work/gtest.log" 2>&1 || {
    cat "$work/gtest.log"
    echo "FAIL: the carrier did not read or write the NTFS creation time"
    exit 1
}
if ! grep -q 'PASSED  \] 1 test' "$work/gtest.log"; then
    cat "$work/gtest.log"
    echo "FAIL: the NTFS check did not run"
    exit 1
fi

# The test wrote 1777-01-01 00:00 UTC (55540512000000000) through the carrier:
# it must be in the NTFS creation time itself, as Windows will read it.
actual="$(ntfsCreationTime "$file")"
if [[ "$actual" != "0x00406728cd51c500" ]]; then
    echo "FAIL: the NTFS creation time after writing is '$actual'"
    exit 1
fi
echo "ok: NTFS creation time read as the marker and written back through ntfs-3g"
