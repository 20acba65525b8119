#!/usr/bin/env bash
# statmach-designer in a real window on a virtual X display: zoomed to 150 %
# with Ctrl+wheel, a state is selected with a click, wired to another by dragging from its port with real
# X input, the other is renamed in place with F2 and the first in the
# inspector's Name row, and Ctrl+S saves: the saved file names the new names
# in every reference. Screenshots (F12) are kept
# beside the build when a folder is given.
set -euo pipefail
DESIGNER="$1"
SHOTS="${2:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

# Two states, nothing wired: StateNode1 at (40,40) and StateNode2 at (200,40) of the machine.
"$DESIGNER" --headless --play "drop:TStateMachine:Form1:0:0,set:StateMachine1.Width=400,set:StateMachine1.Height=200,\
drop:TStateNode:StateMachine1:40:40,drop:TStateNode:StateMachine1:200:40,set:StateNode1.Width=48,set:StateNode1.Height=32,\
set:StateNode2.Width=48,set:StateNode2.Height=32,save:$WORK/edit.dfm" >/dev/null

origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png" "$WORK/edit.dfm"
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"
# Zoomed to 150 % with Ctrl+wheel about the form's top left corner.
xdotool mousemove $((X + OX + 2)) $((Y + OY + 2)); sleep 0.2
xdotool keydown ctrl; sleep 0.1; xdotool click 4; sleep 0.3; xdotool click 4; sleep 0.3; xdotool keyup ctrl; sleep 0.4
grep -q "^zoom	150" "$WORK/out" || { echo "FAIL: Ctrl+wheel did not zoom to 150 %"; cat "$WORK/out"; exit 1; }
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
# A point of the machine's client area (its border is 2 pixels wide) on the screen.
at() { echo $((X + OX + ($1 + 2) * 3 / 2)) $((Y + OY + ($2 + 2) * 3 / 2)); }
shot() {
    [ -n "$SHOTS" ] || return 0
    rm -f "$WORK/shot.png"; xdotool key F12
    for _ in $(seq 30); do [ -s "$WORK/shot.png" ] && break; sleep 0.1; done
    mkdir -p "$SHOTS"; cp "$WORK/shot.png" "$SHOTS/$1.png" 2>/dev/null || true
}

xdotool mousemove $(at 60 56) click 1; sleep 0.4
grep -q "^select	StateNode1" "$WORK/out" || { echo "FAIL: StateNode1 was not selected"; cat "$WORK/out"; exit 1; }
shot selected
# The port lies 7 pixels right of and above the top right corner.
xdotool mousemove $(at $((40 + 48 + 7)) $((40 - 7))); sleep 0.2
xdotool mousedown 1; sleep 0.2
xdotool mousemove $(at 150 50); sleep 0.1
xdotool mousemove $(at 222 56); sleep 0.3
shot dragging
xdotool mouseup 1; sleep 0.4
grep -q "^wire	StateNode1	DefaultTransition	StateNode2" "$WORK/out" || { echo "FAIL: no wire"; cat "$WORK/out"; exit 1; }

xdotool mousemove $(at 222 56) click 1; sleep 0.4
xdotool key F2; sleep 0.3
shot renaming
xdotool type --delay 50 "Reading"; sleep 0.5
xdotool key --delay 100 Return; sleep 0.5
shot renamed
# The wired state renamed in the inspector's Name row (the inspector's first
# row, right of the form area as the window first lays it out).
xdotool mousemove $(at 60 56) click 1; sleep 0.4
grep -q "^select	StateNode1" "$WORK/out" || { echo "FAIL: StateNode1 was not selected again"; cat "$WORK/out"; exit 1; }
xdotool mousemove $((X + 1170)) $((Y + 80)) click 1; sleep 0.3
xdotool key ctrl+a; sleep 0.1
xdotool type --delay 50 "Waiting"; sleep 0.3
xdotool key --delay 100 Return; sleep 0.5
shot inspector
xdotool key ctrl+s; sleep 0.5
for _ in $(seq 30); do grep -q "object Waiting: TStateNode" "$WORK/edit.dfm" && break; sleep 0.1; done
if ! grep -q "object Reading: TStateNode" "$WORK/edit.dfm" || ! grep -q "object Waiting: TStateNode" "$WORK/edit.dfm" ||
    ! grep -q "DefaultTransition = Reading" "$WORK/edit.dfm" || grep -q "StateNode[12]" "$WORK/edit.dfm"; then
    echo "FAIL: the saved file does not name Reading and Waiting everywhere"
    cat "$WORK/edit.dfm"; cat "$WORK/out"
    exit 1
fi
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
wait "$APP_PID" || { echo "FAIL: the program ended with an error"; cat "$WORK/err"; exit 1; }
APP_PID=""
echo "designer in a real window: wired by dragging from the port at 150 %, renamed with F2 and in the inspector, saved"
