#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix of its own: silent installs for
# this user (/CURRENTUSER) and, as Wine's user counts as an administrator,
# for every user by default; each time the installed files, the program's
# manifest and icon, the Start menu shortcut and the uninstall entry (wine
# reg query); then the silent uninstaller, after which all of it is gone but
# the user's records, which go only with /REMOVESTATE. The installed program
# is the one built without the test carrier.
# Usage: installer_check.sh build-windows/vuzad-setup.exe build-windows/vuzad.exe
set -euo pipefail
setup=$(readlink -f "$1")
built=$(readlink -f "$2")
version=$(sed -n 's/^project(vuzad VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")

work=$(mktemp -d /tmp/vuzad-installer-test.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Linux menu entries from the shortcuts, no Mono or Gecko prompts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

nice wineboot -i >/dev/null 2>&1
wineserver -w
unix() { winepath -u "$1" 2>/dev/null; }
windows_folder() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_app_data=$(windows_folder LOCALAPPDATA)
program_files=$(windows_folder ProgramW6432)
user_menu="$(unix "$(windows_folder APPDATA)")/Microsoft/Windows/Start Menu/Programs"
common_menu="$(unix "$(windows_folder ProgramData)")/Microsoft/Windows/Start Menu/Programs"
state="$(unix "$local_app_data")/vuzad"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Vuzad'

# The user's records, which an uninstall leaves unless asked.
mkdir -p "$state/encrypted"
echo record >"$state/encrypted/entry"

# Runs a program and waits for every process it started (the uninstaller
# goes on in a copy of itself); its exit status is the program's.
run() {
    local status=0
    (cd "$work" && wine "$@") || status=$?
    wineserver -w
    return "$status"
}

# value HIVE NAME: one value of the uninstall entry.
value() {
    wine reg query "$1\\$key" /v "$2" /reg:64 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name {sub(/^ *[^ ]+ +[^ ]+ +/, ""); print}'
}

# check_installed WHO HIVE FOLDER MENU OTHER_HIVE OTHER_MENU
check_installed() {
    local who=$1 hive=$2 folder=$3 menu=$4 other_hive=$5 other_menu=$6
    local dir
    dir=$(unix "$folder")
    [ -f "$dir/vuzad.exe" ] || { fail "$who: no $folder\\vuzad.exe"; return; }
    cmp -s "$dir/vuzad.exe" "$built" || fail "$who: the installed vuzad.exe is not the one built"
    [ -f "$dir/vuzad-cli.exe" ] || fail "$who: no $folder\\vuzad-cli.exe"
    cmp -s "$dir/vuzad-cli.exe" "$(dirname "$built")/vuzad-cli.exe" || fail "$who: the installed vuzad-cli.exe is not the one built"
    [ -f "$dir/uninstall.exe" ] || fail "$who: no uninstaller"
    [ "$(find "$dir" -type f | wc -l)" -eq 3 ] || fail "$who: other files in $dir: $(ls "$dir")"
    local link="$menu/Vuzad.lnk"
    if [ -f "$link" ]; then
        # A shell link keeps its target and working folder as UTF-16 text.
        strings -a -el "$link" | grep -qF "$folder\\vuzad.exe" || fail "$who: the shortcut does not start $folder\\vuzad.exe"
        strings -a -el "$link" | grep -qF "%USERPROFILE%" || fail "$who: the shortcut does not start in the user's folder"
    else
        fail "$who: no Start menu shortcut in $menu"
    fi
    [ ! -e "$other_menu/Vuzad.lnk" ] || fail "$who: a shortcut in $other_menu too"
    declare -A want=([DisplayName]=Vuzad [DisplayVersion]="$version" [Publisher]="Vuzad developers"
                     [DisplayIcon]="$folder\\vuzad.exe,0" [InstallLocation]="$folder"
                     [UninstallString]="\"$folder\\uninstall.exe\""
                     [QuietUninstallString]="\"$folder\\uninstall.exe\" /S")
    local name got
    for name in "${!want[@]}"; do
        got=$(value "$hive" "$name")
        [ "$got" = "${want[$name]}" ] || fail "$who: $hive uninstall entry $name is '$got', expected '${want[$name]}'"
    done
    wine reg query "$other_hive\\$key" /reg:64 >/dev/null 2>&1 && fail "$who: an uninstall entry in $other_hive too"
    echo "ok: $who: $folder, its shortcut and its $hive uninstall entry"
}

check_removed() {
    local who=$1 hive=$2 folder=$3 menu=$4
    local dir
    dir=$(unix "$folder")
    [ ! -e "$dir" ] || fail "$who: $folder is still there: $(ls -A "$dir")"
    [ ! -e "$menu/Vuzad.lnk" ] || fail "$who: the shortcut is still there"
    wine reg query "$hive\\$key" /reg:64 >/dev/null 2>&1 && fail "$who: the uninstall entry is still there"
    echo "ok: $who: uninstalled"
}

echo "== for this user"
mine="$local_app_data\\Programs\\Vuzad"
run "$setup" /S /CURRENTUSER || fail "the installer failed"
check_installed "this user" HKCU "$mine" "$user_menu" HKLM "$common_menu"

# The program's resources: the manifest and the icon's sizes.
/usr/bin/python3 - "$(unix "$mine")/vuzad.exe" <<'EOF' || fail "the program's resources"
import re, struct, sys
import pefile
pe = pefile.PE(sys.argv[1])
resources = {}
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for entry in kind.directory.entries:
        data = entry.directory.entries[0].data.struct
        resources[(kind.id, entry.id)] = pe.get_data(data.OffsetToData, data.Size)
bad = []
manifest = resources.get((24, 1), b"").decode()
if 'level="asInvoker"' not in manifest: bad.append("manifest: not asInvoker")
if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in manifest: bad.append("manifest: Windows 10 and 11 not declared")
if not re.search(r"<longPathAware[^>]*>true</longPathAware>", manifest): bad.append("manifest: not longPathAware")
if "activeCodePage" in manifest: bad.append("manifest: declares a code page")
if not re.search(r"<dpiAwareness[^>]*>PerMonitorV2", manifest): bad.append("manifest: not per-monitor DPI aware (v2)")
if "Microsoft.Windows.Common-Controls" in manifest: bad.append("manifest: asks for common controls")
group = resources.get((14, 1), b"")
count = struct.unpack_from("<HHH", group)[2] if group else 0
sizes = []
for i in range(count):
    width, height, _, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
    image = resources[(3, ident)]
    side = width or 256
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        if struct.unpack(">II", image[16:24]) != (side, side): bad.append(f"icon {side}: PNG of another size")
    elif struct.unpack_from("<ii", image, 4) != (side, 2 * side):
        bad.append(f"icon {side}: bitmap of another size")
    sizes.append(side)
if sorted(sizes) != [16, 24, 32, 48, 64, 256]: bad.append(f"icon sizes {sorted(sizes)}")
for b in bad: print(b)
sys.exit(1 if bad else 0)
EOF

# The installed program keeps the marker, the key check and a run's mark in
# the system's own creation time and named streams: the test carrier, which
# finds its folder by the variable VUZAD_TEST_CARRIER, is not in it. The test
# build beside it has the carrier, which shows that the search finds it.
holds_carrier() { strings -a -el "$1" | grep -qx VUZAD_TEST_CARRIER; }
holds_carrier "$(unix "$mine")/vuzad.exe" && fail "the installed vuzad.exe holds the test carrier"
test_build="$(dirname "$built")/carrier/vuzad.exe"
if [ -f "$test_build" ]; then
    holds_carrier "$test_build" || fail "the carrier's name is not found in its own test build $test_build"
fi

run "$(unix "$mine")/uninstall.exe" /S || fail "the uninstaller failed"
check_removed "this user" HKCU "$mine" "$user_menu"
[ -f "$state/encrypted/entry" ] || fail "the uninstaller removed the user's records unasked"

echo "== for every user (the default for an administrator)"
everyone="$program_files\\Vuzad"
run "$setup" /S || fail "the installer failed"
check_installed "every user" HKLM "$everyone" "$common_menu" HKCU "$user_menu"
run "$(unix "$everyone")/uninstall.exe" /S /REMOVESTATE || fail "the uninstaller failed"
check_removed "every user" HKLM "$everyone" "$common_menu"
[ ! -e "$state" ] || fail "/REMOVESTATE left the user's records"

if [ "$failures" -gt 0 ]; then
    echo "$failures installer check(s) failed"
    exit 1
fi
echo "the installer passed every check"
