#!/usr/bin/env bash
# Builds a fresh clone of this tree's HEAD from nothing (compiler cache off),
# as CI does, and prints the wall time, the slowest translation units and how
# the build's compile time splits between tests, libraries, links and the rest.
# Then changes one line of a core header and times the rebuild.
# Usage: bash bench/run_build.sh [commit]
#   CMAKE_FLAGS: extra cmake flags; CORE_HEADER: the header changed (src/sync/mod.h)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
commit="$(git rev-parse "${1:-HEAD}")"
header="${CORE_HEADER:-src/sync/mod.h}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-checkout . "$work/src"
git -C "$work/src" checkout --quiet "$commit"
export CCACHE_DISABLE=1
SECONDS=0
(cd "$work/src" && bash tools/build.sh ${CMAKE_FLAGS:-})
wall=$SECONDS
echo "Commit ${commit:0:7}, $(nproc) cores, compiler cache off"
python3 tools/build_report.py "$work/src/build/.ninja_log" "$wall"

# A one-line change: every file that includes the header is compiled again,
# with or without a compiler cache.
echo "// a one-line change" >> "$work/src/$header"
steps=$(ninja -C "$work/src/build" -n | grep -c '^\[' || true)
SECONDS=0
ninja -C "$work/src/build" > /dev/null
echo
echo "Rebuild after a one-line change in $header: $SECONDS s ($steps steps)"
