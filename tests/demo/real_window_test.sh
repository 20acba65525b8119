#!/usr/bin/env bash
# The demo in a real SDL2 window on a virtual X display: its start-up picture
# equals the headless snapshot pixel for pixel, and after Start is pressed
# with real X input the highlight leaves "Start" and moves on.
set -euo pipefail
DEMO="$1"
CHECK="$2"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 800x600x24

"$DEMO" --headless --play "snapshot:$WORK/headless.png,close" 2>/dev/null

start_window "Minimal StateMachine Demo" "" "$DEMO"
grep -q "SDL2 window" "$WORK/err" || { echo "FAIL: the demo did not choose SDL2"; cat "$WORK/err"; exit 1; }

# The first picture, once painted, equals the headless one.
same=1
for _ in $(seq 50); do
    xwd -id "$WIN" -silent >"$WORK/start.xwd"
    if "$CHECK" same "$WORK/start.xwd" "$WORK/headless.png" 2>"$WORK/same.err"; then same=0; break; fi
    sleep 0.1
done
[ "$same" = 0 ] || { echo "FAIL: start-up picture differs from the headless snapshot: $(cat "$WORK/same.err")"; exit 1; }
echo "ok: the window's start-up picture equals the headless snapshot"

# "Start" is the current state: its panel is red.
START_X=26 START_Y=40   # inside StateStart1 (20, 12, 69, 33), past the machine's 2-pixel edge
"$CHECK" colour "$WORK/start.xwd" $START_X $START_Y FF0000 || { echo "FAIL: Start is not highlighted at start-up"; exit 1; }

# Press Start (the button at 240, 10, 75 x 25 on the machine) with real X input.
xdotool mousemove --window "$WIN" 279 24 click 1
moved=1
for _ in $(seq 60); do
    sleep 0.1
    xwd -id "$WIN" -silent >"$WORK/later.xwd"
    if ! "$CHECK" colour "$WORK/later.xwd" $START_X $START_Y FF0000 2>/dev/null; then moved=0; break; fi
done
[ "$moved" = 0 ] || { echo "FAIL: the highlight did not leave Start"; exit 1; }
echo "ok: the highlight left Start"

# It moves on: over the next seconds the red panel shows on other states of the road.
seen=""
for _ in $(seq 80); do
    sleep 0.1
    xwd -id "$WIN" -silent >"$WORK/later.xwd"
    for spot in "ReadPage 24 86" "Think 77 132" "MorePages 27 190"; do
        set -- $spot
        if "$CHECK" colour "$WORK/later.xwd" "$2" "$3" FF0000 2>/dev/null; then
            case " $seen " in *" $1 "*) ;; *) seen="$seen $1" ;; esac
        fi
    done
    [ "$(echo $seen | wc -w)" -ge 2 ] && break
done
[ "$(echo $seen | wc -w)" -ge 2 ] || { echo "FAIL: the highlight did not move on (seen:$seen)"; exit 1; }
echo "ok: the highlight moved on to$seen"

# Closing ends the program without an error.
kill -TERM "$APP_PID"
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[ "$status" = 0 ] || { echo "FAIL: the demo ended with status $status"; cat "$WORK/err"; exit 1; }
echo "ok: the demo closed cleanly"
