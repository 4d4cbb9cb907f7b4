#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Pellory needs to build, run and test, when any
# of them is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache lld
  qt6-base-dev libqt6sql6-sqlite libqt6opengl6-dev libgl-dev
  libsqlite3-dev libsodium-dev libssl-dev sqlite3 libicu-dev xdg-utils
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-pulseaudio gstreamer1.0-alsa
  xvfb xauth fonts-dejavu-core
  cups cups-client printer-driver-cups-pdf poppler-utils
  postgresql libqt6sql6-psql libpq-dev
  # installing and packaging: checks of the menu entry and the AppStream
  # file, the Debian package's dependencies (dpkg-shlibdeps, file), and
  # xdotool to work an installed program's windows in its test
  desktop-file-utils appstream dpkg-dev file xdotool
  # Debian's checks of the package (scripts/package.sh)
  lintian
  # reading Access databases and spreadsheets (.xlsx, .ods) for the import
  mdbtools-dev libzip-dev
  # the fuzz build: clang, its libFuzzer and sanitizer runtimes, and
  # llvm-symbolizer for readable reports (the sanitizer build uses g++'s)
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
