#!/usr/bin/env bash
# Builds the Debian package undulor_<version>_amd64.deb into ./dist, from the Release build that
# scripts/install.sh uses too (build-release), with every format that build makes and the factory
# presets. Installs the Debian packages it needs first. Safe to run again.
#
#   scripts/package.sh        then: sudo apt install ./dist/undulor_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/deps.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-release"

echo "== Building the Release plug-in and the factory presets in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_TESTS=OFF \
    -DUNDULOR_BUILD_TOOLS=ON >/dev/null
# Everything the package's install rules take: every plug-in format the configuration makes, the
# application's icon and the factory presets.
cmake --build "$build" -j "$(nproc)" --target undulor_package_contents

echo "== Packaging"
mkdir -p "$root/dist"
(cd "$build" && cpack -G DEB -B "$root/dist" >/dev/null)
rm -rf "$root/dist/_CPack_Packages"

deb="$(ls -t "$root"/dist/undulor_*_amd64.deb | head -n 1)"
echo
echo "The package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
echo
echo "Install it with:  sudo apt install $deb"
