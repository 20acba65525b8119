#!/usr/bin/env bash
# statmach-designer in a real window on a virtual X display: it opens the
# demo's form, a connector's middle handle is dragged with real X input, the
# keyboard shortcut saves, and the saved file holds the new offset and
# nothing else changed. A screenshot of the window is kept beside the build.
set -euo pipefail
DESIGNER="$1"
FORM="$2"
SHOT="${3:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

cp "$FORM" "$WORK/edit.dfm"
# On a loaded machine SDL has been seen to find no X display on a server that
# xdotool already reached; the program then ends at once. Such a start is
# tried again (three times at most); a window that never shows still fails.
WIN=""
for attempt in 1 2 3; do
    "$DESIGNER" --trace "$WORK/edit.dfm" >"$WORK/trace" 2>"$WORK/err" &
    APP_PID=$!
    for _ in $(seq 100); do
        WIN=$(xdotool search --name "statmach-designer" 2>/dev/null | head -n 1 || true)
        [ -n "$WIN" ] && grep -q "^origin" "$WORK/trace" && break
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$WIN" ] && break
    kill -0 "$APP_PID" 2>/dev/null && break
    wait "$APP_PID" || true
    APP_PID=""
    echo "attempt $attempt: the program ended before a window appeared:"; cat "$WORK/err"
    sleep 1
done
[ -n "$WIN" ] || { echo "FAIL: no window appeared"; cat "$WORK/err"; exit 1; }
read -r _ OX OY < <(grep "^origin" "$WORK/trace" | tail -n 1)
# The window's place on the screen, then the form's client area in it.
eval "$(xdotool getwindowgeometry --shell "$WIN")"
BX=$((X + OX)); BY=$((Y + OY))

# StateNode2's connector to StateNode1: its middle handle is at (106, 93) of
# the machine's client area, which lies 2 pixels into the form.
xdotool mousemove $((BX + 108)) $((BY + 95)); sleep 0.2
xdotool mousedown 1; sleep 0.2
xdotool mousemove $((BX + 111)) $((BY + 95)); sleep 0.1
xdotool mousemove $((BX + 115)) $((BY + 95)); sleep 0.2
xdotool mouseup 1; sleep 0.3
grep -q "^drag	dmOffset" "$WORK/trace" || { echo "FAIL: no drag started"; cat "$WORK/trace"; exit 1; }
[ -n "$SHOT" ] && xwd -id "$WIN" -silent >"$SHOT.xwd" || true
xdotool key ctrl+s; sleep 0.5

expected="$(sed '67s/        0)/        7)/' "$FORM")"
for _ in $(seq 30); do
    [ "$(cat "$WORK/edit.dfm")" = "$expected" ] && break
    sleep 0.1
done
if [ "$(cat "$WORK/edit.dfm")" != "$expected" ]; then
    echo "FAIL: the saved file is not the form with StateNode2's offset 7"
    diff "$FORM" "$WORK/edit.dfm" || true
    cat "$WORK/trace"
    exit 1
fi
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then echo "FAIL: Ctrl+Q did not end the program"; exit 1; fi
wait "$APP_PID" || { echo "FAIL: the program ended with an error"; cat "$WORK/err"; exit 1; }
APP_PID=""
echo "designer in a real window: dragged, saved with Ctrl+S, quit with Ctrl+Q"
