#!/usr/bin/env bash
# A run of the demo recorded by the designer attached headless, then played
# again in the designer's real window (statmach-designer --replay FILE): the
# recorded form opens in the replay view, at the recording's start. A
# screenshot of the window is kept beside the build.
set -euo pipefail
DEMO="$1"
DESIGNER="$2"
SHOT="${3:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
mkdir -m 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run"

"$DEMO" --headless --fast --live-wait --trace --play start,wait:40,close >"$WORK/demo.out" 2>"$WORK/demo.err" &
DEMO_PID=$!
"$DESIGNER" --headless --attach "$DEMO_PID" --play "record:$WORK/run.trace,continue,wait:ended" >"$WORK/attached.out" 2>"$WORK/attached.err" ||
    { echo "FAIL: the run was not recorded"; cat "$WORK/attached.err"; exit 1; }
wait "$DEMO_PID"
[ "$(grep -c "^enter	" "$WORK/demo.out")" -ge 40 ] || { echo "FAIL: the demo did not run"; cat "$WORK/demo.err"; exit 1; }

start_virtual_display 1600x1000x24
start_window "run\\.trace .statmach-demo, pid $DEMO_PID, replay. - statmach-designer" "" \
    "$DESIGNER" --trace --replay "$WORK/run.trace" --screenshot "$WORK/replay.png"
# Not moved: without a window manager SDL would not learn the new place, and
# Dear ImGui's pointer (the system's pointer less the window's place) would miss
# the panel's buttons.
sleep 1
xdotool key --window "$WIN" F12
for _ in $(seq 50); do grep -q "^screenshot" "$WORK/out" && break; sleep 0.1; done
[ -s "$WORK/replay.png" ] || { echo "FAIL: no screenshot of the replay view"; cat "$WORK/err"; exit 1; }
[ -n "$SHOT" ] && cp "$WORK/replay.png" "$SHOT.png" 2>/dev/null || true
kill -0 "$APP_PID" || { echo "FAIL: the designer ended"; cat "$WORK/err"; exit 1; }

# A click on "Read page" (StateNode1) sets a breakpoint; Play (a click on the
# panel's button, let go over it) stops where the state is entered.
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1) || true
OX=${OX:-250}; OY=${OY:-50}
xdotool mousemove --window "$WIN" $((OX + 54)) $((OY + 77)) click 1
for _ in $(seq 50); do grep -q "^break	StateNode1" "$WORK/out" && break; sleep 0.1; done
grep -q "^break	StateNode1" "$WORK/out" || { echo "FAIL: no breakpoint set by a click"; tail -n 20 "$WORK/out"; exit 1; }
xdotool mousemove --window "$WIN" 928 79; sleep 0.3
xdotool click 1
for _ in $(seq 50); do grep -q "^stopped	StateNode1" "$WORK/out" && break; sleep 0.1; done
grep -q "^stopped	StateNode1" "$WORK/out" || { echo "FAIL: Play did not stop at the breakpoint"; tail -n 20 "$WORK/out"; exit 1; }
echo "designer replays a recorded run of the demo in a real window, and its play stops at a breakpoint"
