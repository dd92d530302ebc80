#!/usr/bin/env bash
# Every include of the plug-in, the host, the tools, tests and benchmarks is written from the
# repository root, so the include views the build gives each target decide what it may reach;
# a relative path ("../") would go around them. (The platform stand-in is one library with
# private headers of its own and is not held to this.)
#   check_includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"
found=$(find abi plugin host tools testkit tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print)
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*\.\./' $found; then
  echo "includes above: relative paths go around the layering; write them from the root"
  exit 1
fi
echo "no relative includes"
