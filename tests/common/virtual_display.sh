# Sourced by the real-window tests: a work folder, a virtual X display of the
# given size chosen by Xvfb itself (so tests running side by side never share
# one) exported as DISPLAY, and a cleanup that ends the program under test
# (APP_PID) and the display and removes the folder.
WORK="$(mktemp -d)"
export XDG_CONFIG_HOME="$WORK/config"  # what programs under test keep between runs stays here
XVFB_PID=""
APP_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

start_virtual_display() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || { echo "FAIL: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
    export DISPLAY=":$(head -n 1 "$WORK/display")"
    for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
}

# Starts the command after TITLE and READY with its standard output in
# $WORK/out and its errors in $WORK/err, and waits for a window named TITLE
# (and, when READY names a function, for that to succeed); sets APP_PID and
# WIN. On a loaded machine SDL has been seen to find no X display on a server
# that xdotool already reached; the program then ends at once. Such a start is
# tried again (three times at most); a window that never shows still fails.
start_window() {
    local title="$1" ready="$2" attempt
    shift 2
    WIN=""
    for attempt in 1 2 3; do
        "$@" >"$WORK/out" 2>"$WORK/err" &
        APP_PID=$!
        for _ in $(seq 100); do
            WIN=$(xdotool search --name "$title" 2>/dev/null | head -n 1 || true)
            if [ -n "$WIN" ] && { [ -z "$ready" ] || "$ready"; }; then break; fi
            kill -0 "$APP_PID" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$WIN" ] && return 0
        kill -0 "$APP_PID" 2>/dev/null && break
        wait "$APP_PID" || true
        APP_PID=""
        echo "attempt $attempt: the program ended before a window appeared:"
        cat "$WORK/err"
        sleep 1
    done
    echo "FAIL: no window appeared"
    cat "$WORK/err"
    exit 1
}
