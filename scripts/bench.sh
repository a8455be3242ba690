#!/usr/bin/env bash
# Builds an optimised configuration with the benchmarks (its own build directory) and runs them.
#
#   scripts/bench.sh [engine|scope] [ARGS...]
#
# engine: the engine's cost per frame; scope: the scope view's paint; neither: both. Extra
# arguments go to the benchmark programs, e.g. --benchmark_filter=Pitch.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

which="both"
if [[ "${1:-}" == "engine" || "${1:-}" == "scope" ]]; then
    which="$1"
    shift
fi

scripts/deps.sh --tests
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S "$root" -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_BENCH=ON \
    -DUNDULOR_BUILD_TESTS=OFF -DUNDULOR_BUILD_TOOLS=OFF >/dev/null

if [[ "$which" != "scope" ]]; then
    cmake --build build-release -j "$(nproc)" --target undulor_engine_bench
    build-release/bench/undulor_engine_bench --benchmark_min_time=0.3 --benchmark_repetitions=7 "$@"
fi

if [[ "$which" != "engine" ]]; then
    cmake --build build-release -j "$(nproc)" --target undulor_scope_bench
    build-release/bench/undulor_scope_bench --benchmark_min_time=0.2 --benchmark_repetitions=5 "$@"
fi
