#!/usr/bin/env bash
# Builds an optimised configuration with the benchmarks (its own build directory) and runs them.
#
#   scripts/bench.sh [engine|scope|editor|editor-in-process|editor-hosted] [ARGS...]
#
# engine: the engine's cost per frame; scope: the scope view's paint; neither: both. Extra
# arguments go to the benchmark programs, e.g. --benchmark_filter=Pitch.
# editor: the whole editor in a window under Xvfb with audio playing in real time (the demo piece
# and white noise), per mode, scale and window, and idle: first in-process (the message thread's
# CPU time), then through the built VST3 bundle loaded as a host loads it (the CPU time of all but
# the audio thread, with the editor and with a plain window in its place); editor-in-process and
# editor-hosted run one of them. About a quarter of an hour for both; ARGS such as --input noise
# --mode Phase --scale 2 --seconds 3 narrow or lengthen it. Not part of the default run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

which="both"
if [[ "${1:-}" =~ ^(engine|scope|editor|editor-in-process|editor-hosted)$ ]]; then
    which="$1"
    shift
fi

scripts/deps.sh --tests
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S "$root" -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_BENCH=ON \
    -DUNDULOR_BUILD_TESTS=OFF -DUNDULOR_BUILD_TOOLS=ON >/dev/null

if [[ "$which" == editor* ]]; then
    programs=()
    [[ "$which" != "editor-hosted" ]] && programs+=(undulor_editor_bench)
    [[ "$which" != "editor-in-process" ]] && programs+=(undulor_editor_host_bench)
    # The build's lines to stderr: stdout holds only the tables.
    cmake --build build-release -j "$(nproc)" --target "${programs[@]}" >&2
    for program in "${programs[@]}"; do
        # A display of its own, whether or not one is open: the figures must not depend on a desktop.
        xvfb-run -a -s "-screen 0 1600x1200x24" "build-release/bench/$program" "$@"
    done
    exit 0
fi

if [[ "$which" != "scope" ]]; then
    cmake --build build-release -j "$(nproc)" --target undulor_engine_bench
    build-release/bench/undulor_engine_bench --benchmark_min_time=0.3 --benchmark_repetitions=7 "$@"
fi

if [[ "$which" != "engine" ]]; then
    cmake --build build-release -j "$(nproc)" --target undulor_scope_bench
    build-release/bench/undulor_scope_bench --benchmark_min_time=0.2 --benchmark_repetitions=5 "$@"
fi
