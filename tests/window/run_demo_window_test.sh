#!/usr/bin/env bash
# The demo window test under its own X display and session bus, with the
# accessibility bus running:  run_demo_window_test.sh LAUNCHER DEMO_MASTER SOURCE_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
artifacts="${VELTMARK_TEST_ARTIFACTS:-/tmp/veltmark-test-artifacts}"
mkdir -p "$artifacts"
fbdir="$(mktemp -d)"
trap 'rm -rf "$fbdir"' EXIT
dbus-run-session -- xvfb-run -a -s "-screen 0 1000x666x24 -fbdir $fbdir" bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    bus=$!
    sleep 1
    status=0
    /usr/bin/python3 "$@" || status=$?
    kill $bus 2> /dev/null || true
    exit $status' _ "$here/drive_demo.py" "$1" "$2" "$3" "$artifacts" "$fbdir"
