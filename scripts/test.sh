#!/usr/bin/env bash
# Installs what the tests need, builds the whole test suite and runs it with ctest.
# Exits non-zero on any failure. Safe to run again (builds are incremental).
#
#   scripts/test.sh                 format check, tests, the Windows build under Wine, sanitizer runs
#                                   and fuzzing (45 s per target)
#   UNDULOR_QUICK=1 scripts/test.sh format check and the plain test run only
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/deps.sh --tests
scripts/format-check.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs="$(nproc)"

configure_and_test() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== Tests (debug build with JUCE's assertions and leak detector)"
configure_and_test build-tests -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DUNDULOR_BUILD_BENCH=ON

if [[ "${UNDULOR_QUICK:-0}" == "1" ]]; then
    exit 0
fi

# The Windows build is made once, in Release, and its host tests, the installer and the Linux-vs-Windows
# comparison of the output run under Wine against the Linux build above.
echo "== Windows build (MinGW-w64) and its tests under Wine"
scripts/build-windows.sh --tests
scripts/compare-output.sh build-tests/Undulor_artefacts/Debug/VST3/Undulor.vst3 \
    build-windows/Undulor_artefacts/Release/VST3/Undulor.vst3 \
    build-tests/tools/undulor-host build-windows/tools/undulor-host.exe

# The tools and the host tests (a second JUCE build, for hosting) run in the first configuration
# only: under each sanitizer they would add some six minutes of building on a 2-core machine.
# To run them there too, configure a sanitizer build with -DUNDULOR_BUILD_TOOLS=ON.
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DUNDULOR_SANITIZER=address \
    -DUNDULOR_BUILD_TOOLS=OFF

# Each fuzz target for a bounded time, on a scratch copy of its corpus (the corpus itself was replayed
# by the tests above). UNDULOR_FUZZ_SECONDS changes the time per target.
echo "== Fuzzing"
scripts/fuzz.sh "${UNDULOR_FUZZ_SECONDS:-45}"

echo "== Tests under ThreadSanitizer"
configure_and_test build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DUNDULOR_SANITIZER=thread \
    -DUNDULOR_BUILD_TOOLS=OFF

echo "All tests passed."
