#!/usr/bin/env bash
# The standalone application with JACK remembered and a JACK server running (jackd's dummy driver,
# under a server name of this test's own): whether the remembered device is gone or none is named (as
# saved after a launch without a JACK server where the user chose JACK, then shown as "<< none >>"),
# it plays through JACK's default device and says so, where it used to say "No audio device".
#
#   device_fallback_test.sh APPLICATION
set -euo pipefail

application="$1"
source "$(dirname "$0")/common.sh"

export JACK_DEFAULT_SERVER="undulor-test-$$"
export JACK_NO_START_SERVER=1
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 -C 2 -P 2 >"$scratch/jackd.log" 2>&1 &
background_pids+=($!)
for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -q "^system:playback_1$" || fail "jackd did not start: $(cat "$scratch/jackd.log")"

start_xvfb

# Each row: the device the settings name, the text the notice must hold, the device the settings
# name after the run (a device that is gone stays remembered, to be used again once it is back;
# nothing named is replaced by what was opened).
cases=(
    '||audioOutputDeviceName="system"'
    'gone-device|The remembered audio device "gone-device" could not be opened|audioOutputDeviceName="gone-device"'
)

: >"$scratch/asound.conf"
for row in "${cases[@]}"; do
    IFS='|' read -r remembered notice afterwards <<<"$row"
    echo "== remembered JACK device: \"$remembered\""
    rm -rf "$scratch/home"
    mkdir -p "$scratch/home/.config"
    settings="$scratch/home/.config/Undulor.settings"
    cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="$remembered" audioInputDeviceName="$remembered"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="1"/>
</PROPERTIES>
XML

    DISPLAY=":$display" HOME="$scratch/home" ALSA_CONFIG_PATH="$scratch/asound.conf" \
        "$application" >"$scratch/output" 2>&1 &
    app_pid=$!

    wait_for_window_and_output "Audio device" 'plays through JACK "system"'
    grep -qF "$notice" "$scratch/output" || fail "the notice lacks: $notice"
    if grep -q "no audio device" "$scratch/output"; then
        fail "said there was no audio device"
    fi
    jack_lsp 2>/dev/null | grep -q "^Undulor:" || fail "the application is not a JACK client: $(jack_lsp 2>&1)"

    terminate_cleanly
    grep -qF "$afterwards" "$settings" || fail "the settings lack $afterwards: $(cat "$settings")"
    cat "$scratch/output"
done

echo "PASS: a remembered JACK setup whose device is missing or not named plays through JACK's default device and says so"
