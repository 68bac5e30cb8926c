#!/usr/bin/env bash
# Installs every package the launcher, its tests and its benchmarks need (Debian 12).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  cmake ninja-build g++ pkg-config git ca-certificates \
  qt6-base-dev qt6-declarative-dev libgl-dev \
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates \
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs \
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qttest \
  libtorrent-rasterbar-dev libcurl4-openssl-dev libssh-dev nlohmann-json3-dev \
  libspdlog-dev libfmt-dev libcli11-dev libboost-dev libssl-dev libicu-dev libzip-dev zlib1g-dev \
  libsdl2-mixer-dev libboost-stacktrace-dev googletest libgtest-dev libgmock-dev \
  openssh-server opentracker libcpp-httplib-dev \
  aria2 mktorrent hyperfine time
