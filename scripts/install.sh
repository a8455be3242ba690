#!/usr/bin/env bash
# The README's first command. Installs the Debian packages the build needs, builds the Release
# plug-in in every format (VST3, LV2, the standalone application) and the command-line tools,
# installs them with the factory presets, then renders the demo through the INSTALLED VST3 bundle
# once per mode into ./demo, with a picture of the editor beside them. Safe to run again.
#
#   scripts/install.sh            ~/.vst3/Undulor.vst3 (factory presets in
#                                 ~/.vst3/presets/<vendor>/Undulor), ~/.lv2/Undulor.lv2,
#                                 ~/.local/bin/undulor, its menu entry in ~/.local/share/applications
#                                 and its icon in ~/.local/share/icons
#   scripts/install.sh FOLDER     everything in FOLDER (created if missing): FOLDER/Undulor.vst3,
#                                 FOLDER/presets/..., FOLDER/Undulor.lv2, FOLDER/bin/undulor,
#                                 FOLDER/share/...
#
# Each place can be set on its own too: UNDULOR_VST3_DIR, UNDULOR_LV2_DIR, UNDULOR_BIN_DIR,
# UNDULOR_APPLICATIONS_DIR, UNDULOR_ICONS_DIR (the hicolor theme's folder).
set -euo pipefail

absolute() {
    mkdir -p "$1"
    (cd "$1" && pwd)
}

if [[ $# -ge 1 ]]; then
    base="$(absolute "$1")"
    vst3_dir="${UNDULOR_VST3_DIR:-$base}"
    lv2_dir="${UNDULOR_LV2_DIR:-$base}"
    bin_dir="${UNDULOR_BIN_DIR:-$base/bin}"
    applications_dir="${UNDULOR_APPLICATIONS_DIR:-$base/share/applications}"
    icons_dir="${UNDULOR_ICONS_DIR:-$base/share/icons/hicolor}"
else
    vst3_dir="${UNDULOR_VST3_DIR:-$HOME/.vst3}"
    lv2_dir="${UNDULOR_LV2_DIR:-$HOME/.lv2}"
    bin_dir="${UNDULOR_BIN_DIR:-$HOME/.local/bin}"
    applications_dir="${UNDULOR_APPLICATIONS_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/applications}"
    icons_dir="${UNDULOR_ICONS_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor}"
fi
vst3_dir="$(absolute "$vst3_dir")"
lv2_dir="$(absolute "$lv2_dir")"
bin_dir="$(absolute "$bin_dir")"
applications_dir="$(absolute "$applications_dir")"
icon_dir="$(absolute "$icons_dir/scalable/apps")"
icons_dir="$(absolute "$icons_dir")"

cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/deps.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-release"

echo "== Building the Release VST3, LV2 and standalone application and the tools in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_TESTS=OFF \
    -DUNDULOR_BUILD_TOOLS=ON -DUNDULOR_EXTRA_FORMATS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target Undulor_VST3 Undulor_LV2 Undulor_Standalone undulor-host \
    undulor-snapshot undulor_presets

artefacts="$build/Undulor_artefacts/Release"

# A bundle is replaced as a whole, so that nothing of an older build stays inside it.
install_bundle() {
    local bundle="$1" installed="$2"
    rm -rf "$installed.partial"
    cp -R "$bundle" "$installed.partial"
    rm -rf "$installed"
    mv "$installed.partial" "$installed"
}

installed="$vst3_dir/Undulor.vst3"
installed_lv2="$lv2_dir/Undulor.lv2"
application="$bin_dir/undulor"
desktop_entry="$applications_dir/undulor.desktop"
icon="$icon_dir/undulor.svg"

install_bundle "$artefacts/VST3/Undulor.vst3" "$installed"
install_bundle "$artefacts/LV2/Undulor.lv2" "$installed_lv2"
install -m 755 "$artefacts/Standalone/undulor" "$application.partial"
mv "$application.partial" "$application"
python3 tools/make_icon.py resources/logo.svg "$icon"

# The menu entry starts the installed program by its full path: a desktop session's PATH may lack
# ~/.local/bin.
cat >"$desktop_entry.partial" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Undulor
GenericName=Modulation effect
Comment=Tremolo, moving phase, vibrato or auto-pan on live audio, through ALSA or JACK
Exec=$application
Icon=$icon
Terminal=false
Categories=AudioVideo;Audio;
Keywords=tremolo;vibrato;pan;phaser;LFO;effect;
DESKTOP
mv "$desktop_entry.partial" "$desktop_entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop_entry"
fi
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$applications_dir" >/dev/null 2>&1 || true
fi
if command -v gtk-update-icon-cache >/dev/null && [[ -f "$icons_dir/index.theme" ]]; then
    gtk-update-icon-cache -q "$icons_dir" >/dev/null 2>&1 || true
fi

# The factory presets where VST3 hosts look for a user's presets: <folder>/presets/<vendor>/<plug-in>.
# Files of the same name are replaced; presets of the user's own stay.
presets="$vst3_dir/presets/Velmor Hesk/Undulor"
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

on_path=""
case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) on_path="
  ($bin_dir is not on your PATH: add it, or start $application by its full path)" ;;
esac

cat <<REPORT

Undulor is installed:
  $installed        the VST3 plug-in
  $preset_count factory presets in $presets
  $installed_lv2         the LV2 plug-in
  $application      the standalone application (also in the desktop's menu)$on_path
  $desktop_entry
  $icon

The demo, rendered through the installed bundle at 120 BPM with each mode's default settings:
  $demo/undulor-dry.wav       the demo signal as it goes in (8 s, stereo, 48 kHz)
  $demo/undulor-volume.wav    Volume: tremolo in eighth notes, in time with the tempo
  $demo/undulor-phase.wav     Phase: a slow delay moving between the channels
  $demo/undulor-pitch.wav     Pitch: vibrato of randomly varying depth, $latency samples late
  $demo/undulor-pan.wav       Pan: the sound wanders between left and right
  $demo/undulor-editor.png    the editor in Pitch mode after two seconds of the demo

The command-line host that made them: $host
  (try: $host info --plugin "$installed", or --plugin "$installed_lv2"
    or: $host presets
    or: $host render --preset "Seasick" --output seasick.wav)
REPORT
