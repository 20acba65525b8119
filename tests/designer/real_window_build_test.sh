#!/usr/bin/env bash
# A ten-state diagram built in a real window by dragging alone, as a newcomer
# would: the machine dragged out of the palette and its corner dragged wide,
# ten states of every kind dragged onto it, and each wired by dragging from
# its port (decisions twice: the true branch, then the false; a transition
# element from one state and to another; a link to where it leads). Ctrl+S
# saves, and the saved file holds every reference.
set -euo pipefail
DESIGNER="$1"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

"$DESIGNER" --headless --play "save:$WORK/ten.dfm" >/dev/null
origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace "$WORK/ten.dfm"
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"

at() { echo $((X + OX + $1)) $((Y + OY + $2)); }
# The palette's rows, as the window first lays it out.
declare -A ROW=([TStateMachine]=83 [TStateNode]=111 [TStateTransition]=139 [TStateBoolean]=167 [TStateLink]=195
                [TStateStart]=223 [TStateStop]=251)
drop() {  # CLASS X Y: dragged from the palette to that point of the form
    xdotool mousemove $((X + 100)) $((Y + ${ROW[$1]})); sleep 0.2; xdotool mousedown 1; sleep 0.2
    xdotool mousemove $((X + 160)) $((Y + ${ROW[$1]} + 5)); sleep 0.15
    xdotool mousemove $(at $(($2 + 20)) $(($3 + 20))); sleep 0.15
    xdotool mousemove $(at "$2" "$3"); sleep 0.2; xdotool mouseup 1; sleep 0.3
}
drag() {
    xdotool mousemove $(at "$1" "$2"); sleep 0.15; xdotool mousedown 1; sleep 0.15
    xdotool mousemove $(at $((($1 + $3) / 2)) $((($2 + $4) / 2))); sleep 0.1
    xdotool mousemove $(at "$3" "$4"); sleep 0.2; xdotool mouseup 1; sleep 0.3
}
drop TStateMachine 16 16
grep -q "^select	StateMachine1" "$WORK/out" || { echo "FAIL: no machine dragged from the palette"; cat "$WORK/out"; exit 1; }
# Its bottom right grab handle (185 x 41 from 16,16) dragged out.
drag 201 57 620 460
# The machine's client area begins 2 pixels in: states by their top left corner there.
M=18
declare -A AT
place() { drop "$1" $((M + $3)) $((M + $4)); AT[$2]="$3 $4 $5"; }  # CLASS NAME X Y WIDTH (all 41 high)
place TStateStart StateStart1 16 16 69
place TStateNode StateNode1 128 16 69
place TStateBoolean StateBoolean1 240 16 69
place TStateNode StateNode2 352 16 69
place TStateBoolean StateBoolean2 464 16 69
place TStateNode StateNode3 240 120 69
place TStateTransition StateTransition1 352 120 89
place TStateNode StateNode4 480 120 69
place TStateLink StateLink1 128 224 41
place TStateStop StateStop1 480 224 69
wire() {  # FROM TO: select FROM, drag from its port to TO's middle
    read -r FX FY FW <<<"${AT[$1]}"; read -r TX TY TW <<<"${AT[$2]}"
    xdotool mousemove $(at $((M + FX + FW / 2)) $((M + FY + 20))); sleep 0.1; xdotool click 1; sleep 0.3
    drag $((M + FX + FW + 7)) $((M + FY - 7)) $((M + TX + TW / 2)) $((M + TY + 20))
}
wire StateStart1 StateNode1
wire StateNode1 StateBoolean1
wire StateBoolean1 StateNode2
wire StateBoolean1 StateNode3
wire StateNode2 StateBoolean2
wire StateBoolean2 StateNode4
wire StateBoolean2 StateStop1
wire StateNode3 StateTransition1
wire StateTransition1 StateNode4
wire StateNode4 StateLink1
wire StateLink1 StateNode1
xdotool key ctrl+s; sleep 0.5
WANT="StateStart1	DefaultTransition	StateNode1
StateNode1	DefaultTransition	StateBoolean1
StateBoolean1	TrueState	StateNode2
StateBoolean1	FalseState	StateNode3
StateNode2	DefaultTransition	StateBoolean2
StateBoolean2	TrueState	StateNode4
StateBoolean2	FalseState	StateStop1
StateTransition1	FromState	StateNode3
StateTransition1	ToState	StateNode4
StateNode4	DefaultTransition	StateLink1
StateLink1	Destination	StateNode1"
GOT=$(grep "^wire" "$WORK/out" | cut -f2- || true)
if [ "$GOT" != "$WANT" ]; then
    echo "FAIL: the wires made by dragging are not those aimed at"
    diff <(echo "$WANT") <(echo "$GOT") || true
    exit 1
fi
for _ in $(seq 30); do grep -q "Destination = StateNode1" "$WORK/ten.dfm" && break; sleep 0.1; done
for Line in "DefaultTransition = StateNode1" "TrueState = StateNode2" "FalseState = StateNode3" "FalseState = StateStop1" \
            "FromState = StateNode3" "ToState = StateNode4" "DefaultTransition = StateLink1" "Destination = StateNode1"; do
    grep -q "$Line" "$WORK/ten.dfm" || { echo "FAIL: the saved file lacks '$Line'"; cat "$WORK/ten.dfm"; exit 1; }
done
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
wait "$APP_PID" || { echo "FAIL: the program ended with an error"; cat "$WORK/err"; exit 1; }
APP_PID=""
echo "designer in a real window: a ten-state diagram dragged out of the palette and wired by dragging, saved"
