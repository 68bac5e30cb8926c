#!/usr/bin/env bash
# Installs every package the launcher, its tests and its benchmarks need
# (Debian 12); returns at once when all of them are already installed.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ mold pkg-config git ca-certificates ccache clang-format python3
  qt6-base-dev qt6-declarative-dev libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qttest
  libtorrent-rasterbar-dev libcurl4-openssl-dev libssh-dev nlohmann-json3-dev
  libspdlog-dev libfmt-dev libcli11-dev libboost-dev libssl-dev libicu-dev libzip-dev zlib1g-dev
  libsdl2-mixer-dev libboost-stacktrace-dev googletest libgtest-dev libgmock-dev
  openssh-server opentracker libcpp-httplib-dev xvfb x11-utils
  python3-pyatspi at-spi2-core dbus dbus-x11 desktop-file-utils
  aria2 mktorrent hyperfine time
  g++-mingw-w64-x86-64-posix wine wine64
)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then missing+=("$p"); fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
