#!/usr/bin/env bash
# Configures and builds the launcher, its tests and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" > build.log 2>&1 || { cat build.log; exit 1; }
ninja -C build
