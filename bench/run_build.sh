#!/usr/bin/env bash
# Builds a fresh clone of this tree's HEAD from nothing (compiler cache off),
# as CI does, and prints the wall time, the slowest translation units and how
# the build's compile time splits between tests, libraries, links and the rest.
# Usage: bash bench/run_build.sh [commit]   (extra cmake flags in CMAKE_FLAGS)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
commit="${1:-HEAD}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-checkout . "$work/src"
git -C "$work/src" checkout --quiet "$(git rev-parse "$commit")"
export CCACHE_DISABLE=1
SECONDS=0
(cd "$work/src" && bash tools/build.sh ${CMAKE_FLAGS:-})
wall=$SECONDS
echo "Commit $(git rev-parse --short "$commit"), $(nproc) cores, compiler cache off"
python3 tools/build_report.py "$work/src/build/.ninja_log" "$wall"
