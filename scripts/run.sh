#!/usr/bin/env bash
# Builds the project and runs the main job: iconqox on the sample shipped with the project,
# every member saved as PNG and the icon rendered at a few widths, into build/sample-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target iconqox
out=build/sample-out
rm -rf "$out"
mkdir -p "$out"
./build/bin/iconqox members samples/sample.icns --out "$out/members"
for width in 16 20 64 256; do
  ./build/bin/iconqox render samples/sample.icns --width "$width" --out "$out/icon$width.png"
done
./build/bin/iconqox render samples/sample.icns --width 20 --what image --out "$out/image20.png"
./build/bin/iconqox render samples/sample.icns --width 20 --what mask --out "$out/mask20.png"
