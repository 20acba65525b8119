#!/usr/bin/env bash
# Every key and button that headless play can send reaches the designed form
# in a real window the same way: the same gestures are played headless and
# with real X input (xdotool) on a virtual display, and what reached the form
# (each button and key with its shift state, at form coordinates) and what it
# did to the selection must read the same in both traces.
set -euo pipefail
DESIGNER="$1"
FORM="$2"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

# An empty point of the form (the machine's background) and the gestures.
PX=360; PY=250
PLAY="click:FormDemo:$PX:$PY,key:Tab,key:Tab,key:Shift+Tab,key:Enter,key:Space,rightclick:FormDemo:$PX:$PY"
PLAY="$PLAY,middleclick:FormDemo:$PX:$PY,key:Escape"

# What both traces must agree on: buttons and keys as they reached the form
# (moves and the modifier keys themselves are how a real pointer and keyboard
# get there, which a script skips), and the selection they made.
# Keys 16, 17, 18 are Shift, Ctrl and Alt.
agreed() { grep -E "^(input|select)" | grep -vE "^input	move	" | grep -vE "^input	key(down|up)	1[678]	" || true; }

"$DESIGNER" --headless --trace-input --play "$PLAY" "$FORM" | agreed >"$WORK/headless"
[ -s "$WORK/headless" ] || { echo "FAIL: the headless play traced nothing"; exit 1; }

origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace-input "$FORM"
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"
BX=$((X + OX)); BY=$((Y + OY))

click() { xdotool mousemove $((BX + PX)) $((BY + PY)); sleep 0.2; xdotool click "$1"; sleep 0.3; }
key() { xdotool key "$1"; sleep 0.3; }
click 1
key Tab; key Tab
# Shift held round the whole key, as a person does (xdotool's shift+Tab lets Shift go first).
xdotool keydown shift; sleep 0.1; key Tab; xdotool keyup shift; sleep 0.1
key Return; key space
click 3
click 2
key Escape

# The trace is written as input arrives; give the last of it a moment.
for _ in $(seq 30); do
    agreed <"$WORK/out" >"$WORK/window"
    cmp -s "$WORK/headless" "$WORK/window" && break
    sleep 0.1
done
if ! cmp -s "$WORK/headless" "$WORK/window"; then
    echo "FAIL: the real window's input differs from headless play's"
    diff "$WORK/headless" "$WORK/window" || true
    exit 1
fi
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then echo "FAIL: Ctrl+Q did not end the program"; exit 1; fi
wait "$APP_PID" || { echo "FAIL: the program ended with an error"; cat "$WORK/err"; exit 1; }
APP_PID=""
echo "designer in a real window: $(wc -l <"$WORK/window") inputs and selections as headless play's"
