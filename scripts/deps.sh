#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: it only calls apt-get when
# something is missing.
#   scripts/deps.sh            what building and installing the plug-in needs
#   scripts/deps.sh --tests    and what the test suite needs on top
#   scripts/deps.sh --windows  and what the Windows build (scripts/build-windows.sh) needs on top:
#                              MinGW-w64, Wine to run its programs, NSIS and zip to package it
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git patch
    dpkg-dev # dpkg-shlibdeps: the Debian package's dependencies
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev zlib1g-dev
    libxsimd-dev
    libjack-jackd2-dev # JACK headers for the standalone application (libjack is loaded at run time)
    fonts-dejavu-core
    python3
)

if [[ "${1:-}" == "--windows" ]]; then
    packages+=(
        g++-mingw-w64-x86-64 # the POSIX-thread compilers x86_64-w64-mingw32-g++-posix among them
        wine wine64 # the Windows programs of the build (the preset writer, the tests) run under Wine
        xvfb xauth # a virtual screen for them
        x11-utils imagemagick # the standalone window's check: xwininfo finds it, import pictures it
        googletest # the host tests' GoogleTest, compiled from source for Windows
        nsis zip unzip # the installer and the zip file (unzip: the installer's check)
    )
fi

if [[ "${1:-}" == "--tests" ]]; then
    packages+=(
        googletest libgtest-dev libgmock-dev libbenchmark-dev
        clang libclang-rt-14-dev clang-format # the compiler-rt package holds the sanitizers and libFuzzer
        lintian # checks the Debian package
        xvfb xauth x11-utils imagemagick desktop-file-utils # the editor benchmark's real window and the standalone application's test on a virtual screen
        jackd2 # a JACK server (its dummy driver) for the standalone application's device test
        ardour # its headless Lua session (ardour7-lua): the plug-in in a real DAW
        liblilv-dev lilv-utils lv2file # the LV2 bundle read through lilv, and the simple LV2 hosts lv2info, lv2bench and lv2file
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if (( ${#missing[@]} == 0 )); then
    exit 0
fi

echo "Installing Debian packages: ${missing[*]}"
sudo_cmd=()
if [[ "$(id -u)" -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
