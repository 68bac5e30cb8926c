#!/usr/bin/env bash
# The demo window test under an X display of its own (Xvfb picks a free
# number) and a session bus of its own, with the accessibility bus running:
#   run_demo_window_test.sh LAUNCHER DEMO_MASTER SOURCE_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
artifacts="${VELTMARK_TEST_ARTIFACTS:-/tmp/veltmark-test-artifacts}"
mkdir -p "$artifacts"
work="$(mktemp -d)"
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/fb"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1000x666x24 -fbdir "$work/fb" 3> "$work/display" &
xvfb=$!
for _ in $(seq 100); do
    if [ -s "$work/display" ]; then break; fi
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb named no display" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    bus=$!
    sleep 1
    status=0
    /usr/bin/python3 "$@" || status=$?
    kill $bus 2> /dev/null || true
    exit $status' _ "${VELTMARK_DEMO_DRIVER:-$here/drive_demo.py}" "$1" "$2" "$3" "$artifacts" "$work/fb"
