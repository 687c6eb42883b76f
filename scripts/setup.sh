#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and quiet
# when everything is already there; uses sudo when not run as root.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config libpng-dev
    juce-modules-source libjack-jackd2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev sndfile-programs sox libaubio-dev libsoxr-dev libopenmpt-dev openmpt123
    lilv-utils lv2-dev sordi jalv
    jackd2 xvfb xdotool openbox imagemagick x11-utils
    g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev
    file lintian nsis zip
    milkytracker schism python3
    ccache stress-ng
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
