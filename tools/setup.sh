#!/usr/bin/env bash
# Makes sure the Debian packages the build, the asset tools and the tests need are installed.
# As root it installs only the missing ones (one apt-get update, then apt-get install -y); as another user it
# prints the exact command to run and exits non-zero.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libpng-dev
  nlohmann-json3-dev libpugixml-dev libcurl4-openssl-dev libssl-dev libcli11-dev libvorbis-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin espeak-ng sox
  xvfb xauth libxtst-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
