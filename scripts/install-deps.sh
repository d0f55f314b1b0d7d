#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vuzad need,
# skipping the ones that are already there. With --windows, also what the
# Windows build and its tests under Wine need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git ccache
  libsdl2-dev libx11-dev libxdamage-dev libfreetype-dev libfontconfig-dev libsodium-dev fonts-liberation fonts-dejavu-core
  # Text laid out: the bidirectional algorithm and shaping.
  libfribidi-dev libharfbuzz-dev
  # Names in every script: DejaVu Sans has Greek, Cyrillic, Arabic and
  # Hebrew; CJK ideographs, Hangul and kana, and colour emoji come from these.
  fonts-noto-cjk fonts-noto-color-emoji
  libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils xclip imagemagick openbox
  libxxhash-dev libcli11-dev
  # The command line's end-to-end tests read its JSON; ccrypt is the peer of its benchmark.
  jq ccrypt util-linux
  attr ent ntfs-3g strace
  python3 file dpkg-dev desktop-file-utils appstream man-db lintian
  clang-format
)
if [ "${1:-}" = --windows ]; then
  packages+=(g++-mingw-w64-x86-64 wine python3 dpkg-dev autoconf automake libtool nsis python3-pefile)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
