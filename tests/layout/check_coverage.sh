#!/usr/bin/env bash
# Holds platform/COVERAGE.txt to the built libraries.
#   check_coverage.sh COVERAGE.txt PLUGIN.so PLATFORM.so QUICKDRAW_MODULE
set -euo pipefail
coverage=$1 plugin=$2 platform=$3 quickdraw=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name status, comments and blank lines dropped; "not yet" becomes one word.
sed -e 's/#.*//' -e 's/not yet/not-yet/' "$coverage" | awk 'NF {print $1, $2}' | sort -u >"$work/listed"
awk '$2 == "built" || $2 == "partial" {print $1}' "$work/listed" | sort -u >"$work/provided"
awk '$2 == "not-yet" {print $1}' "$work/listed" | sort -u >"$work/pending"
awk '{print $1}' "$work/listed" | sort -u >"$work/names"

# C functions by name; C++ classes of the platform (Foundation's, AppKit's) by class name: a
# class is defined when the library defines one of its members, imported when the plug-in
# imports one.
classes() { nm -DC "$@" | sed 's/^[0-9a-f ]* [A-Za-z] //' | sed -n 's/^\([A-Z][A-Za-z0-9_]*\)::.*/\1/p'; }
defined() { { nm -D --defined-only "$1" | awk '{print $NF}' | grep -v '^_'; classes --defined-only "$1"; } | sort -u; }
defined "$platform" >"$work/platform"
defined "$quickdraw" >"$work/quickdraw"
sort -u "$work/platform" "$work/quickdraw" >"$work/defined"
{ nm -D --undefined-only "$plugin" | awk '{print $NF}' | sed 's/@.*//'; classes --undefined-only "$plugin"; } |
  sort -u >"$work/imports"

status=0
report() {
  if [ -s "$2" ]; then
    echo "COVERAGE.txt: $1:"; sed 's/^/  /' "$2"; status=1
  fi
}
comm -12 "$work/imports" "$work/platform" | comm -23 - "$work/provided" >"$work/unlisted"
report "the plug-in imports these from the platform, but they are not listed as built or partial" "$work/unlisted"
comm -23 "$work/provided" "$work/defined" >"$work/missing"
report "listed as built or partial, but neither library defines them" "$work/missing"
comm -12 "$work/pending" "$work/defined" >"$work/stale"
report "listed as not yet, but defined" "$work/stale"
awk '$2 != "built" && $2 != "partial" && $2 != "not-yet" && $2 != "header" {print}' "$work/listed" >"$work/bad"
report "lines without a known status" "$work/bad"
[ "$status" -eq 0 ] && echo "COVERAGE.txt agrees with the built libraries ($(wc -l <"$work/provided") provided)"
exit "$status"
