#!/usr/bin/env bash
# Installs everything the i386 build, tests, benchmarks and fuzz targets need on Debian 12.
# Idempotent: when every package is present it only checks and exits.
set -euo pipefail

i386_packages=(
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  libpixman-1-dev:i386 libgd-dev:i386 libpng-dev:i386 libicu-dev:i386
  zlib1g-dev:i386 libstdc++-12-dev:i386 libc6-dev:i386 libopenjp2-7-dev:i386
  libdeflate-dev:i386
)
native_packages=(
  g++ g++-multilib cmake ninja-build pkg-config clang libclang-rt-14-dev
)
# Independent readers and writers of the formats we write, for the interoperability tests and
# the side-by-side timings: icon files (icnsutils, Pillow) and resource forks in AppleDouble
# sidecars (fontTools, unar's lsar, file).
peer_packages=(
  icnsutils python3-pil python3-fonttools unar file
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${native_packages[@]}" "${peer_packages[@]}" "${i386_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
i386_enabled=$(dpkg --print-foreign-architectures | grep -qx i386 && echo yes || echo no)

if [ "${#missing[@]}" -eq 0 ] && [ "$i386_enabled" = yes ]; then
  echo "setup: everything is installed"
  exit 0
fi

if [ "$i386_enabled" = no ]; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]:-${native_packages[@]}}" "${peer_packages[@]}" "${i386_packages[@]}" >/dev/null
echo "setup: installed ${missing[*]:-i386 architecture}"
