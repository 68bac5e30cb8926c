#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the launcher window against the
# demo community served on this machine (tools/demo.sh), in data folders of its
# own: a player's real settings and mods are never touched. The demo master
# stops when the launcher closes.
#
#   bash tools/run.sh [DATA_FOLDER]     the demo (default ~/.local/share/veltmark-demo)
#   bash tools/run-community.sh         the launcher against the configured community
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
# shellcheck source=tools/demo.sh
source tools/demo.sh
data="$(realpath -m "${1:-$(demo_default_folder)}")"
demo_start "$data"
trap demo_stop EXIT
demo_player "$data"
# The launcher's log lines go to its log file, not to this terminal; what it
# would show in a box still prints here.
echo "Demo master running (log: $data/demo-master.log)."
echo "Starting the launcher (log: $data/local/Veltmark Launcher/launcher.log)."
echo "The stand-in game writes what it was asked to $data/game.log."
VELTMARK_TREE_TOP="$data/launcher" LOCALAPPDATA="$data/local" ./build/VeltmarkLauncher \
    2> "$data/launcher-stderr.log" &
launcher=$!
# A signal to this script ends the launcher as closing its window does; the
# demo master stops once the launcher is gone.
trap 'kill -TERM "$launcher" 2> /dev/null || true' TERM INT
status=0
while kill -0 "$launcher" 2> /dev/null; do wait "$launcher" || status=$?; done
exit $status
