#!/usr/bin/env bash
# Builds the project and runs the main job on the sample shipped with the project: iconqox
# lists its elements, draws a contact sheet of every member, renders the icon at a few widths,
# gives a sample file the icon as its custom icon and reads the file's icon back. The pictures
# go to build/sample-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target iconqox
tool=./build/bin/iconqox
sample=samples/sample.icns
out=build/sample-out
rm -rf "$out"
mkdir -p "$out"
"$tool" info "$sample"
"$tool" sheet "$sample" "$out/sheet.png"
"$tool" convert "$sample" --width 16,20,64,256 --out "$out"
"$tool" convert "$sample" --width 20 --what image --out "$out"
"$tool" convert "$sample" --width 20 --what mask --out "$out"
"$tool" members "$sample" --out "$out/members" >/dev/null
# A plain file with the sample as its custom icon, then the icon the system shows for it.
printf 'a file with a custom icon\n' > "$out/document.txt"
"$tool" set-icon "$out/document.txt" "$sample"
"$tool" file-icon "$out/document.txt" 128 "$out/document-icon128.png"
echo
echo "pictures are in $out/:"
echo "  sheet.png                 every member of $sample, masked, with its mask and a label"
echo "  sample-<W>.png            Icon(W) at 16, 20, 64 and 256 (sample-image20, sample-mask20)"
echo "  members/                  every member accessor and alpha size as PNG"
echo "  document-icon128.png      the icon the system shows for document.txt after set-icon"
