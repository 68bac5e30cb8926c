#!/usr/bin/env bash
# Installs the dependencies, builds and starts the launcher window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
exec ./build/VeltmarkLauncher "$@"
