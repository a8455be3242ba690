#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# The prefix is WINEPREFIX (the Windows build sets it to its build folder's wine/); it is made on
# first use. Wine's own messages are off. Without a display (DISPLAY unset) the program runs on a
# virtual screen of its own (xvfb-run): JUCE's message loop needs a window station even in a
# command-line program.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to use}"
WINEPREFIX="$(realpath -m "$WINEPREFIX")" # Wine takes absolute paths only
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No installer dialogs for Wine's Mono and Gecko, which nothing here needs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

wine_program="$(command -v wine64 || command -v wine)"

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    # One process makes the prefix; others started meanwhile wait for it.
    (
        flock 9
        if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
            wineboot --init >/dev/null 2>&1 || true
            wineserver --wait || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$wine_program" "$@"
fi
exec "$wine_program" "$@"
