#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvanta needs.
# Only packages that are missing are installed, so a second call is quick.
set -euo pipefail

packages=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 libqt6sql6-sqlite qt6-charts-dev libqt6charts6
    qt6-webengine-dev libqt6webenginecore6-bin
    libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libxlsxwriter-dev libminizip-dev libtinyxml2-dev
    fonts-noto-cjk qt6-translations-l10n
    xvfb xauth
    clang-format clang-tidy
    dpkg-dev desktop-file-utils appstream lintian
    clang libclang-rt-14-dev llvm
    g++-mingw-w64-x86-64 wine64 wine
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
