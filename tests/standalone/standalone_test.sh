#!/usr/bin/env bash
# The standalone application on a virtual screen with no audio device: it opens its window, says
# that there is no audio device, and on SIGTERM quits with status 0, having saved its settings.
# Leaves a picture of the screen (the window and the notice, trimmed) in PICTURE.
#
#   standalone_test.sh APPLICATION PICTURE.png
set -euo pipefail

application="$1"
picture="$2"

scratch="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- application output:"
    cat "$scratch/output" 2>/dev/null || true
    exit 1
}

# A display number nobody uses.
display=""
for candidate in $(seq 91 160); do
    if [[ ! -e "/tmp/.X11-unix/X$candidate" && ! -e "/tmp/.X$candidate-lock" ]]; then
        display="$candidate"
        break
    fi
done
[[ -n "$display" ]] || fail "no free display number"

Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -e "/tmp/.X11-unix/X$display" ]] && break
    sleep 0.1
done
[[ -e "/tmp/.X11-unix/X$display" ]] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"

# No audio device: ALSA reads an empty configuration (no "default" device, no cards), JACK starts
# no server of its own. The settings go to a fresh home folder.
mkdir -p "$scratch/home"
: >"$scratch/asound.conf"
DISPLAY=":$display" HOME="$scratch/home" ALSA_CONFIG_PATH="$scratch/asound.conf" JACK_NO_START_SERVER=1 \
    "$application" >"$scratch/output" 2>&1 &
app_pid=$!

shown=""
for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended on its own"
    if DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | grep -q '"Undulor"' &&
        DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | grep -q '"No audio device"' &&
        grep -q "no audio device" "$scratch/output"; then
        shown=yes
        break
    fi
    sleep 0.1
done
[[ -n "$shown" ]] || fail "no window \"Undulor\" with the notice \"No audio device\" within 30 s"

# A moment for the editor's first frames, then the picture.
sleep 1.5
if command -v import >/dev/null; then
    mkdir -p "$(dirname "$picture")"
    DISPLAY=":$display" import -window root "$scratch/screen.png"
    convert "$scratch/screen.png" -trim +repage "$picture"
    echo "picture: $picture"
fi

kill -TERM "$app_pid"
status=""
for _ in $(seq 150); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid" && status=0 || status=$?
        break
    fi
    sleep 0.1
done
app_pid_done="$app_pid"
app_pid=""
[[ -n "$status" ]] || { app_pid="$app_pid_done"; fail "still running 15 s after SIGTERM"; }
[[ "$status" == 0 ]] || fail "exit status $status after SIGTERM"
grep -q "Leaked objects" "$scratch/output" && fail "leaked objects reported"
[[ -s "$scratch/home/.config/Undulor.settings" ]] || fail "no settings saved in ~/.config/Undulor.settings"
grep -q "filterState" "$scratch/home/.config/Undulor.settings" || fail "the plug-in's state was not saved"

echo "--- application output:"
cat "$scratch/output"
echo "PASS: window shown without an audio device, quit cleanly on SIGTERM"
