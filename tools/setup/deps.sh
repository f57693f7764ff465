#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; quiet when all are there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache mold clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-serialport-dev qt6-qpa-plugins
  libsqlcipher-dev libmicrohttpd-dev libminizip-dev libturbojpeg0-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev libzbar-dev
  xvfb xauth xdotool x11-apps fonts-liberation2 fonts-wqy-microhei fonts-dejavu-core
  curl ffmpeg unzip poppler-utils gdb
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
