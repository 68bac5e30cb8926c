#!/usr/bin/env bash
# Times find_mods against find -type d on a generated tree of 200,100
# directories in a temporary folder, which is removed afterwards.
# Usage: bench/run_finder.sh [build folder]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
ninja -C "$build" -j2 finder_bench >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/veltmark-finder-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/finder_bench" "$work"
