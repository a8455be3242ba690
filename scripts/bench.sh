#!/usr/bin/env bash
# Builds an optimised configuration with the benchmarks (its own build directory) and runs them.
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=Pitch.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/deps.sh --tests
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S "$root" -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_BENCH=ON \
    -DUNDULOR_BUILD_TESTS=OFF -DUNDULOR_BUILD_TOOLS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target undulor_engine_bench
build-release/bench/undulor_engine_bench --benchmark_min_time=0.3 --benchmark_repetitions=7 "$@"
