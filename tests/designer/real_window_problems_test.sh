#!/usr/bin/env bash
# statmach-designer's Problems panel in a real window on a virtual X display:
# a click on a row selects its component, "Wire the false branch..." starts the
# wiring gesture that a click on a state ends, "Lead to..." offers a link's
# destinations in a menu, and F9 on a diagram with errors asks first (Escape:
# no run; Enter: the run). Screenshots (F12) are kept beside the build when a
# folder is given.
set -euo pipefail
DESIGNER="$1"
SHOTS="${2:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

# Ask has no false branch, Link1 leads nowhere.
cp "$(dirname "$0")/../data/designer/broken-branch-and-link.dfm" "$WORK/bad.dfm"
origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png" "$WORK/bad.dfm"
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"
shot() {
    [ -n "$SHOTS" ] || return 0
    rm -f "$WORK/shot.png"; xdotool key F12
    for _ in $(seq 30); do [ -s "$WORK/shot.png" ] && break; sleep 0.1; done
    mkdir -p "$SHOTS"; cp "$WORK/shot.png" "$SHOTS/$1.png" 2>/dev/null || true
}
expect() {
    for _ in $(seq 30); do grep -q "$1" "$WORK/out" && return 0; sleep 0.1; done
    echo "FAIL: $2"; cat "$WORK/out"; exit 1
}
# The panel lies under the form area; its rows, one a line, under the column heads.
ROW1=$((Y + 654)); ROW2=$((Y + 673))
sleep 0.5
shot problems

# A key held for a frame or two: the panels see keys once a frame.
hold() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.3; }
# F9 asks first: Escape runs nothing, Enter runs.
xdotool key F9; sleep 0.5
hold Escape
if grep -q "^warning" "$WORK/out"; then echo "FAIL: Escape ran the diagram"; cat "$WORK/out"; exit 1; fi
xdotool key F9; sleep 0.5
hold Return
expect "^warning	2 errors" "Enter did not run the diagram with its 2 errors"
xdotool key F9; sleep 0.5   # back to design

# Back in design mode once a frame has passed: on a loaded machine that may
# take a while, so the click is given again until it selects.
for _ in $(seq 10); do
    xdotool mousemove $((X + 330)) $ROW1 click 1; sleep 0.5
    grep -q "^select	Ask" "$WORK/out" && break
done
expect "^select	Ask" "a click on Ask's row did not select it"
xdotool mousemove $((X + 800)) $ROW1 click 1; sleep 0.4
expect "^wiring	Ask	FalseState" "the fix did not start the wiring gesture from the false branch"
# Escape ends it, though the keys are the panel's: a click on Start then only selects.
hold Escape
xdotool mousemove $((X + OX + 45)) $((Y + OY + 30)) click 1; sleep 0.4
expect "^select	Start" "the click on Start after Escape did not select it"
if grep -q "^wire	" "$WORK/out"; then echo "FAIL: Escape did not end the gesture"; cat "$WORK/out"; exit 1; fi
# The fix again; under load the press may fall in the frame the row is first
# hovered, so it is given again until the gesture starts.
for _ in $(seq 5); do
    xdotool mousemove $((X + 800)) $ROW1 click 1; sleep 0.4
    [ "$(grep -c "^wiring	Ask	FalseState" "$WORK/out")" -ge 2 ] && break
done
[ "$(grep -c "^wiring	Ask	FalseState" "$WORK/out")" -ge 2 ] ||
    { echo "FAIL: the fix did not start the wiring gesture again"; cat "$WORK/out"; exit 1; }
xdotool mousemove $((X + OX + 100)) $((Y + OY + 100)); sleep 0.2
xdotool mousemove $((X + OX + 45)) $((Y + OY + 30)); sleep 0.3
shot wiring
xdotool click 1; sleep 0.4
expect "^wire	Ask	FalseState	Start" "the click on Start did not wire the false branch"

# Now Link1's error is the first row: its menu offers Start, Ask and Done.
xdotool mousemove $((X + 770)) $ROW1 click 1; sleep 0.4
shot offers
xdotool mousemove $((X + 790)) $((ROW1 + 73)) click 1; sleep 0.4
expect "^wire	Link1	Destination	Done" "choosing Done from the menu did not set Link1's destination"
shot fixed
xdotool key ctrl+s; sleep 0.5
for _ in $(seq 30); do grep -q "Destination = Done" "$WORK/bad.dfm" && break; sleep 0.1; done
grep -q "FalseState = Start" "$WORK/bad.dfm" && grep -q "Destination = Done" "$WORK/bad.dfm" ||
    { echo "FAIL: the saved form does not hold both fixes"; cat "$WORK/bad.dfm"; exit 1; }
xdotool key ctrl+z; sleep 0.4
expect "^problem	no-destination	Link1" "undoing the link's fix did not bring its problem back"
# The undone change unsaved: the window's end is the cleanup's.
echo "designer's problems in a real window: a row selects, both quick fixes, the Run warning"
