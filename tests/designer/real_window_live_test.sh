#!/usr/bin/env bash
# The demo in a real window with its live endpoint open, and the designer in
# a real window attached to it (statmach-designer --attach PID): the demo's
# run shows in the designer's live view, a click on a state there holds the
# demo before it, Continue lets it go on, and the demo's end shows as ended.
# A screenshot of the designer's window is kept beside the build.
set -euo pipefail
DEMO="$1"
DESIGNER="$2"
SHOT="${3:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1920x1080x24
mkdir -m 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run"

"$DEMO" --live >"$WORK/demo.out" 2>"$WORK/demo.err" &
DEMO_PID=$!
trap 'kill $DEMO_PID 2>/dev/null || true; cleanup' EXIT
DWIN=""
for _ in $(seq 100); do
    DWIN=$(xdotool search --name "Minimal StateMachine Demo" 2>/dev/null | head -n 1 || true)
    [ -n "$DWIN" ] && grep -q "live at" "$WORK/demo.err" && break
    sleep 0.1
done
[ -n "$DWIN" ] || { echo "FAIL: the demo's window did not appear"; cat "$WORK/demo.err"; exit 1; }
xdotool windowmove "$DWIN" 1400 100

attached() { grep -q "^live	attached to statmach-demo" "$WORK/out"; }
start_window "live) - statmach-designer" attached "$DESIGNER" --trace --attach "$DEMO_PID" --screenshot "$WORK/live.png"
# Not moved: without a window manager SDL would not learn the new place, and
# Dear ImGui's pointer (the system's pointer less the window's place) would miss
# the panel's buttons.
sleep 0.5

# The demo's Start button, in its own window: the run shows in the designer.
xdotool mousemove --window "$DWIN" 279 24 click 1
for _ in $(seq 100); do [ "$(grep -c "^enter	" "$WORK/out")" -ge 5 ] && break; sleep 0.1; done
[ "$(grep -c "^enter	" "$WORK/out")" -ge 5 ] || { echo "FAIL: the designer saw no run"; cat "$WORK/out" "$WORK/err"; exit 1; }

# A click on "Turn page" (StateNode2) in the designer's picture of the form:
# a breakpoint, and the demo holds before it.
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1) || true
OX=${OX:-250}; OY=${OY:-50}
xdotool mousemove --window "$WIN" $((OX + 160)) $((OY + 110)) click 1
for _ in $(seq 200); do grep -q "^pause	StateNode2" "$WORK/out" && break; sleep 0.1; done
grep -q "^pause	StateNode2" "$WORK/out" || { echo "FAIL: the demo did not pause at the breakpoint"; tail -n 20 "$WORK/out"; cat "$WORK/err"; exit 1; }
xdotool mousemove --window "$WIN" 600 600; sleep 0.5
xdotool key --window "$WIN" F12; sleep 1
[ -n "$SHOT" ] && cp "$WORK/live.png" "$SHOT.png" 2>/dev/null || true

# Record (the panel's file name as it stands), then Continue: the demo goes on
# past the breakpoint, and its end writes the recording.
RECORDED="$(readlink "/proc/$APP_PID/cwd")/live.trace"
rm -f "$RECORDED"
xdotool mousemove --window "$WIN" 1144 129; sleep 0.3; xdotool click 1
for _ in $(seq 50); do grep -q "^live	recording to /.*/live.trace$" "$WORK/out" && break; sleep 0.1; done
grep -q "^live	recording to /.*/live.trace$" "$WORK/out" || { echo "FAIL: Record did not start a recording"; tail -n 20 "$WORK/out"; exit 1; }
ENTERED=$(grep -c "^enter	" "$WORK/out")
xdotool mousemove --window "$WIN" 1041 79; sleep 0.3; xdotool click 1
for _ in $(seq 100); do [ "$(grep -c "^enter	" "$WORK/out")" -gt "$ENTERED" ] && break; sleep 0.1; done
[ "$(grep -c "^enter	" "$WORK/out")" -gt "$ENTERED" ] || { echo "FAIL: Continue did not let the demo go on"; tail -n 20 "$WORK/out"; exit 1; }

# The demo ends: the designer shows it, and goes on running itself.
kill "$DEMO_PID"
for _ in $(seq 100); do grep -q "^ended	the program has ended" "$WORK/out" && break; sleep 0.1; done
grep -q "^ended	the program has ended" "$WORK/out" || { echo "FAIL: the demo's end is not shown"; tail -n 20 "$WORK/out"; exit 1; }
kill -0 "$APP_PID" || { echo "FAIL: the designer ended with the demo"; cat "$WORK/err"; exit 1; }
sleep 0.3
kill -0 "$APP_PID" || { echo "FAIL: the designer ended after the demo did"; cat "$WORK/err"; exit 1; }
grep -q "^enter	" "$RECORDED" && grep -q "^stream	FormDemo" "$RECORDED" ||
    { echo "FAIL: the recording was not written with the form and the run"; ls -l "$RECORDED"; cat "$WORK/err"; exit 1; }
rm -f "$RECORDED"
echo "designer attached to the demo's window: run followed, held at a breakpoint, recorded, continued, end shown"
