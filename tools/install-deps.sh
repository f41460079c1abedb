#!/usr/bin/env bash
# Installs the Debian packages Vidlark needs, only those that are missing.
#   tools/install-deps.sh          what building and running the app needs
#   tools/install-deps.sh --tests  also what the test suite and benchmarks need
#   tools/install-deps.sh --fuzz   also what the fuzz targets need (clang and libFuzzer)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qt6-webengine-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
  qml6-module-qtmultimedia qml6-module-qtwebengine qml6-module-qt-labs-folderlistmodel
  gstreamer1.0-libav gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad
  qcoro-qt6-dev librnp-dev libzip-dev
  fonts-roboto fonts-dejavu-core fonts-material-design-icons-iconfont
  xdg-utils ffmpeg
)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(qt6-httpserver-dev qml6-module-qttest xvfb xauth yt-dlp libbenchmark-dev
    desktop-file-utils appstream dbus-daemon rnp)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ "$(id -u)" -ne 0 ]]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
