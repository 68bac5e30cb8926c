#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (core, controllers, windows). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# Window tests write their screenshots and logs here, outside the tree.
export VELTMARK_TEST_ARTIFACTS="${VELTMARK_TEST_ARTIFACTS:-${TMPDIR:-/tmp}/veltmark-test-artifacts}"
mkdir -p "$VELTMARK_TEST_ARTIFACTS"
status=0
# Most tests wait on sockets, timers and child processes, so four at once fit two cores.
(cd build && ctest --output-on-failure --timeout 300 -j4 "$@") || status=$?
echo "Screenshots and logs of the window tests: $VELTMARK_TEST_ARTIFACTS"
exit $status
