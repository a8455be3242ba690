#!/usr/bin/env bash
# The standalone application's command line, each case a row: the arguments, the display it is
# given, the exit status it must end with, and text its output must hold. Without a usable display it
# says so in one line and exits with status 1 (never a crash, never a window).
#
#   command_line_test.sh APPLICATION VERSION
set -euo pipefail

application="$1"
version="$2"
source "$(dirname "$0")/common.sh"

# A display that no X server serves: the first free number from 161 on.
absent=""
for candidate in $(seq 161 220); do
    if [[ ! -e "/tmp/.X11-unix/X$candidate" && ! -e "/tmp/.X$candidate-lock" ]]; then
        absent=":$candidate"
        break
    fi
done
[[ -n "$absent" ]] || fail "no unused display number"

#     arguments    DISPLAY          status  output holds                            lines
cases=(
    "--help|$absent|0|Usage: undulor|"
    "-h|$absent|0|--version  print the version and exit|"
    "--version|$absent|0|Undulor $version|1"
    "--frobnicate|$absent|2|undulor: unknown option --frobnicate|"
    "|$absent|1|undulor: cannot open the display \"$absent\"; Undulor needs a graphical desktop session|1"
    "|nonsense-host:7.3|1|cannot open the display \"nonsense-host:7.3\"|1"
)
# With DISPLAY unset JUCE would take ":0": only where no X server serves it.
if [[ ! -e /tmp/.X11-unix/X0 ]]; then
    cases+=("|<unset>|1|cannot open the display \":0.0\" (DISPLAY is not set)|1")
fi

# The program's own lines: a Debug build of JUCE also prints its version when it loads.
own_lines() {
    grep -cv '^JUCE v[0-9]' "$scratch/output" || true
}

failures=0
for row in "${cases[@]}"; do
    IFS='|' read -r arguments display_value expected_status expected_text expected_lines <<<"$row"
    if [[ "$display_value" == "<unset>" ]]; then
        environment=(env -u DISPLAY)
    else
        environment=(env DISPLAY="$display_value")
    fi
    environment+=(HOME="$scratch" JACK_NO_START_SERVER=1)

    status=0
    # shellcheck disable=SC2086 # the arguments are split as the row gives them
    timeout 20 "${environment[@]}" "$application" $arguments >"$scratch/output" 2>&1 || status=$?
    problem=""
    if [[ "$status" != "$expected_status" ]]; then
        problem="exit status $status, expected $expected_status"
    elif ! grep -qF -- "$expected_text" "$scratch/output"; then
        problem="the output lacks: $expected_text"
    elif [[ -n "$expected_lines" && "$(own_lines)" != "$expected_lines" ]]; then
        problem="$(own_lines) lines of output, expected $expected_lines"
    fi

    if [[ -n "$problem" ]]; then
        echo "FAIL: undulor $arguments (DISPLAY=$display_value): $problem"
        sed 's/^/    /' "$scratch/output"
        failures=$((failures + 1))
    else
        echo "ok: undulor $arguments (DISPLAY=$display_value): status $status"
    fi
done

[[ "$failures" == 0 ]] || exit 1
echo "PASS: the command line and a missing display"
