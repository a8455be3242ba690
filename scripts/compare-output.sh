#!/usr/bin/env bash
# Renders one set of settings through two VST3 bundles and compares their output sample for sample:
# every factory preset, and each mode at other sample rates, block lengths, channel counts and
# transports. For a change that must not change the sound, such as a refactoring: build the bundle of
# the commit before it (a worktree of that commit, scripts/bench.sh or scripts/install.sh there) and
# compare it with the current build.
#
#   scripts/compare-output.sh REFERENCE.vst3 CANDIDATE.vst3 [HOST_TOOL]
#
# HOST_TOOL defaults to build-release/tools/undulor-host; the presets come from the build folder
# beside it. Exits 1 when any rendering differs, printing the largest difference of each.
set -euo pipefail
cd "$(dirname "$0")/.."

reference="${1:?reference bundle}"
candidate="${2:?candidate bundle}"
host="${3:-build-release/tools/undulor-host}"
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
    local bundle="$1" output="$2" args="$3"
    local -a argv
    # A preset path holds spaces: split on the option names, not on every space.
    eval "argv=($(sed -E 's/--preset (.*\.vstpreset)/--preset "\1"/' <<<"$args"))"
    "$host" render --plugin "$bundle" --quiet --seconds 6 --bits 32 --output "$output" "${argv[@]}"
}

differing=0
index=0
for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    args="${entry#*|}"
    index=$((index + 1))
    render "$reference" "$work/reference-$index.wav" "$args"
    render "$candidate" "$work/candidate-$index.wav" "$args"

    if cmp -s "$work/reference-$index.wav" "$work/candidate-$index.wav"; then
        echo "identical  $name"
    else
        differing=$((differing + 1))
        largest="$(python3 - "$work/reference-$index.wav" "$work/candidate-$index.wav" <<'PY'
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
    print(f"lengths differ: {len(a)} and {len(b)} samples")
else:
    print(f"largest difference {max((abs(x - y) for x, y in zip(a, b)), default=0.0):.3g}")
PY
)"
        echo "DIFFERENT  $name: $largest"
    fi
done

echo "${#cases[@]} renderings compared, $differing differ"
[[ $differing == 0 ]]
