#!/usr/bin/env bash
# File > Compare with... in a real window on a virtual X display: a state
# deleted by mouse and key, the menu entry, the form's own file offered and
# taken with Return; the change list shows, the removed state is marked where
# it was, a click on a change selects its component, and closing the list
# ends the comparison. Screenshots (F12) are kept beside the build when a
# folder is given.
set -euo pipefail
DESIGNER="$1"
SHOTS="${2:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
start_virtual_display 1280x800x24

cat >"$WORK/vending.dfm" <<'FORM'
object Vending: TVending
  Left = 0
  Top = 0
  ClientWidth = 400
  ClientHeight = 300
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 400
    Height = 300
    Options = [soInteractive, soVerifyTransitions]
    object Start: TStateStart
      Left = 16
      Top = 16
      DefaultTransition = Coin
    end
    object Coin: TStateNode
      Left = 120
      Top = 16
      Hint = 'Insert coin'
      DefaultTransition = Done
    end
    object Done: TStateStop
      Left = 240
      Top = 16
    end
  end
end
FORM
cp "$WORK/vending.dfm" "$WORK/vending.orig"
origin_known() { grep -q "^origin" "$WORK/out"; }
cd "$WORK"
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png" "$WORK/vending.dfm"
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
    echo "FAIL: $2"; tail -n 30 "$WORK/out"; exit 1
}
hold() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.3; }
click() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.25; xdotool click 1; sleep 0.4; }
sleep 0.5

# Coin selected on the form and deleted.
click $((OX + 140)) $((OY + 30))
expect "^select	Coin" "a click on Coin did not select it"
xdotool key Delete; sleep 0.4
expect "^modified" "Delete did not delete Coin"

# File > Compare with...: the form's own file is offered; Return takes it.
click 22 11; click 57 151
sleep 0.3
hold Return
expect "^compare	$WORK/vending.dfm	2$" "File > Compare with... did not compare with the form's file"
expect "^change	Start: DefaultTransition Coin -> (none)$" "the rewired reference is not in the list"
expect "^change	Coin: removed (TStateNode from Machine)$" "the removed state is not in the list"
sleep 0.5
shot compared

# The list lies at the right, under the inspector; a click on its first change selects Start.
click 1030 505
expect "^select	Start$" "a click on Start's change did not select Start"
shot selected
# Closing the list ends the comparison.
click 1257 430
expect "^compare	end" "closing the list did not end the comparison"
cmp -s "$WORK/vending.dfm" "$WORK/vending.orig" || { echo "FAIL: the form file changed"; exit 1; }
echo "designer's Compare with... in a real window: the list, its marks, a click, the end"
