#!/usr/bin/env bash
# Builds undulor-soak optimised (its own build directory) and runs it: an hour of audio through one
# instance unless the arguments say otherwise.
#
#   scripts/soak.sh [--seconds N] [--seed S] [--block N] [--no-deadline]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/deps.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S "$root" -B build-soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_TESTS=OFF \
    -DUNDULOR_BUILD_BENCH=OFF -DUNDULOR_BUILD_TOOLS=ON >/dev/null
cmake --build build-soak -j "$(nproc)" --target undulor-soak
build-soak/tools/undulor-soak "$@"
