#!/usr/bin/env bash
# vuzad-cli.exe under Wine, as far as Wine allows: help and bad usage, a new
# key file, status, the refusal to encrypt where no creation time can be
# kept (Wine keeps none on a Linux file system: the file stays as it was),
# a key from standard input, the statistics with the same figures as the
# Linux build's, the random numbers with their CR LF line ends, and erase.
# Usage: cli_check.sh build-windows/vuzad-cli.exe build/vuzad-cli
set -euo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
export WINEPREFIX="${WINEPREFIX:-/tmp/vuzad-wine-$(id -u)}" WINEDEBUG="${WINEDEBUG:--all}"
work=$(mktemp -d /tmp/vuzad-cli-wine.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
cli() { timeout 120 wine "$exe" "$@"; }

cli --help | grep -q "Usage: vuzad-cli" || fail "no help"
status=0
cli encrypt --no-such-option f.bin 2>/dev/null || status=$?
[ "$status" = 64 ] || fail "a bad option ended with $status"

cli key new k.key -n 16 2>/dev/null || fail "key new"
[ "$(grep -v '^#' k.key | wc -w)" = 16 ] || fail "the key file does not hold 16 positions: $(cat k.key)"
status=0
cli key new k.key 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "key new replaced an existing file (status $status)"

head -c 300000 /dev/urandom >f.bin
cp f.bin original.bin
[ "$(cli --json status f.bin | jq -r .state)" = plain ] || fail "status of a plain file"
status=0
cli --json encrypt --key-file - f.bin <k.key >encrypt.json || status=$?
[ "$status" = 1 ] || fail "encrypt where no marker can be kept ended with $status"
jq -r .message encrypt.json | grep -q "Cannot store the encryption mark" || fail "the refusal: $(cat encrypt.json)"
cmp -s f.bin original.bin || fail "a refused encryption changed the file"

cli --json stats f.bin | jq -c '.rows' >windows.rows
"$linux" --json stats f.bin | jq -c '.rows' >linux.rows
cmp -s windows.rows linux.rows || fail "the statistics differ from the Linux build's"

cli random >numbers.txt
[ "$(stat -c %s numbers.txt)" = 1000000 ] || fail "random gave $(stat -c %s numbers.txt) bytes"
[ "$(grep -c $'\r$' numbers.txt)" = 50000 ] || fail "the numbers do not end in CR LF"

cli erase -y f.bin >/dev/null || fail "erase"
[ ! -e f.bin ] || fail "the erased file is still there"
echo "vuzad-cli.exe under Wine: help, usage, key new, status, refusal, stats, random and erase passed"
