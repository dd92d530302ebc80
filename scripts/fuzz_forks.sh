#!/usr/bin/env bash
# Builds the libFuzzer target of the sidecar and resource fork parsers (preset "fuzz") and runs
# it for a bounded time, seeded with the sound and malformed sidecar and fork fixtures.
#   scripts/fuzz_forks.sh [SECONDS]          default 30
#   FUZZ_BUILD_DIR=/tmp/x scripts/fuzz_forks.sh   to build elsewhere than build-fuzz/
# A crash leaves its input in the build folder's artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-$PWD/build-fuzz}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target sidecar_fork_fuzzer

corpus="$build/fork-corpus"
artifacts="$build/artifacts"
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
cp tests/platform/appledouble/sound/* tests/platform/appledouble/malformed/* "$corpus"/

ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/bin/sidecar_fork_fuzzer" "$corpus" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1
