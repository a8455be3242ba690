#!/usr/bin/env bash
# Renders one set of settings through two VST3 bundles and compares their output sample for sample:
# every factory preset, and each mode at other sample rates, block lengths, channel counts and
# transports. For a change that must not change the sound, such as a refactoring: build the bundle of
# the commit before it (a worktree of that commit, scripts/bench.sh or scripts/install.sh there) and
# compare it with the current build.
#
#   scripts/compare-output.sh [--tolerance T] REFERENCE.vst3 CANDIDATE.vst3 [HOST_TOOL [CANDIDATE_HOST_TOOL]]
#
# HOST_TOOL defaults to build-release/tools/undulor-host; the presets come from the build folder
# beside it. CANDIDATE_HOST_TOOL, when given, renders the candidate bundle instead: a Windows bundle
# with the Windows build's undulor-host.exe, which runs under Wine (scripts/wine-run.sh, in the
# prefix WINEPREFIX names, by default the Windows build folder's). Exits 1 when any rendering
# differs by more than T (default 0: any difference), printing the largest difference of each.
set -euo pipefail
cd "$(dirname "$0")/.."

tolerance=0
if [[ "${1:-}" == "--tolerance" ]]; then
    tolerance="${2:?tolerance}"
    shift 2
fi
reference="${1:?reference bundle}"
candidate="${2:?candidate bundle}"
host="${3:-build-release/tools/undulor-host}"
candidate_host="${4:-$host}"
presets="$(dirname "$host")/../presets"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name|arguments (tab-free; each case renders the built-in demo signal, 32-bit float)
cases=()
while IFS= read -r preset; do
    name="$(basename "$preset" .vstpreset)"
    cases+=("preset ${name}|--preset $preset")
done < <(find "$presets/" -name '*.vstpreset' | sort)

for mode in Volume Phase Pitch Pan; do
    cases+=("${mode} 44.1 kHz blocks of 480, stopped|--sample-rate 44100 --block-size 480 --stopped target=$mode")
    cases+=("${mode} mono 96 kHz blocks of 64, 97 BPM from beat 3.5|--mono --sample-rate 96000 --block-size 64 --bpm 97 --start-beat 3.5 target=$mode")
    cases+=("${mode} synced Random at full depth, blocks of 1000|--block-size 1000 target=$mode ${mode,,}Sync=Sync ${mode,,}Waveform=Random ${mode,,}Depth=100 output=4")
done

render() {
    local tool="$1" bundle="$2" output="$3" args="$4"
    local -a argv
    # A preset path holds spaces: split on the option names, not on every space.
    eval "argv=($(sed -E 's/--preset (.*\.vstpreset)/--preset "\1"/' <<<"$args"))"
    if [[ "$tool" == *.exe ]]; then
        WINEPREFIX="${WINEPREFIX:-$(dirname "$tool")/../wine}" scripts/wine-run.sh "$tool" render --plugin "$bundle" \
            --quiet --seconds 6 --bits 32 --output "$output" "${argv[@]}"
    else
        "$tool" render --plugin "$bundle" --quiet --seconds 6 --bits 32 --output "$output" "${argv[@]}"
    fi
}

differing=0
within=0
index=0
for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    args="${entry#*|}"
    index=$((index + 1))
    render "$host" "$reference" "$work/reference-$index.wav" "$args"
    render "$candidate_host" "$candidate" "$work/candidate-$index.wav" "$args"

    if cmp -s "$work/reference-$index.wav" "$work/candidate-$index.wav"; then
        echo "identical  $name"
    else
        largest="$(python3 - "$work/reference-$index.wav" "$work/candidate-$index.wav" "$tolerance" <<'PY'
import array, sys

def samples(path):
    data = open(path, "rb").read()
    i = 12
    while i < len(data):
        chunk, size = data[i:i + 4], int.from_bytes(data[i + 4:i + 8], "little")
        if chunk == b"data":
            values = array.array("f")
            values.frombytes(data[i + 8:i + 8 + size])
            return values
        i += 8 + size + (size & 1)
    return array.array("f")

a, b = samples(sys.argv[1]), samples(sys.argv[2])
if len(a) != len(b):
    print(f"DIFFERENT lengths differ: {len(a)} and {len(b)} samples")
else:
    largest = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    unequal = sum(1 for x, y in zip(a, b) if x != y)
    verdict = "WITHIN" if largest <= float(sys.argv[3]) else "DIFFERENT"
    print(f"{verdict} largest difference {largest:.3g}, {unequal} of {len(a)} samples differ")
PY
)"
        if [[ "$largest" == WITHIN* ]]; then
            within=$((within + 1))
            echo "within     $name: ${largest#WITHIN }"
        else
            differing=$((differing + 1))
            echo "DIFFERENT  $name: ${largest#DIFFERENT }"
        fi
    fi
done

echo "${#cases[@]} renderings compared, $differing differ$( ((within == 0)) || echo ", $within within $tolerance")"
[[ $differing == 0 ]]
