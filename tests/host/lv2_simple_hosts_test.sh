#!/usr/bin/env bash
# The built LV2 bundle in the simple lilv hosts Debian ships, each given the bundle alone as its
# search path: lv2info lists the factory presets and reads the plug-in's description; lv2file, which
# offers neither the host options nor a bounded block length, renders a preset through it in blocks
# longer than the plug-in's default maximum, and its output equals, from the first sample, the VST3's
# render of the same preset's .vstpreset; lv2bench runs it.
#
#   lv2_simple_hosts_test.sh LV2_BUNDLE VST3_BUNDLE UNDULOR_HOST PRESETS_FOLDER FACTORY.txt
set -euo pipefail

lv2_bundle="$1"
vst3_bundle="$2"
host="$3"
presets="$4"
factory="$5"
uri="https://velmorhesk.com/undulor"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for program in lv2info lv2file lv2bench; do
    command -v "$program" >/dev/null || fail "$program is missing (scripts/deps.sh --tests installs it)"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
cp -R "$lv2_bundle" "$work/lv2/"
export LV2_PATH="$work/lv2"

echo "== lv2info"
lv2info "$uri" >"$work/info" 2>&1 || { cat "$work/info"; fail "lv2info cannot read the bundle"; }
# The preset names: the lines after "Presets:" up to the first blank line.
awk '/^[[:space:]]*Presets:/ { listing = 1; next } listing && /^[[:space:]]*$/ { exit }
     listing { sub(/^[[:space:]]+/, ""); print }' "$work/info" | sort >"$work/listed"
sed -n 's/^\[\(.*\)\]$/\1/p' "$factory" | sort >"$work/factory"
echo "lv2info lists $(wc -l <"$work/listed") presets"
diff "$work/factory" "$work/listed" || fail "lv2info's presets (>) differ from the factory presets (<)"
# The required features: the value of "Required Features:" and the lines that continue it.
awk '/^[[:space:]]*Required Features:/ { listing = 1; sub(/.*Required Features:/, ""); print; next }
     listing && /^[[:space:]]*[A-Z][A-Za-z ]*:/ { exit }
     listing { print }' "$work/info" | tr -d '[:blank:]' | grep . >"$work/required" || true
echo "required features: $(tr '\n' ' ' <"$work/required")"
[[ "$(cat "$work/required")" == "http://lv2plug.in/ns/ext/urid#map" ]] ||
    fail "the plug-in requires more of a host than the URID map"

echo "== lv2file"
"$host" demo --output "$work/input.wav" --seconds 1.5 --bits 32 >/dev/null
largest_difference() {
    python3 - "$1" "$2" <<'PY'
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
    sys.exit(f"{path}: no data chunk")

a, b = samples(sys.argv[1]), samples(sys.argv[2])
if len(a) != len(b):
    sys.exit(f"lengths differ: {len(a)} and {len(b)} samples")
print(f"{max(abs(x - y) for x, y in zip(a, b)):.6g}")
PY
}

# Free-running presets of each mode: the plug-in's sound does not depend on the host's transport
# there (lv2file has none). Blocks of 10,000 samples: longer than the 4096 the plug-in prepares for
# when the host names no maximum.
for preset in "Amp Tremolo" "Wide Drift" "Seasick" "Restless"; do
    lv2file --ignore-clipping -b 10000 -P "$preset" -i "$work/input.wav" -o "$work/lv2.wav" "$uri" \
        >"$work/lv2file.log" 2>&1 || { cat "$work/lv2file.log"; fail "lv2file cannot render \"$preset\""; }
    "$host" render --plugin "$vst3_bundle" --quiet --stopped --bits 32 --block-size 512 \
        --preset "$presets/$preset.vstpreset" --input "$work/input.wav" --output "$work/vst3.wav"

    difference="$(largest_difference "$work/lv2.wav" "$work/vst3.wav")" || fail "\"$preset\": $difference"
    effect="$(largest_difference "$work/lv2.wav" "$work/input.wav")" || fail "\"$preset\": $effect"
    echo "$preset: largest difference from the VST3's render $difference, from the input $effect"
    [[ "$difference" == "0" ]] || fail "\"$preset\" through lv2file differs from the VST3's render"
    python3 -c "import sys; sys.exit(0 if float('$effect') > 0.01 else 1)" ||
        fail "\"$preset\" through lv2file leaves the input as it was"
done

echo "== lv2bench"
lv2bench -n 48000 -b 1000 "$uri" >"$work/bench" 2>&1 || { cat "$work/bench"; fail "lv2bench failed"; }
cat "$work/bench"
grep -q "$uri" "$work/bench" || fail "lv2bench did not run the plug-in"
grep -qi "skip" "$work/bench" && fail "lv2bench skipped the plug-in"
echo "PASS"
