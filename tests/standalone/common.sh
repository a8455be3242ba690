# Shared by the standalone application's tests: a scratch folder, a virtual screen, failure reports.
# Source it, then call start_xvfb; the EXIT trap ends what was started and removes the scratch folder.

scratch="$(mktemp -d)"
xvfb_pid=""
app_pid=""
background_pids=()
display=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    for pid in "${background_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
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

# A virtual screen on a display number nobody uses; sets display.
start_xvfb() {
    local candidate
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
        [[ -e "/tmp/.X11-unix/X$display" ]] && return 0
        sleep 0.1
    done
    fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
}

# Waits up to 30 s until the window titled $1 shows on the virtual screen and the output holds $2.
wait_for_window_and_output() {
    for _ in $(seq 300); do
        kill -0 "$app_pid" 2>/dev/null || fail "the application ended on its own"
        if grep -q "\"$1\"" <<<"$(DISPLAY=":$display" xwininfo -root -tree 2>/dev/null)" &&
            grep -q "$2" "$scratch/output"; then
            return 0
        fi
        sleep 0.1
    done
    fail "no window \"$1\" with \"$2\" in the output within 30 s"
}

# Sends SIGTERM and requires a clean exit (status 0) within 15 s, with no leak reported.
terminate_cleanly() {
    kill -TERM "$app_pid"
    local status=""
    for _ in $(seq 150); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid" && status=0 || status=$?
            break
        fi
        sleep 0.1
    done
    [[ -n "$status" ]] || fail "still running 15 s after SIGTERM"
    app_pid=""
    [[ "$status" == 0 ]] || fail "exit status $status after SIGTERM"
    if grep -q "Leaked objects" "$scratch/output"; then
        fail "leaked objects reported"
    fi
}
