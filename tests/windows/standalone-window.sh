#!/usr/bin/env bash
# The Windows standalone application under Wine, on a virtual screen of its own: it opens its window
# "Undulor" with the editor drawn in it (GDI text and all), pictured in PICTURE (the screen, trimmed).
# A prefix of its own (PREFIX, made on first use) keeps it apart from the tests running beside it.
#
#   tests/windows/standalone-window.sh Undulor.exe PREFIX PICTURE.png
set -euo pipefail
application="$(realpath "${1:?the standalone application}")"
export WINEPREFIX="$(realpath -m "${2:?a Wine prefix for the check}")"
picture="${3:?where the picture goes}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

for number in $(seq 141 190); do
    [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]] || break
done
Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$number"
sleep 1

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
fi

wine "$application" >"$scratch/output" 2>&1 &
app_pid=$!

# The window, within a minute (Wine starts slowly on a busy machine).
for _ in $(seq 1 120); do
    grep -q '"Undulor"' <<<"$(xwininfo -root -tree 2>/dev/null)" && break
    kill -0 "$app_pid" 2>/dev/null || { cat "$scratch/output"; fail "the application quit before showing its window"; }
    sleep 0.5
done
# The window list read whole first: grep -q stops reading at its match, and under pipefail the
# writer's broken pipe would fail the check.
grep -q '"Undulor"' <<<"$(xwininfo -root -tree)" || fail "no window \"Undulor\""

# Some seconds for the editor's first frames and the scope's traces, then the picture.
sleep 4
import -window root "$scratch/screen.png"
mkdir -p "$(dirname "$picture")"
convert "$scratch/screen.png" -trim +repage "$picture"
echo "picture: $picture"

# A drawn editor has its palette, its text and the scope's traces: thousands of colours, where an
# empty or unpainted window has a handful.
colours="$(convert "$picture" -format %k info:)"
size="$(convert "$picture" -format '%wx%h' info:)"
echo "window picture $size, $colours colours"
((colours > 500)) || fail "the picture has only $colours colours: the editor was not drawn"
kill -0 "$app_pid" 2>/dev/null || fail "the application died"
echo "--- application output:"
cat "$scratch/output"
