#!/usr/bin/env bash
# The inspector's event rows, the component tree and the palette as a person
# meets them, in a real window on a virtual X display:
#   - a click on an event row (OnExitState) gives its editor the keys, a caret
#     shown; a name typed and Escape leave it as it was;
#   - a double-click on the empty row proposes the default pattern's name
#     (StateNode2ExitState), Return names the handler: one undo step;
#   - the row's drop-down offers the form's handlers of the event's kind, and
#     a click on one shares it;
#   - a state dropped from the palette, its handler named by a double-click
#     and Return: the tree still shows its class beside its name;
#   - View > Fit, whose entry lies over the palette, leaves no palette row
#     highlighted once the pointer has moved on (and one is while it is there).
# Screenshots (F12) are kept in the folder given, to be looked at.
#   real_window_inspector_test.sh DESIGNER SCREENCHECK [SHOTS]
set -euo pipefail
DESIGNER="$1"
CHECK="$2"
SHOTS="${3:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24
[ -z "$SHOTS" ] || { rm -rf "$SHOTS"; mkdir -p "$SHOTS"; }

cp "$(dirname "$0")/../../demo/Unit1.dfm" "$WORK/Unit1.dfm"
cd "$WORK"
origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png" "$WORK/Unit1.dfm"
read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"
sleep 0.5

said() { grep -v "^input	move" "$WORK/out" | tail -n 30; }
fail() { echo "FAIL: $1"; said; exit 1; }
expect() {
    for _ in $(seq 50); do grep -q "$1" "$WORK/out" && return 0; sleep 0.1; done
    fail "$2"
}
count() { grep -c "$1" "$WORK/out" || true; }
shot() {
    [ -n "$SHOTS" ] || return 0
    rm -f "$WORK/shot.png"; xdotool key F12
    for _ in $(seq 30); do [ -s "$WORK/shot.png" ] && break; sleep 0.1; done
    cp "$WORK/shot.png" "$SHOTS/$1.png" 2>/dev/null || true
}
click() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.25; xdotool click 1; sleep 0.4; }
double() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.25; xdotool click --repeat 2 --delay 80 1; sleep 0.5; }
# X Y PATTERN: a double-click given again (after Escape) until PATTERN is
# traced: on a busy machine the window may see its two presses as two clicks.
double_until() {
    for _ in 1 2 3; do
        double "$1" "$2"
        for _ in $(seq 10); do grep -q "$3" "$WORK/out" && return 0; sleep 0.1; done
        xdotool key Escape; sleep 0.3
    done
}
saved() {  # saves with Ctrl+S and waits for the file to be written again
    touch -d @0 "$WORK/Unit1.dfm"
    xdotool key ctrl+s
    for _ in $(seq 50); do [ "$(stat -c %Y "$WORK/Unit1.dfm")" != 0 ] && return 0; sleep 0.1; done
    fail "Ctrl+S did not save the form"
}
# The inspector's rows for a state node, as the window first lays it out.
EDITOR=1160 ARROW=1256 ENTER_ROW=279 EXIT_ROW=304

# ---------------------------------------------------------------- an event row
click 407 159  # "Turn page"
expect "^select	StateNode2$" "a click on 'Turn page' did not select StateNode2"
click $EDITOR $EXIT_ROW
expect "^handler	editing	StateNode2	OnExitState" "a click on the OnExitState row did not give its editor the keys"
shot event-editing
xdotool type --delay 40 "Leave"; xdotool key Escape
expect "^handler	cancel	StateNode2	OnExitState" "Escape did not leave the OnExitState row"
grep -q "^handler	StateNode2	OnExitState" "$WORK/out" && fail "a name typed and Escape named a handler"
# A double-click on the empty row proposes the default name; Return takes it.
double_until $EDITOR $EXIT_ROW "^handler	proposed	StateNode2	OnExitState"
expect "^handler	proposed	StateNode2	OnExitState" "a double-click on the empty OnExitState row proposed no name"
shot event-proposed
xdotool key Return
expect "^handler	StateNode2	OnExitState	StateNode2ExitState$" "Return did not name the proposed handler StateNode2ExitState"
shot event-named
saved
grep -q "OnExitState = StateNode2ExitState" "$WORK/Unit1.dfm" || fail "the saved form lacks OnExitState = StateNode2ExitState"
# One undo step takes it back, and only it.
xdotool key ctrl+z; sleep 0.4
saved
grep -q "OnExitState" "$WORK/Unit1.dfm" && fail "one undo did not take the handler's name back"
grep -q "OnEnterState = StateNode2EnterState" "$WORK/Unit1.dfm" || fail "the undo took more than the handler's name"
# The drop-down: the proposal first, then the form's handlers of the kind.
click $ARROW $EXIT_ROW
sleep 0.3
shot event-list
# Its first row proposes the name in the editor, as a double-click does; Return takes it.
NAMED=$(count "^handler	StateNode2	OnExitState	StateNode2ExitState$")
click 1120 $((EXIT_ROW + 28))
expect "^handler	proposed	StateNode2	OnExitState" "the drop-down's first row proposed no name"
xdotool key Return
for _ in $(seq 50); do [ "$(count "^handler	StateNode2	OnExitState	StateNode2ExitState$")" -gt "$NAMED" ] && break; sleep 0.1; done
[ "$(count "^handler	StateNode2	OnExitState	StateNode2ExitState$")" -gt "$NAMED" ] ||
    fail "the name the drop-down proposed and Return did not name the handler"
# Named, the list begins with (none), then the form's handlers: Button1Click shared.
click $ARROW $EXIT_ROW
sleep 0.3
shot event-list-named
click 1120 $((EXIT_ROW + 47))
expect "^handler	StateNode2	OnExitState	Button1Click$" "a click on Button1Click in the drop-down did not share that handler"
saved
grep -q "OnExitState = Button1Click" "$WORK/Unit1.dfm" || fail "the saved form lacks OnExitState = Button1Click"

# ---------------------------------------------------------------- the tree after a handler is named
# A state dragged from the palette onto the machine, below "Lick finger".
xdotool mousemove $((X + 100)) $((Y + 111)); sleep 0.2; xdotool mousedown 1; sleep 0.2
xdotool mousemove $((X + 160)) $((Y + 116)); sleep 0.15
xdotool mousemove $((X + OX + 190)) $((Y + OY + 200)); sleep 0.15
xdotool mousemove $((X + OX + 200)) $((Y + OY + 205)); sleep 0.2; xdotool mouseup 1; sleep 0.5
expect "^select	StateNode4$" "no state dropped from the palette"
double_until $EDITOR $ENTER_ROW "^handler	proposed	StateNode4	OnEnterState"
expect "^handler	proposed	StateNode4	OnEnterState" "a double-click on the dropped state's OnEnterState proposed no name"
xdotool key Return
expect "^handler	StateNode4	OnEnterState	StateNode4EnterState$" "Return did not name the dropped state's handler"
# The tree scrolled to its last row, the new state's (it once read "StateNode4: ").
xdotool mousemove $((X + 120)) $((Y + 450)); sleep 0.3; xdotool click --repeat 6 5; sleep 0.3
xdotool mousemove $((X + 600)) $((Y + 450)); sleep 0.4
shot tree-after-handler
saved
grep -q "object StateNode4: TStateNode" "$WORK/Unit1.dfm" || fail "the dropped state was not saved with its class"

# ---------------------------------------------------------------- a menu over the palette
# A point of the palette's first row (TStateMachine) right of its name, and
# what it shows: the panel's own colour unless the row is highlighted.
ROW_X=210 ROW_Y=90
pixel_is() {  # RRGGBB: whether that point of the window shows that colour
    xwd -id "$WIN" -silent >"$WORK/window.xwd"
    "$CHECK" colour "$WORK/window.xwd" "$ROW_X" "$ROW_Y" "$1" 2>/dev/null
}
xdotool mousemove $((X + 600)) $((Y + 450)); sleep 0.5
xwd -id "$WIN" -silent >"$WORK/window.xwd"
PLAIN=$("$CHECK" colour "$WORK/window.xwd" "$ROW_X" "$ROW_Y" 000000 2>&1 | sed -n 's/.* is \([0-9A-F]*\), not.*/\1/p' || true)
[ -n "$PLAIN" ] || PLAIN=000000
# The pointer over the row highlights it (so the check below can see one).
xdotool mousemove $((X + 150)) $((Y + 83)); sleep 0.5
pixel_is "$PLAIN" && fail "the palette row under the pointer is not highlighted: the check cannot see a highlight"
# View > Fit: its entry lies over that row.
click 104 11
click 100 94
expect "^zoom	" "View > Fit did nothing"
grep -q "^palette" "$WORK/out" && fail "a click on View > Fit over the palette picked a class"
shot fit-pointer-over-row
xdotool mousemove $((X + 600)) $((Y + 450)); sleep 0.5
shot fit-pointer-away
pixel_is "$PLAIN" || fail "the palette row under View > Fit stays highlighted after the pointer left it"
# A class picked from the palette is put down by Escape: no later click drops it.
xdotool mousemove $((X + 150)) $((Y + 83)); sleep 0.4
xdotool click 1; sleep 0.5
expect "^palette	TStateMachine" "a click on the palette's row did not pick its class"
DOWN=$(count "^palette	-")
xdotool mousemove $((X + 600)) $((Y + 450)); sleep 0.3
xdotool key Escape; sleep 0.5
[ "$(count "^palette	-")" -gt "$DOWN" ] || fail "Escape did not put the picked class down"

xdotool key ctrl+q; sleep 0.3
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+Q did not end the designer"
wait "$APP_PID" || fail "the designer ended with an error: $(cat "$WORK/err")"
APP_PID=""
echo "event rows, the tree and the palette in a real window: edited, proposed, named, undone, shared; no row left highlighted"
