#!/usr/bin/env bash
# Cross-compiles the platform layer for Windows with its tests (mingw-w64,
# GoogleTest from Debian's sources) and runs them under Wine in a fresh prefix;
# then checks that the core below the window compiles for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build=build-windows
started=$(date +%s)

mkdir -p "$build"
cmake -S tests/platform/windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
nice ninja -C "$build"
built=$(date +%s)

work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$work/home"
unset DISPLAY
wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
wineserver -w
prefixed=$(date +%s)

# Without a display first; the tests that need windows (which Wine cannot
# make without one) skip there and run again under Xvfb.
tests="$build/windows_platform_tests.exe"
windowed='QuitSignals.*:NativeMessageBox.*'
status=0
timeout 600 wine "$tests" "$@" || status=$?
# Wine's desktop of the first run has no display driver: it ends first.
wineserver -k || true
timeout 300 xvfb-run -a wine "$tests" --gtest_filter="$windowed" "$@" || status=$?
# The prefix is thrown away: its services and console hosts end with it.
wineserver -k || true
finished=$(date +%s)

# Every unit of the core below the window, compiled for Windows (syntax only).
nice python3 tools/windows_core_check.py || status=$?
checked=$(date +%s)
echo "Windows step: build $((built - started)) s, Wine prefix $((prefixed - built)) s," \
  "tests $((finished - prefixed)) s, core check $((checked - finished)) s"
exit $status
