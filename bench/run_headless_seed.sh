#!/usr/bin/env bash
# The peak memory of a seeding game server: veltmark-sync sync --seed against
# the demo community on loopback (unlimited speed), from an empty mods folder
# through the download to SEED_SECONDS (default 30) of seeding, then SIGTERM.
# Everything lives in a temporary folder that is removed afterwards.
# Usage: bench/run_headless_seed.sh [build folder]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$top/build}")"
ninja -C "$build" -j2 veltmark-sync veltmark-demo-master >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/veltmark-seed-bench-XXXXXX")"
export VELTMARK_DEMO_MASTER="$build/veltmark-demo-master"
export VELTMARK_DEMO_HTTP_PORT=0 VELTMARK_DEMO_TRACKER_PORT=0 VELTMARK_DEMO_SEEDER_PORT=0
export VELTMARK_DEMO_GAME_PORT=0 VELTMARK_DEMO_UPLOAD_LIMIT=0
# shellcheck source=tools/demo.sh
source "$top/tools/demo.sh"
sync_pid=
cleanup() {
    if [ -n "$sync_pid" ]; then kill -TERM "$sync_pid" 2> /dev/null || true; fi
    demo_stop
    rm -rf "$work"
}
trap cleanup EXIT
demo_start "$work/demo"
mkdir -p "$work/mods"

start=$(date +%s.%N)
VELTMARK_SYNC_LOOPBACK_ADDRESS=127.0.0.1 /usr/bin/time -f "%M %e" -o "$work/peak" \
    "$build/veltmark-sync" sync --seed --mods-dir "$work/mods" --data-dir "$work/data" \
    --devmode "$work/demo/launcher/devmode.conf" > "$work/out" 2>&1 &
time_pid=$!
for _ in $(seq 3000); do
    grep -q "Seeding" "$work/out" && break
    kill -0 "$time_pid" 2> /dev/null || { cat "$work/out" >&2; exit 1; }
    sleep 0.1
done
grep -q "Seeding" "$work/out" || { echo "no seeding after 300 s" >&2; exit 1; }
downloaded=$(date +%s.%N)
sleep "${SEED_SECONDS:-30}"
# GNU time does not pass signals on: stop the program it measures.
sync_pid=$(pgrep -P "$time_pid" veltmark-sync)
kill -TERM "$sync_pid"
wait "$time_pid" || true
sync_pid=
read -r peak_kib elapsed < "$work/peak"
size=$(du -sb "$work/mods" | cut -f1)
files=$(find "$work/mods" -type f | wc -l)
awk -v files="$files" -v size="$size" -v start="$start" -v done="$downloaded" \
    -v elapsed="$elapsed" -v peak="$peak_kib" 'BEGIN {
    printf "veltmark-sync sync --seed: %d files, %.1f MiB, downloaded in %.1f s, %.0f s in all\n",
        files, size / 1048576, done - start, elapsed
    printf "peak memory (resident) %.1f MiB (goal < 200 MiB) %s\n", peak / 1024,
        peak < 204800 ? "ok" : "MISSED" }'

tail -3 "$work/out"
