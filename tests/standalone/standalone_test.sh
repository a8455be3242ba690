#!/usr/bin/env bash
# The standalone application on a virtual screen with no audio device: it opens its window, says
# that there is no audio device, and on SIGTERM quits with status 0, having saved its settings.
# Leaves a picture of the screen (the window and the notice, trimmed) in PICTURE.
#
#   standalone_test.sh APPLICATION PICTURE.png
set -euo pipefail

application="$1"
picture="$2"
source "$(dirname "$0")/common.sh"

start_xvfb

# No audio device: ALSA reads an empty configuration (no "default" device, no cards), JACK starts
# no server of its own. The settings go to a fresh home folder.
mkdir -p "$scratch/home"
: >"$scratch/asound.conf"
DISPLAY=":$display" HOME="$scratch/home" ALSA_CONFIG_PATH="$scratch/asound.conf" JACK_NO_START_SERVER=1 \
    "$application" >"$scratch/output" 2>&1 &
app_pid=$!

wait_for_window_and_output "No audio device" "no audio device"
grep -q '"Undulor"' <<<"$(DISPLAY=":$display" xwininfo -root -tree)" || fail "no window \"Undulor\""

# A moment for the editor's first frames, then the picture.
sleep 1.5
if command -v import >/dev/null; then
    mkdir -p "$(dirname "$picture")"
    DISPLAY=":$display" import -window root "$scratch/screen.png"
    convert "$scratch/screen.png" -trim +repage "$picture"
    echo "picture: $picture"
fi

terminate_cleanly
[[ -s "$scratch/home/.config/Undulor.settings" ]] || fail "no settings saved in ~/.config/Undulor.settings"
grep -q "filterState" "$scratch/home/.config/Undulor.settings" || fail "the plug-in's state was not saved"

echo "--- application output:"
cat "$scratch/output"
echo "PASS: window shown without an audio device, quit cleanly on SIGTERM"
