#!/usr/bin/env bash
# Puts the launcher in the desktop's application menu for this user
# (freedesktop conventions): a desktop entry starting this tree's build and
# its icon. Build first (bash tools/build.sh).
#
#   bash tools/install-desktop-entry.sh               add it
#   bash tools/install-desktop-entry.sh --uninstall   remove it
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
entry="$data/applications/veltmark-launcher.desktop"
icon="$data/icons/hicolor/256x256/apps/veltmark-launcher.png"

refresh() {
    if command -v update-desktop-database > /dev/null; then
        update-desktop-database "$data/applications" 2> /dev/null || true
    fi
}

if [ "${1:-}" = "--uninstall" ]; then
    rm -f "$entry" "$icon"
    refresh
    echo "Removed $entry"
    exit 0
fi

executable="$top/build/VeltmarkLauncher"
if [ ! -x "$executable" ]; then
    echo "No $executable: build it first with bash tools/build.sh" >&2
    exit 1
fi
# Inside a quoted Exec argument, these characters need a backslash.
quoted="$(printf '%s' "$executable" | sed -e 's/[\\"`$]/\\\\&/g')"
install -D -m 644 "$top/resources/VeltmarkLauncher/icons/veltmark.png" "$icon"
mkdir -p "$(dirname "$entry")"
cat > "$entry.tmp" << DESKTOP
[Desktop Entry]
Type=Application
Name=Veltmark Launcher
Comment=Keeps the Veltmark community's Arma 3 mods up to date and starts the game
Exec="$quoted"
Icon=veltmark-launcher
Terminal=false
Categories=Game;
StartupWMClass=VeltmarkLauncher
DESKTOP
mv "$entry.tmp" "$entry"
refresh
echo "Added $entry"
