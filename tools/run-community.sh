#!/usr/bin/env bash
# Installs the dependencies, builds and starts the launcher against the
# community's configured master server, with the player's own settings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
exec ./build/VeltmarkLauncher "$@"
