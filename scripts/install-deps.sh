#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorvin needs.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format lld
  # Qt 6 libraries and tools
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  qt6-connectivity-dev qt6-multimedia-dev qt6-svg-dev qt6-charts-dev
  libqt6svg6 libqt6opengl6-dev libgl-dev libxkbcommon-dev
  # QML runtime modules the views use
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-window qml6-module-qtcharts
  qml6-module-qt-labs-platform qml6-module-qtcore qml6-module-qtqml-models
  qml6-module-qtmultimedia qml6-module-qtquick-templates qml6-module-qttest
  qml6-module-qtqml-workerscript qml6-module-qtquick-shapes
  qt6-qpa-plugins
  # device and file libraries
  protobuf-compiler libprotobuf-dev libyaml-cpp-dev libhidapi-dev
  # benchmarks, fonts, headless display
  libbenchmark-dev fonts-lato xvfb xauth
  # closing the application's window as a window manager does (tests/main)
  libxcb1-dev
  # driving the application in the picture tour (scripts/render-views.sh)
  xdotool
  # the qemu guest in which the real-stack tests meet the kernel's HID stack
  qemu-system-x86 busybox-static kmod xz-utils zstd
  # the guest's Bluetooth stack for the real-stack Bluetooth LE tests (btvirt comes with
  # bluez-test-tools)
  bluez bluez-test-tools dbus
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
