#!/usr/bin/env bash
# Runs the libFuzzer targets for a bounded time each, on a scratch copy of the committed seed corpus.
#
#   scripts/fuzz.sh [seconds] [target...]     targets: state parameter-text typed-text vst3 (default: all)
#
# Uses the address configuration in build-asan, the one scripts/test.sh makes (configured here, as
# test.sh configures it, when it is missing; UNDULOR_FUZZ_BUILD names another, configured folder); the
# targets are brought up to date first. New inputs found go to the scratch corpus,
# never into tests/. Inputs that crash, hang (over 5 s), leak or run out of memory (2 GB) are saved in
# the run's crash folder, printed at the end, and make the script exit non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds="${1:-60}"
shift || true
targets=("$@")
if (( ${#targets[@]} == 0 )); then
    targets=(state parameter-text typed-text vst3)
fi

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
    echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2
    exit 2
fi

build="${UNDULOR_FUZZ_BUILD:-$root/build-asan}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    if [[ -n "${UNDULOR_FUZZ_BUILD:-}" ]]; then
        echo "No configured build in $build (UNDULOR_FUZZ_BUILD)." >&2
        exit 2
    fi
    # The address configuration exactly as scripts/test.sh makes it, so that test.sh reuses it.
    scripts/deps.sh --tests
    echo "== Configuring the address configuration in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DUNDULOR_SANITIZER=address \
        -DUNDULOR_BUILD_TOOLS=OFF >/dev/null
fi

build_targets=()
for target in "${targets[@]}"; do
    if [[ ! -d "$root/tests/fuzz/corpus/$target" ]]; then
        echo "Unknown fuzz target '$target' (no tests/fuzz/corpus/$target)" >&2
        exit 2
    fi
    build_targets+=("undulor_fuzz_$target")
done

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake --build "$build" --target "${build_targets[@]}"

run="$build/fuzz-runs/$(date -u +%Y%m%d-%H%M%S)"
crashes="$run/crashes"
mkdir -p "$crashes"
failed=()

for target in "${targets[@]}"; do
    corpus="$run/corpus/$target"
    mkdir -p "$corpus"
    cp "$root/tests/fuzz/corpus/$target"/* "$corpus/"
    log="$run/$target.log"
    echo "== Fuzzing $target for ${seconds} s (log: $log)"

    # Inputs up to 64 KB: a real state is about 1 KB, and growing inputs towards the half-megabyte
    # nesting reproducers (replayed whole by ctest) would spend the time on a few huge inputs.
    status=0
    "$build/tests/fuzz/undulor_fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=5 -max_len=65536 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/$target-" >"$log" 2>&1 || status=$?

    grep -aE '^#[0-9]+[[:space:]]+DONE' "$log" || true
    grep -aE '^stat::number_of_executed_units' "$log" || true

    # libFuzzer also saves its slowest input (slow-unit-...) when one took over 10 s; on a busy machine
    # that is the machine, so it is only mentioned. Crashes, timeouts, leaks and running out of memory
    # fail the run.
    if compgen -G "$crashes/$target-slow-unit-*" >/dev/null; then
        echo "   (a slow input, not a failure: $(compgen -G "$crashes/$target-slow-unit-*"))"
    fi

    found=0
    for kind in crash timeout leak oom; do
        if compgen -G "$crashes/$target-$kind-*" >/dev/null; then
            found=1
        fi
    done

    if (( status != 0 || found )); then
        echo "!! $target failed (exit status $status):"
        grep -aE 'ERROR: |Fuzz check failed|JUCE Assertion|runtime error' "$log" | head -n 20 || true
        failed+=("$target")
    fi
done

if (( ${#failed[@]} > 0 )); then
    echo "Fuzzing found faults in: ${failed[*]}"
    echo "Crash inputs: $crashes"
    exit 1
fi

echo "Fuzzing found nothing (no crash inputs in $crashes)"
