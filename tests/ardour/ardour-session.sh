#!/usr/bin/env bash
# Undulor in a real DAW: Debian's Ardour, headless (ardour7-lua, package ardour), on its
# "None (Dummy)" backend, with a home folder of its own. The build's VST3 bundle (found through
# ~/.vst3, its factory presets through ~/.vst3/presets/<vendor>/<plug-in>, as scripts/install.sh puts
# them) and, when given, the LV2 bundle (through LV2_PATH) are inserted by name into a new session,
# their parameters set, every preset Ardour lists loaded and compared with the values it holds, the
# latency read in Pitch, audio processed, the session saved and reopened in a fresh Ardour process
# (tests/ardour/session.lua). Every Ardour run is bounded in time: a host that hangs fails the test.
#
#   ardour-session.sh VST3_BUNDLE PRESET_FOLDER UNDULOR_HOST [LV2_BUNDLE]
set -euo pipefail

if [[ $# -lt 3 ]]; then
    echo "usage: $0 VST3_BUNDLE PRESET_FOLDER UNDULOR_HOST [LV2_BUNDLE]" >&2
    exit 2
fi

here="$(cd "$(dirname "$0")" && pwd)"
vst3_bundle="$(cd "$1" && pwd)"
preset_folder="$(cd "$2" && pwd)"
undulor_host="$3"
lv2_bundle="${4:+$(cd "$4" && pwd)}"
run_seconds="${UNDULOR_ARDOUR_TIMEOUT:-120}"

if ! command -v ardour7-lua >/dev/null; then
    echo "ardour7-lua is missing: scripts/deps.sh --tests installs it (Debian package ardour)" >&2
    exit 1
fi
ardour_libs=/usr/lib/ardour7
vst3_scanner="$ardour_libs/ardour-vst3-scanner"

work="$(mktemp -d "${TMPDIR:-/tmp}/undulor-ardour.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Ardour's configuration, caches and plug-in folders, all private to this run.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$HOME/.vst3/presets/Velmor Hesk" "$HOME/.lv2"
# Ardour hides its dummy backend unless told otherwise.
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
CONFIG
ln -s "$vst3_bundle" "$HOME/.vst3/Undulor.vst3"
ln -s "$preset_folder" "$HOME/.vst3/presets/Velmor Hesk/Undulor"
export LV2_PATH="$HOME/.lv2"
export VST3_PATH="$HOME/.vst3"

# Ardour lists only the VST3 plug-ins its scanner has indexed (a GUI session scans when asked to); the
# scanner Ardour runs is run here, on the linked bundle.
if ! LD_LIBRARY_PATH="$ardour_libs" timeout "$run_seconds" "$vst3_scanner" -q -f "$HOME/.vst3/Undulor.vst3"; then
    echo "Ardour's VST3 scanner failed on $vst3_bundle" >&2
    exit 1
fi

# The factory presets and the normalised values each holds, read through the built bundle by the
# project's own host.
ls "$preset_folder"/*.vstpreset | sed 's|.*/||; s|\.vstpreset$||' | sort >"$work/VST3-preset-names.txt"
mkdir -p "$work/VST3-expected"
while IFS= read -r name; do
    "$undulor_host" presets show "$name" --plugin "$vst3_bundle" --presets "$preset_folder" --normalised \
        2> >(grep -v '^JUCE v' >&2) | awk '$1 < 26' >"$work/VST3-expected/$name.txt"
done <"$work/VST3-preset-names.txt"
echo "$(wc -l <"$work/VST3-preset-names.txt") factory presets in $preset_folder"

lv2_uri=""
: >"$work/LV2-preset-names.txt"
if [[ -n "$lv2_bundle" ]]; then
    ln -s "$lv2_bundle" "$HOME/.lv2/$(basename "$lv2_bundle")"
    # The presets the bundle's manifest lists, by label, and those in Pitch (Target 2/3 in the VST3
    # preset of the same name).
    sed -n 's/^[[:space:]]*rdfs:label "\(.*\)" *[;.]$/\1/p' "$lv2_bundle/manifest.ttl" | sort >"$work/LV2-preset-names.txt"
    grep -lx '25 0.666667' "$work"/VST3-expected/*.txt | sed 's|.*/||; s|\.txt$||' >"$work/LV2-pitch-presets.txt" || true
    # The plug-in's URI, as its manifest gives it.
    lv2_uri="$(awk '/^<[^>]*>$/ { subject = $0 } /^[[:space:]]*a lv2:Plugin/ && subject != "" {
                        gsub(/[<>]/, "", subject); print subject; exit }' "$lv2_bundle/manifest.ttl")"
    if [[ -z "$lv2_uri" ]]; then
        echo "no plug-in URI in $lv2_bundle/manifest.ttl" >&2
        exit 1
    fi
fi

status=0
for step in create reopen; do
    echo "== Ardour: $step"
    set +e
    UNDULOR_STEP="$step" UNDULOR_WORK="$work" UNDULOR_LV2_URI="$lv2_uri" \
        timeout --kill-after=10 "$run_seconds" ardour7-lua "$here/session.lua" 2>&1 |
        grep -v -e '^Butler drops pool trash$' -e 'Reasonable Synth' -e 'No synth for midi-audition' -e '^JUCE v'
    result=${PIPESTATUS[0]}
    set -e
    if [[ $result -eq 124 || $result -eq 137 ]]; then
        echo "FAIL Ardour did not finish the $step step within $run_seconds s (it hangs)"
        status=1
        break
    elif [[ $result -ne 0 ]]; then
        echo "FAIL Ardour's $step step exited with status $result"
        status=1
        break
    fi
done

exit $status
