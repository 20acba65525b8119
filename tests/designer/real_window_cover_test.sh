#!/usr/bin/env bash
# Run > Cover the rest in a real window on a virtual X display: chosen from
# the menu by mouse on the demo's form, it enters Run mode and plays the run
# that takes every connector a run can reach, answering the decisions by
# itself; the trace says so and the run panel lists what was untaken. A
# click on an entry draws its run over the diagram, numbered. Screenshots
# (F12) are kept beside the build when a folder is given.
set -euo pipefail
DESIGNER="$1"
FORM="$2"
SHOTS="${3:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

cp "$FORM" "$WORK/demo.dfm"
origin_known() { grep -q "^origin" "$WORK/out"; }
cd "$WORK"
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png" "$WORK/demo.dfm"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
shot() {
    [ -n "$SHOTS" ] || return 0
    rm -f "$WORK/shot.png"; xdotool key F12
    for _ in $(seq 30); do [ -s "$WORK/shot.png" ] && break; sleep 0.1; done
    mkdir -p "$SHOTS"; cp "$WORK/shot.png" "$SHOTS/$1.png" 2>/dev/null || true
}
expect() {
    for _ in $(seq 50); do grep -q "$1" "$WORK/out" && return 0; sleep 0.1; done
    echo "FAIL: $2"; tail -n 40 "$WORK/out"; exit 1
}
click() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.25; xdotool click 1; sleep 0.4; }
sleep 0.5

# Run > Cover the rest: the Run menu, then its second entry (Run mode is the first).
click 155 11
click 190 59
expect "^cover	1 run	11 untaken$" "Run > Cover the rest did not find the demo's one run"
expect "^cover	path 1	StateStart1, StateNode1, StateTransitionLoop, StateBoolean1=yes," "the run was not told"
expect "^cover	done	0 untaken$" "the cover did not take every connector a run reaches"
grep -q "^answer	StateBoolean1	yes$" "$WORK/out" || { echo "FAIL: the decision was not answered yes"; exit 1; }
grep -q "^answer	StateBoolean1	no$" "$WORK/out" || { echo "FAIL: the decision was not answered no"; exit 1; }
grep -q "^cover	cannot	connector StateNodeReset 0 -> StateStart1	unreachable" "$WORK/out" ||
    { echo "FAIL: the connector no run takes was not told"; exit 1; }
sleep 0.5
shot covered

# The run panel's list: a click on its first entry draws run 1 over the diagram.
click 1000 331
expect "^cover	show	path 1$" "a click on an untaken entry did not show its run"
sleep 0.5
shot path
# Again: the run is no longer drawn.
click 1000 331
expect "^cover	show	none$" "a second click did not hide the run"
echo "designer's Run > Cover the rest in a real window: played, listed, its run drawn"
