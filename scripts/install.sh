#!/usr/bin/env bash
# The README's first command. Installs the Debian packages the build needs, builds the Release VST3
# and the command-line tools, installs the bundle and the factory presets, then renders the demo
# through the INSTALLED bundle once per mode into ./demo, with a picture of the editor beside them.
# Safe to run again.
#
#   scripts/install.sh            installs into ~/.vst3 (presets: ~/.vst3/presets/<vendor>/Undulor)
#   scripts/install.sh FOLDER     installs into FOLDER (created if missing), presets in FOLDER/presets/...
set -euo pipefail

destination="${1:-$HOME/.vst3}"
mkdir -p "$destination"
destination="$(cd "$destination" && pwd)"

cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/deps.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-release"

echo "== Building the Release VST3 and the tools in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_TESTS=OFF \
    -DUNDULOR_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target Undulor_VST3 undulor-host undulor-snapshot undulor_presets

# Replaced as a whole, so that nothing of an older build stays inside the bundle.
bundle="$build/Undulor_artefacts/Release/VST3/Undulor.vst3"
installed="$destination/Undulor.vst3"
rm -rf "$installed.partial"
cp -R "$bundle" "$installed.partial"
rm -rf "$installed"
mv "$installed.partial" "$installed"

# The factory presets where VST3 hosts look for a user's presets: <folder>/presets/<vendor>/<plug-in>.
# Files of the same name are replaced; presets of the user's own stay.
presets="$destination/presets/Velmor Hesk/Undulor"
mkdir -p "$presets"
cp "$build"/presets/*.vstpreset "$presets/"
preset_count="$(ls "$build"/presets/*.vstpreset | wc -l)"

host="$build/tools/undulor-host"
demo="$root/demo"
mkdir -p "$demo"

echo "== Rendering the demo through $installed"
"$host" demo --output "$demo/undulor-dry.wav" >/dev/null
for mode in Volume Phase Pitch Pan; do
    "$host" render --plugin "$installed" --quiet --output "$demo/undulor-${mode,,}.wav" "target=$mode"
done
"$host" snapshot --output "$demo/undulor-editor.png" --mode Pitch >/dev/null

latency="$("$host" info --plugin "$installed" target=Pitch | sed -n 's/^  latency *\([0-9]*\) samples.*/\1/p')"

cat <<EOF

Undulor is installed:
  $installed
  $preset_count factory presets in $presets

The demo, rendered through the installed bundle at 120 BPM with each mode's default settings:
  $demo/undulor-dry.wav       the demo signal as it goes in (8 s, stereo, 48 kHz)
  $demo/undulor-volume.wav    Volume: tremolo in eighth notes, in time with the tempo
  $demo/undulor-phase.wav     Phase: a slow delay moving between the channels
  $demo/undulor-pitch.wav     Pitch: vibrato of randomly varying depth, $latency samples late
  $demo/undulor-pan.wav       Pan: the sound wanders between left and right
  $demo/undulor-editor.png    the editor in Pitch mode after two seconds of the demo

The command-line host that made them: $host
  (try: $host info --plugin "$installed"
    or: $host presets
    or: $host render --preset "Seasick" --output seasick.wav)
EOF
