#!/usr/bin/env bash
# Builds the project and runs the main job: iconqox on the sample shipped with the project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target iconqox
./build/bin/iconqox describe --host-version 2015.0
