#!/usr/bin/env bash
# The shipped sample is what samples/regenerate.sh makes today, byte for byte: pictures and
# family. A change to the drawing, the PNG writer or the member coding shows here, and the
# sample is then regenerated and committed with it.
#   sample_regenerates.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$source_dir/samples/regenerate.sh" "$build" "$out" >/dev/null
status=0
for file in sample.icns png/icon16.png png/icon32.png png/icon48.png png/icon128.png \
            png/mask16.png png/mask32.png png/mask48.png png/mask128.png; do
  if ! cmp -s "$out/$file" "$source_dir/samples/$file"; then
    echo "samples/$file differs from what samples/regenerate.sh makes now"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "the sample regenerates byte for byte"
exit "$status"
