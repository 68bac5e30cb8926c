#!/usr/bin/env bash
# Start-up benchmark: the launcher against a bare Qt Quick window.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build startup_bench >/dev/null
./build/bench/startup_bench "${1:-10}"
