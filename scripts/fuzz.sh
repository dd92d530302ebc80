#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, i386, address and undefined-behaviour
# sanitizers) and runs each for a bounded time: the icon family reader on seeds made from the
# real icon files, the malformed-input fixtures and small JPEG 2000 payloads; then the plug-in's
# Data assignment and picture readers on the same seeds; then the PNG coder against libpng; then
# the clipboard file parser.
#   scripts/fuzz.sh [SECONDS]          default 60, for each target
#   FUZZ_BUILD_DIR=/tmp/x scripts/fuzz.sh   to build elsewhere than build-fuzz/
# A crash leaves its input in the build folder's artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-$PWD/build-fuzz}
data=${ICON_SHARED_DATA_DIR:-../shared/data}
[[ $data = /* ]] || data=$PWD/$data

bash scripts/setup.sh
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target icon_family_fuzzer icon_family_seeds family_data_fuzzer QuickDraw \
  scrap_file_fuzzer png_codec_fuzzer

corpus="$build/fuzz-corpus"
artifacts="$build/artifacts"
data_corpus="$build/fuzz-data-corpus"
rm -rf "$corpus" "$data_corpus"
mkdir -p "$corpus" "$data_corpus" "$artifacts"
coded=tests/platform/iconservices/coded
seeds=(tests/platform/iconservices/malformed/*.icns
       "ic04=$coded/rgba-16.j2k" "ic05=$coded/rgba-32.jp2" "ic04=$coded/grey-16.j2k"
       "ic04=$coded/grey-alpha-16.jp2" "s8mk=$coded/grey-alpha-16.jp2")
# Every input a fuzzer has crashed on stays a seed: a regression fails the first run.
seeds+=(fuzz/crashes/*.icns)
if compgen -G "$data/icns/*.icns" >/dev/null; then
  seeds+=("$data"/icns/*.icns)
else
  echo "fuzz: no real icon files in $data/icns; seeding from the fixtures alone"
fi
"$build/bin/icon_family_seeds" "$corpus" "${seeds[@]}"

# Seeds the reader gets through quickly: whole real files and the coded members of 256 pixels
# and more spend each run in the image libraries and in millions of pixel conversions, the
# same code the 16- to 128-pixel members reach (about 600 runs a second with them, against
# several thousand without). Inputs stay under max_len.
max_len=16384
find "$corpus" -type f -size +"$max_len"c -delete
for seed in "$corpus"/*; do
  case "$(head -c 12 "$seed" | tail -c 4)" in
    ic08|ic09|ic10|ic13|ic14) rm -f "$seed" ;;
  esac
done
echo "fuzz: $(ls "$corpus" | wc -l) seeds of at most $max_len bytes"

# The plug-in's readers start from the same small families.
cp "$corpus"/* "$data_corpus"/

# One input may take at most 30 s (a 1024-pixel member decodes in far less).
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/bin/icon_family_fuzzer" "$corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1

# Families through the plug-in: every input is read some forty ways.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/bin/family_data_fuzzer" "$data_corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/data-" -print_final_stats=1

# The PNG coder against libpng, from the sample's pictures in every colour type Pillow writes
# and the small PNG members of the real files.
png_corpus="$build/fuzz-png-corpus"
rm -rf "$png_corpus" && mkdir -p "$png_corpus"
/usr/bin/python3 - "$png_corpus" samples/png/*.png "$data"/icns/*.icns <<'PY'
import sys, struct
from PIL import Image
out = sys.argv[1]
for i, path in enumerate(sys.argv[2:]):
    if path.endswith('.png'):
        im = Image.open(path).convert('RGBA')
        for mode in ('RGBA', 'RGB', 'L', 'LA', 'P'):
            im.convert(mode).save('%s/sample%d-%s.png' % (out, i, mode))
        continue
    data = open(path, 'rb').read()
    at = 8
    while at + 8 <= len(data):
        kind, length = data[at:at + 4], struct.unpack('>I', data[at + 4:at + 8])[0]
        if length < 8 or at + length > len(data): break
        payload = data[at + 8:at + length]
        if payload.startswith(b'\x89PNG') and len(payload) <= 16384:
            open('%s/member%d-%s.png' % (out, i, kind.decode('latin-1').strip()), 'wb').write(payload)
        at += length
PY
echo "fuzz: $(ls "$png_corpus" | wc -l) PNG seeds"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/bin/png_codec_fuzzer" "$png_corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/png-" -print_final_stats=1

# The clipboard file parser, from one clipboard of two flavours.
scrap_corpus="$build/fuzz-scrap-corpus"
rm -rf "$scrap_corpus" && mkdir -p "$scrap_corpus"
printf 'QOXSCRP1\0\0\0\2icns\0\0\0\0\0\0\0\10icns\0\0\0\10TEXT\0\0\0\0\0\0\0\2hi' \
  >"$scrap_corpus/two-flavours"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/bin/scrap_file_fuzzer" "$scrap_corpus" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/scrap-" -print_final_stats=1
