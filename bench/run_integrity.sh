#!/usr/bin/env bash
# Times the mod folder checks, veltmark-sync check and SHA-1 against find and
# sha1sum on a generated tree of 50 mods (100,000 files) and a 1 GiB file in a
# temporary folder, which is removed afterwards. Usage: bench/run_integrity.sh [build folder]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
ninja -C "$build" integrity_bench veltmark-sync >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/veltmark-integrity-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/integrity_bench" "$work" "$build/veltmark-sync"
