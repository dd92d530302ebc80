#!/usr/bin/env bash
# Installs the build into a new temporary prefix and runs the installed iconqox there: every
# file in its place, run paths relative to each file, and nothing loaded from the build tree.
# Usage: install_and_run.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/iconqox-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/iconqox lib/libIconPlatform.so lib/iconqox/IconPlugin.so \
            lib/Frameworks/ApplicationServices.framework/ApplicationServices; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
  # The folders the loader looks in for the file's libraries: its run path, or the folders of
  # the libraries it names by their place (the tool names the platform library so).
  runpath=$(readelf -d "$prefix/$file" | sed -n -e 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p' \
            -e 's/.*NEEDED.*\[\(.*\/\)[^/]*\]/\1/p')
  case "$runpath" in
    *'$ORIGIN'*) ;;
    *) fail "$file finds its libraries by no path relative to itself (\"$runpath\")" ;;
  esac
  case "$runpath" in *"$build"*) fail "$file still looks in the build tree ($runpath)" ;; esac
done

out="$prefix/out"
# LD_DEBUG=libs names the path of every library the loader starts, dlopen'd ones included.
LD_DEBUG=libs LD_DEBUG_OUTPUT="$prefix/loads" \
  "$prefix/bin/iconqox" convert "$source/samples/sample.icns" --width 16,48,300 --out "$out" >/dev/null \
  || fail "the installed iconqox convert failed"
for width in 16 48 300; do
  [ -s "$out/sample-$width.png" ] || fail "no $out/sample-$width.png"
done
"$prefix/bin/iconqox" info "$source/samples/sample.icns" | grep -q "Icon(1024): 128x128" \
  || fail "the installed iconqox info gave no report"
loaded=$(cat "$prefix"/loads.* | sed -n 's/.*calling init: \(.*\)$/\1/p' | sort -u)
for wanted in lib/libIconPlatform.so \
              lib/Frameworks/ApplicationServices.framework/ApplicationServices; do
  echo "$loaded" | grep -q "^$prefix/.*/${wanted##*/}\$" \
    || fail "$wanted was not loaded from the prefix"
done
if echo "$loaded" | grep -q "^$build/"; then
  fail "loaded from the build tree: $(echo "$loaded" | grep "^$build/" | tr '\n' ' ')"
fi
# The host loads a private copy of the plug-in, so its path shows in no loader trace: without
# the installed plug-in the tool must fail naming the place beside itself where it looked.
mv "$prefix/lib/iconqox/IconPlugin.so" "$prefix/lib/iconqox/moved.so"
if "$prefix/bin/iconqox" info "$source/samples/sample.icns" >/dev/null 2>"$prefix/err"; then
  fail "iconqox ran without its installed plug-in"
fi
grep -q "$prefix/bin/../lib/iconqox/IconPlugin.so" "$prefix/err" \
  || fail "the tool did not look for the plug-in beside itself: $(cat "$prefix/err")"
echo "installed into a temporary prefix and ran from there"
