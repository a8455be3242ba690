#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the host tests (the built bundle loaded through JUCE's
# VST3 hosting, the tools) and the editor and scope pictures, registered in the build's ctest, on one
# virtual screen; then, given the installer and the zip file, the installer's check.
#
#   tests/windows/run-wine-tests.sh BUILD [INSTALLER.exe PACKAGE.zip]
#
# The pictures are left in BUILD/snapshots. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:?build folder of the Windows build}")"
installer="${2:-}"
zipfile="${3:-}"

export WINEPREFIX="$build/wine" WINEDEBUG=-all

xvfb_pid=""
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [[ -z "${DISPLAY:-}" ]]; then
    for number in $(seq 90 140); do
        [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]] || break
    done
    Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$number"
    sleep 1
fi

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1

if [[ -n "$installer" ]]; then
    product="$(sed -n 's/^UNDULOR_PRODUCT_NAME:STRING=//p' "$build/CMakeCache.txt")"
    vendor="$(sed -n 's/^UNDULOR_VENDOR:STRING=//p' "$build/CMakeCache.txt")"
    "$root/tests/windows/check-installer.sh" "$installer" "${zipfile:?the zip file beside the installer}" "$product" "$vendor" ||
        status=1
fi
exit "$status"
