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
origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace "$WORK/edit.dfm"
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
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
grep -q "^drag	dmOffset" "$WORK/out" || { echo "FAIL: no drag started"; cat "$WORK/out"; exit 1; }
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
    cat "$WORK/out"
    exit 1
fi
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then echo "FAIL: Ctrl+Q did not end the program"; exit 1; fi
wait "$APP_PID" || { echo "FAIL: the program ended with an error"; cat "$WORK/err"; exit 1; }
APP_PID=""
echo "designer in a real window: dragged, saved with Ctrl+S, quit with Ctrl+Q"
