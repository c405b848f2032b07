#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, or the packages named on the
# command line instead. Safe to run again: apt-get skips what is already there, and nothing
# runs when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev git python3
  libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
  libcurl4-openssl-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev libsndfile1-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsleef-dev
  xvfb xauth fonts-dejavu-core
  lilv-utils liblilv-dev jalv jackd2 sordi lv2-dev
  openbox xdotool wmctrl x11-utils x11-apps netpbm xsettingsd
  clang libclang-rt-14-dev clang-format
  lintian desktop-file-utils man-db
)

[ $# -eq 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
