#!/usr/bin/env bash
# The demo community's master server on this machine (127.0.0.1 only), in a
# data folder of its own, for a launcher that newcomers and reviewers can watch
# at work without the community's real master.
#
#   bash tools/demo.sh [DATA_FOLDER] [veltmark-demo-master options...]
#       Runs the demo master in the foreground until Ctrl+C.
#   source tools/demo.sh; demo_start DATA_FOLDER; ...; demo_stop
#       Starts it in the background and waits until it serves; demo_stop ends it.
#
# DATA_FOLDER (default: ${XDG_DATA_HOME:-~/.local/share}/veltmark-demo) gets:
#   community/        the demo's files, torrents and pictures
#   launcher/         a development-tree top for the launcher: devmode.conf
#                     pointing at the demo, and links to the tree's resources;
#                     run the launcher with VELTMARK_TREE_TOP=DATA_FOLDER/launcher
#   local/            for the launcher's LOCALAPPDATA (its settings, mods
#                     metadata), so a player's real settings are never touched
#   mods/             a mods folder for the launcher's settings
#   demo-master.log   what the background master printed
# The ports are fixed (below; 0 picks free ones), so that a second run keeps
# the torrents of the first and the launcher finds its mods complete.
# The executable is build/veltmark-demo-master (bash tools/build.sh makes it).

VELTMARK_DEMO_TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELTMARK_DEMO_MASTER="${VELTMARK_DEMO_MASTER:-$VELTMARK_DEMO_TOP/build/veltmark-demo-master}"
: "${VELTMARK_DEMO_HTTP_PORT:=47380}"
: "${VELTMARK_DEMO_TRACKER_PORT:=47381}"
: "${VELTMARK_DEMO_SEEDER_PORT:=47382}"
: "${VELTMARK_DEMO_GAME_PORT:=47390}"
# KiB/s for the demo's seeder and web seeds: a download long enough to watch.
: "${VELTMARK_DEMO_UPLOAD_LIMIT:=100}"

demo_default_folder() {
    echo "${XDG_DATA_HOME:-$HOME/.local/share}/veltmark-demo"
}

# Makes the data folder's launcher tree; prints the master's arguments.
demo_prepare() {
    local data="$1"
    mkdir -p "$data/community" "$data/launcher" "$data/local" "$data/mods"
    ln -sfn "$VELTMARK_DEMO_TOP/resources" "$data/launcher/resources"
    if [ -d "$VELTMARK_DEMO_TOP/common_resources" ]; then
        ln -sfn "$VELTMARK_DEMO_TOP/common_resources" "$data/launcher/common_resources"
    fi
}

demo_arguments() {
    local data="$1"
    printf '%s\n' "$data/community" --write-devmode "$data/launcher/devmode.conf" \
        --http-port "$VELTMARK_DEMO_HTTP_PORT" --tracker-port "$VELTMARK_DEMO_TRACKER_PORT" \
        --seeder-port "$VELTMARK_DEMO_SEEDER_PORT" --game-port "$VELTMARK_DEMO_GAME_PORT" \
        --upload-limit "$VELTMARK_DEMO_UPLOAD_LIMIT"
}

# Starts the master in the background; returns once it serves (status 1 when
# it ended first). Sets VELTMARK_DEMO_PID.
demo_start() {
    local data
    data="$(realpath -m "${1:-$(demo_default_folder)}")"
    shift || true
    demo_prepare "$data"
    local args
    mapfile -t args < <(demo_arguments "$data")
    : > "$data/demo-master.log"
    "$VELTMARK_DEMO_MASTER" "${args[@]}" "$@" > "$data/demo-master.log" 2>&1 &
    VELTMARK_DEMO_PID=$!
    export VELTMARK_DEMO_PID
    for _ in $(seq 1200); do
        if grep -q "Ctrl+C or SIGTERM stops it" "$data/demo-master.log"; then return 0; fi
        if ! kill -0 "$VELTMARK_DEMO_PID" 2> /dev/null; then
            cat "$data/demo-master.log" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "The demo master did not start in time; see $data/demo-master.log" >&2
    return 1
}

# Stops the master started by demo_start and waits for its end.
demo_stop() {
    if [ -n "${VELTMARK_DEMO_PID:-}" ]; then
        kill -TERM "$VELTMARK_DEMO_PID" 2> /dev/null || true
        wait "$VELTMARK_DEMO_PID" 2> /dev/null || true
        VELTMARK_DEMO_PID=
    fi
}

# Stand-ins for what a player's machine has and this one may lack: an Arma 3
# folder, Steam and TeamSpeak 3, added to the launcher's devmode.conf (written
# by the master at its start). Pressing PLAY runs the stand-in Steam, which
# only writes what it was asked to DATA_FOLDER/game.log.
demo_player() {
    local data="$1"
    local player="$data/player"
    local ts="$player/TeamSpeak 3 Client"
    mkdir -p "$player/Arma 3" "$player/Steam" "$ts/config"
    printf 'MZ' > "$player/Arma 3/Arma3.exe"
    printf 'MZ' > "$ts/package_inst.exe"
    local program
    for program in "$player/Steam/steam.sh" "$ts/ts3client_linux_amd64"; do
        printf '#!/bin/sh\necho "$(date "+%%F %%T") %s: $*" >> "%s"\n' \
            "$(basename "$program")" "$data/game.log" > "$program"
        chmod +x "$program"
    done
    python3 - "$data/launcher/devmode.conf" "$player" << 'PYTHON'
import json, os, sys
path, player = sys.argv[1], sys.argv[2]
with open(path) as f:
    overrides = json.load(f)
ts = player + "/TeamSpeak 3 Client"
overrides.update({
    "arma_path": player + "/Arma 3",
    "steam_executable": player + "/Steam/steam.sh",
    "ts_executable": ts + "/ts3client_linux_amd64",
    "ts_addon_installer": ts + "/package_inst.exe",
    "ts_install_location": ts,
    "ts_config_location": "1",
})
with open(path + ".tmp", "w") as f:
    json.dump(overrides, f, indent=4)
os.replace(path + ".tmp", path)
PYTHON
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    data="$(realpath -m "${1:-$(demo_default_folder)}")"
    shift || true
    if [ ! -x "$VELTMARK_DEMO_MASTER" ]; then
        echo "No $VELTMARK_DEMO_MASTER: build it with bash tools/build.sh" >&2
        exit 1
    fi
    demo_prepare "$data"
    mapfile -t args < <(demo_arguments "$data")
    echo "Start the launcher against it with:"
    echo "  VELTMARK_TREE_TOP='$data/launcher' LOCALAPPDATA='$data/local' ./build/VeltmarkLauncher"
    exec "$VELTMARK_DEMO_MASTER" "${args[@]}" "$@"
fi
