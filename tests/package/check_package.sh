#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it with the
# Debian tools: its fields and the libraries behind Depends (dpkg-deb), its
# exact file list, owners and modes, the menu entry (desktop-file-validate),
# the AppStream record (appstreamcli), the icons (one sharp drawing per
# size), the manual page (man --warnings), and that `cmake --install` under
# another prefix places the same files.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/vuzad-package-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

version=$(sed -n 's/^project(vuzad VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no version in CMakeLists.txt"; exit 1; }

deb=$("$root/scripts/package.sh" | tail -n 1)
[ "$deb" = "$root/build-package/vuzad_${version}_amd64.deb" ] || { echo "FAIL: package made as '$deb'"; exit 1; }
[ "$(find "$root/build-package" -maxdepth 1 -name '*.deb' | wc -l)" -eq 1 ] || fail "more than one .deb in build-package"
pass "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# Debian's own checks of a package: no error and no warning (lintian's
# informational notes are shown, not counted).
if out=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$work/lintian.err"); then
    pass "lintian${out:+ (notes: $(wc -l <<<"$out"))}"
    [ -z "$out" ] || echo "$out"
else
    fail "lintian: $out $(cat "$work/lintian.err")"
fi

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
declare -A expected=([Package]=vuzad [Version]="$version" [Architecture]=amd64 [Section]=utils [Priority]=optional)
for name in "${!expected[@]}"; do
    [ "$(field "$name")" = "${expected[$name]}" ] || fail "$name is '$(field "$name")', expected '${expected[$name]}'"
done
# A name and an address in angle brackets, as Debian's policy asks.
grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' <<<"$(field Maintainer)" || fail "Maintainer: '$(field Maintainer)'"
description=$(field Description)
[ "$(head -n 1 <<<"$description")" = "Encrypts files in place with a key built bit by bit" ] || fail "summary line: $(head -n 1 <<<"$description")"
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "no long description"
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb cannot read the control part"

# Depends names the package of every library the program needs, with the
# version dpkg-shlibdeps worked out from the symbols it uses.
depends=$(field Depends)
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
needed=$(objdump -p "$work/root/usr/bin/vuzad" | awk '$1 == "NEEDED" {print $2}')
[ -n "$needed" ] || fail "the program needs no library?"
# (The cache is read once: awk leaving a pipe early would cut ldconfig off
# with SIGPIPE, which pipefail makes a failure.)
libraries=$(ldconfig -p)
for soname in $needed; do
    path=$(awk -v so="$soname" '$1 == so && /x86-64/ {print $NF; exit}' <<<"$libraries")
    # dpkg knows a library by the path its package ships, /lib or /usr/lib.
    owner=
    for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}"; do
        owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) || true
        [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || { fail "no package holds $soname"; continue; }
    # Versioned where the library's symbols ask for a version (libX11's do not).
    sed 's/, /\n/g; s/ (>= [^)]*)//g' <<<"$depends" | grep -Fxq "$owner" || fail "Depends lacks $owner (for $soname): $depends"
done
pass "Depends: $depends"
[ "$(field Recommends)" = "fonts-liberation, fonts-dejavu-core, fonts-noto-cjk, fonts-noto-color-emoji" ] ||
    fail "Recommends: $(field Recommends)"

# Exactly these files, owned by root, the program executable, the rest not.
want="$work/want" got="$work/got"
{
    echo ./usr/bin/vuzad
    echo ./usr/bin/vuzad-cli
    echo ./usr/share/applications/org.vuzad.vuzad.desktop
    echo ./usr/share/doc/vuzad/changelog.gz
    echo ./usr/share/doc/vuzad/copyright
    for size in 16 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/vuzad.png"; done
    echo ./usr/share/man/man1/vuzad.1.gz
    echo ./usr/share/man/man1/vuzad-cli.1.gz
    echo ./usr/share/metainfo/org.vuzad.vuzad.metainfo.xml
} | sort >"$want"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$got"
diff -u "$want" "$got" || fail "the package's file list differs from the expected one (above)"
dpkg-deb --contents "$deb" | awk '$2 != "root/root" {print "not root/root: " $0}' | grep . && fail "files not owned by root"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" {print}' | grep . &&
    fail "data files not 0644"
for program in vuzad vuzad-cli; do
    [ "$(dpkg-deb --contents "$deb" | awk -v p="./usr/bin/$program" '$6 == p {print $1}')" = "-rwxr-xr-x" ] ||
        fail "$program is not 0755"
    kind=$(file -b "$work/root/usr/bin/$program")
    grep -q "ELF 64-bit.*x86-64.*stripped" <<<"$kind" || fail "$program: $kind"
    grep -q "not stripped" <<<"$kind" && fail "$program keeps its symbols"
done
pass "file list, owners and modes"

# The menu entry.
share="$work/root/usr/share"
desktop="$share/applications/org.vuzad.vuzad.desktop"
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then pass "desktop-file-validate"; else fail "desktop-file-validate: $out"; fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = vuzad ] || fail "Exec=$(entry Exec)"
[ "$(entry Icon)" = vuzad ] || fail "Icon=$(entry Icon)"
[ -n "$(entry Comment)" ] || fail "no Comment"
grep -q '^Categories=.*Utility;' "$desktop" || fail "Categories=$(entry Categories)"

# The AppStream record: valid, launching this entry, this version.
metainfo="$share/metainfo/org.vuzad.vuzad.metainfo.xml"
if out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1); then pass "appstreamcli validate"; else fail "appstreamcli: $out"; fi
grep -q '<launchable type="desktop-id">org.vuzad.vuzad.desktop</launchable>' "$metainfo" || fail "launchable is not the menu entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the AppStream record"
grep -q '<project_license>' "$metainfo" || fail "no project licence"

# The icons: each size its own image of that size, sharp (only the lock's
# grey and the silver, no blended pixel as a stretched image would have),
# and the same drawing as the Windows icon's.
python3 - "$share/icons/hicolor" "$root/scripts/make-icon.py" <<'EOF' || fail "icons"
import importlib.util, struct, sys, zlib
theme, maker = sys.argv[1], sys.argv[2]
module_place = importlib.util.spec_from_file_location("make_icon", maker)
make_icon = importlib.util.module_from_spec(module_place)
module_place.loader.exec_module(make_icon)
bad = 0
for size in (16, 32, 48, 64, 128, 256):
    data = open(f"{theme}/{size}x{size}/apps/vuzad.png", "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", size
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR": header = struct.unpack(">IIBBBBB", body)
        if kind == b"IDAT": idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (width, height, depth, colour, interlace) != (size, size, 8, 6, 0):
        print(f"{size}: header {header}"); bad += 1; continue
    raw = zlib.decompress(idat)
    stride = 1 + 4 * size
    rows = [raw[y * stride:(y + 1) * stride] for y in range(size)]
    if any(r[0] != 0 for r in rows):
        print(f"{size}: filtered rows"); bad += 1; continue
    colours = {bytes(r[1 + 4 * x:5 + 4 * x]) for r in rows for x in range(size)}
    if colours != {bytes(make_icon.GREY), bytes(make_icon.SILVER)}:
        print(f"{size}: colours {sorted(c.hex() for c in colours)}"); bad += 1
    if [[tuple(r[1 + 4 * x:5 + 4 * x]) for x in range(size)] for r in rows] != make_icon.lock_image(size):
        print(f"{size}: not the lock drawn at {size} pixels"); bad += 1
sys.exit(1 if bad else 0)
EOF
pass "icons"

# The manual page: compressed, clean for man, with the sections that matter.
page="$share/man/man1/vuzad.1.gz"
gzip -t "$page" || fail "vuzad.1.gz is not gzip"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/man.txt") || fail "man failed"
[ -z "$warnings" ] || fail "man warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXTENDED ATTRIBUTES"; do
    grep -q "^$section\$" "$work/man.txt" || fail "manual page without $section"
done
for text in XDG_STATE_HOME user.vuzad.crtime user.vuzad.keycheck system.ntfs_crtime "Vuzad $version"; do
    grep -q "$text" "$work/man.txt" || fail "manual page does not mention $text"
done
pass "manual page"
page="$share/man/man1/vuzad-cli.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/man-cli.txt") || fail "man vuzad-cli failed"
[ -z "$warnings" ] || fail "man warnings (vuzad-cli): $warnings"
for section in NAME SYNOPSIS COMMANDS "EXIT STATUS" SIGNALS; do
    grep -q "^$section\$" "$work/man-cli.txt" || fail "vuzad-cli's manual page without $section"
done
pass "vuzad-cli's manual page"
[ -s "$share/doc/vuzad/copyright" ] || fail "no copyright file"
gzip -t "$share/doc/vuzad/changelog.gz" || fail "changelog.gz is not gzip"
gzip -dc "$share/doc/vuzad/changelog.gz" >"$work/changelog"
dpkg-parsechangelog -l "$work/changelog" -S Version | grep -Fxq "$version" ||
    fail "the changelog's latest entry is not version $version"

# `cmake --install` under another prefix places the same files.
cmake --install "$root/build-package" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sed 's|^\./|./usr/|' | sort) >"$work/installed"
diff -u "$got" "$work/installed" || fail "cmake --install places other files than the package (above)"
pass "cmake --install --prefix places the same files"

if [ "$failures" -gt 0 ]; then
    echo "$failures package check(s) failed"
    exit 1
fi
echo "the package passed every check"
