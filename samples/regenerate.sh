#!/usr/bin/env bash
# Regenerates the sample: draws its pictures into samples/png with samplegen, then makes
# samples/sample.icns from them with iconqox make.
#   bash samples/regenerate.sh             builds in build/ (the default preset)
#   bash samples/regenerate.sh BUILD_DIR   uses a build tree configured elsewhere
#   bash samples/regenerate.sh BUILD_DIR OUT_DIR   writes OUT_DIR/png and OUT_DIR/sample.icns
#                                          instead (a test compares them with the committed ones)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
  build=$1
else
  cmake --preset default >/dev/null
  build=build
fi
out=${2:-samples}
cmake --build "$build" --target samplegen iconqox
mkdir -p "$out/png"
"$build/bin/samplegen" "$out/png"

args=()
# Alpha members 'ic04' to 'ic07': each picture with its mask.
for size in 16 32 48 128; do
  args+=(--image "$out/png/icon$size.png" --mask "$out/png/mask$size.png")
done
# The classic members, each through its accessor's setter, which converts to its depth.
for row in Small:16 Large:32 Huge:48; do
  name=${row%%:*}
  size=${row##*:}
  for depth in 32 8 4 1; do
    args+=(--member "${name}${depth}BitData=$out/png/icon$size.png")
  done
  args+=(--member "${name}8BitMask=$out/png/mask$size.png")
  args+=(--member "${name}1BitMask=$out/png/mask$size.png")
done
args+=(--member "Thumbnail32BitData=$out/png/icon128.png")
args+=(--member "Thumbnail8BitMask=$out/png/mask128.png")

"$build/bin/iconqox" make --out "$out/sample.icns" "${args[@]}"
