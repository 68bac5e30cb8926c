#!/usr/bin/env bash
# Times the torrent syncer against aria2c (1 GiB in 200 files over loopback)
# and an install sync of 10 GiB of complete mods against libtorrent's own
# recheck, in a temporary folder that is removed afterwards.
# Usage: bench/run_sync.sh [build folder]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
ninja -C "$build" -j2 sync_bench >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/veltmark-sync-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/sync_bench" "$work"
