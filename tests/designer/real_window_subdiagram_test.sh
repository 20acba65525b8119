#!/usr/bin/env bash
# A two-level diagram built in a real window by mouse alone: a machine and
# three states dragged out of the palette, the sub-state's offer of a new
# sub-diagram taken, back up by the breadcrumb, the sub-diagram opened again
# by a double click and drawn there, back up by the breadcrumb, the top level
# wired. Then Run mode: the sub-diagram opened by a double click, a
# breakpoint clicked on its middle state, Start: the run holds inside, the
# inner state shown on the sub-diagram's page and the sub-state marked on
# the parent's; Continue runs it out. Screenshots (F12) are kept beside the
# build when a folder is given.
set -euo pipefail
DESIGNER="$1"
SHOTS="${2:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x1024x24
# A window tall enough that the palette shows its every row (the sub-state is the last).
mkdir -p "$XDG_CONFIG_HOME/statmach-designer"
printf 'statmach-designer settings 1\nwindow 1280 1000\n' >"$XDG_CONFIG_HOME/statmach-designer/settings"

"$DESIGNER" --headless --play "save:$WORK/two.dfm" >/dev/null
origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png" "$WORK/two.dfm"
eval "$(xdotool getwindowgeometry --shell "$WIN")"

fail() { echo "FAIL: $1"; cat "$WORK/out"; cat "$WORK/err"; exit 1; }
# Waits for a line of the trace matching PATTERN, at most 4 seconds.
expect() {
    for _ in $(seq 40); do grep -q "$1" "$WORK/out" && return 0; sleep 0.1; done
    fail "$2"
}
# Where the form's (0, 0) is on the window now (the breadcrumb bar, or a page, moves it).
origin() { sleep 0.3; read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1); }
origin
at() { echo $((X + OX + $1)) $((Y + OY + $2)); }
shot() {
    [ -n "$SHOTS" ] || return 0
    rm -f "$WORK/shot.png"; xdotool key F12
    for _ in $(seq 30); do [ -s "$WORK/shot.png" ] && break; sleep 0.1; done
    mkdir -p "$SHOTS"; cp "$WORK/shot.png" "$SHOTS/$1.png" 2>/dev/null || true
}
# The palette's rows, as the window first lays it out.
declare -A ROW=([TStateMachine]=83 [TStateNode]=111 [TStateStart]=223 [TStateStop]=251 [TStateSubmachine]=279)
drop() {  # CLASS X Y: dragged from the palette to that point of the form
    xdotool mousemove $((X + 100)) $((Y + ${ROW[$1]})); sleep 0.2; xdotool mousedown 1; sleep 0.2
    xdotool mousemove $((X + 160)) $((Y + ${ROW[$1]} + 5)); sleep 0.15
    xdotool mousemove $(at $(($2 + 20)) $(($3 + 20))); sleep 0.15
    xdotool mousemove $(at "$2" "$3"); sleep 0.2; xdotool mouseup 1; sleep 0.4
}
drag() {
    xdotool mousemove $(at "$1" "$2"); sleep 0.15; xdotool mousedown 1; sleep 0.15
    xdotool mousemove $(at $((($1 + $3) / 2)) $((($2 + $4) / 2))); sleep 0.1
    xdotool mousemove $(at "$3" "$4"); sleep 0.2; xdotool mouseup 1; sleep 0.3
}
click() { xdotool mousemove $(at "$1" "$2"); sleep 0.15; xdotool click 1; sleep 0.3; }
# A crumb of the breadcrumb bar, by its label (the bar traces where each is).
crumb() {
    local line cx cy
    line=$(grep "^crumbs" "$WORK/out" | tail -n 1)
    read -r cx cy < <(echo "$line" | awk -F'\t' -v want="$1" '{ for (i = 2; i + 2 <= NF; i += 3) if ($i == want) print $(i + 1), $(i + 2) }')
    [ -n "$cx" ] || fail "no crumb $1 in '$line'"
    xdotool mousemove $((X + cx)) $((Y + cy)); sleep 0.2; xdotool click 1; sleep 0.4
}
declare -A AT
# CLASS NAME X Y WIDTH HEIGHT: dropped at X,Y of the machine whose client area begins at MX,MY of the form.
place() { drop "$1" $((MX + $3)) $((MY + $4)); AT[$2]="$((MX + $3)) $((MY + $4)) $5 $6"; }
wire() {  # FROM TO: FROM clicked, then dragged from its port to TO's middle
    read -r FX FY FW FH <<<"${AT[$1]}"; read -r TX TY TW TH <<<"${AT[$2]}"
    click $((FX + FW / 2)) $((FY + FH / 2))
    drag $((FX + FW + 7)) $((FY - 7)) $((TX + TW / 2)) $((TY + TH / 2))
}
middle() { read -r PX PY PW PH <<<"${AT[$1]}"; echo $((PX + PW / 2)) $((PY + PH / 2)); }

# ---- the top level: a machine (its corner dragged wide), a start, a sub-state, a stop
drop TStateMachine 16 16
expect "^select	StateMachine1" "no machine dragged from the palette"
drag 201 57 620 460
MX=18; MY=18
place TStateStart StateStart1 16 16 69 41
place TStateSubmachine StateSubmachine1 200 16 105 73
expect "^offer	subdiagram	StateSubmachine1" "the sub-state dropped was offered no sub-diagram"
expect "^button	New sub-diagram" "the offer's button was not shown"
read -r _ _ _ BX BY < <(grep "^button	New sub-diagram" "$WORK/out" | tail -n 1)
shot offer
xdotool mousemove $((X + BX)) $((Y + BY)); sleep 0.2; xdotool click 1; sleep 0.5
expect "^level	Form1	StateSubmachine1$" "New sub-diagram did not open the sub-state's machine"
shot new-subdiagram
# Back up by the breadcrumb; the stop state dropped on the top level.
crumb Form1
expect "^level	Form1$" "the crumb Form1 did not go back up"
origin
place TStateStop StateStop1 448 16 69 41

# ---- the sub-diagram: opened by a double click on the sub-state, drawn there
read -r SX SY < <(middle StateSubmachine1)
xdotool mousemove $(at "$SX" "$SY"); sleep 0.2; xdotool click --repeat 2 --delay 80 1; sleep 0.5
[ "$(grep -c "^level	Form1	StateSubmachine1$" "$WORK/out")" -ge 2 ] || fail "the double click did not open the sub-diagram"
origin
# The new machine lies below the first (at 16,472 of the form), its client area 2 pixels in.
MX=18; MY=474
place TStateStart StateStart2 16 16 69 41
place TStateNode StateNode1 200 16 69 41
place TStateStop StateStop2 448 16 69 41
wire StateStart2 StateNode1
wire StateNode1 StateStop2
shot drawn
crumb Form1
expect "^level	Form1$" "the crumb Form1 did not go back up from the sub-diagram"
origin
wire StateStart1 StateSubmachine1
wire StateSubmachine1 StateStop1
shot wired
WANT="StateStart2	DefaultTransition	StateNode1
StateNode1	DefaultTransition	StateStop2
StateStart1	DefaultTransition	StateSubmachine1
StateSubmachine1	DefaultTransition	StateStop1"
GOT=$(grep "^wire" "$WORK/out" | cut -f2- || true)
[ "$GOT" = "$WANT" ] || { diff <(echo "$WANT") <(echo "$GOT") || true; fail "the wires made by dragging are not those aimed at"; }
xdotool key ctrl+s; sleep 0.5
for _ in $(seq 30); do grep -q "DefaultTransition = StateStop1" "$WORK/two.dfm" && break; sleep 0.1; done
for Line in "object StateSubmachine1Diagram: TStateMachine" "Submachine = StateSubmachine1Diagram" \
            "DefaultTransition = StateNode1" "DefaultTransition = StateStop2" "DefaultTransition = StateSubmachine1" \
            "DefaultTransition = StateStop1"; do
    grep -q "$Line" "$WORK/two.dfm" || { cat "$WORK/two.dfm"; fail "the saved file lacks '$Line'"; }
done

# ---- Run mode: into the sub-diagram, a breakpoint on its middle state, Start
xdotool key F9; sleep 0.5
origin
read -r SX SY < <(middle StateSubmachine1)
xdotool mousemove $(at "$SX" "$SY"); sleep 0.2; xdotool click --repeat 2 --delay 80 1; sleep 0.5
[ "$(grep -c "^level	Form1	StateSubmachine1$" "$WORK/out")" -ge 3 ] || fail "the double click in Run mode did not open the sub-diagram"
origin
read -r NX NY < <(middle StateNode1)
click "$NX" "$NY"
expect "^break	StateNode1" "the click on StateNode1 set no breakpoint"
# The run panel's Start, first in the panel at the window's right.
xdotool mousemove $((X + 931)) $((Y + 59)); sleep 0.2; xdotool click 1; sleep 0.8
expect "^pause	StateNode1" "the run did not hold at the breakpoint inside the sub-diagram"
grep -q "^enter	StateStart2	StateStart2	StateSubmachine1Diagram" "$WORK/out" || fail "no enter line names the sub-diagram's machine"
grep -q "^enter	StateNode1" "$WORK/out" && fail "StateNode1 was entered past its breakpoint"
shot run-inner
# The parent's page: the sub-state is the current state, its miniature marks the inner one.
crumb Form1
expect "^level	Form1$" "the crumb Form1 did not go up in Run mode"
shot run-parent
# Continue runs it out through both levels.
xdotool mousemove $((X + 1032)) $((Y + 59)); sleep 0.2; xdotool click 1; sleep 0.8
expect "^enter	StateStop1	StateStop1	StateMachine1" "Continue did not run out of the sub-diagram to the end"
shot run-ended
xdotool key F9; sleep 0.3
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
wait "$APP_PID" || { echo "FAIL: the program ended with an error"; cat "$WORK/err"; exit 1; }
APP_PID=""
echo "designer in a real window: a two-level diagram built by mouse, drilled into and out of by double click and breadcrumb, run with the inner state shown"
