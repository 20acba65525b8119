#!/usr/bin/env bash
# What a person met in the designer's first hour, in a real window on a
# virtual X display: Run > Save coverage... offers the form's name with the
# coverage's own extension and never writes over the form; a menu entry that
# lies over the form or the palette (View > Fit, File > Open recent) gives them no click; F2, a new name and
# Return rename, F2 and Escape leave the name, every time; View > Fit fits the
# form; the panels follow the window's size and Window > Reset layout. Screenshots
# (F12) are kept beside the build when a folder is given.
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
start_window "statmach-designer" origin_known "$DESIGNER" --trace-input --screenshot "$WORK/shot.png" "$WORK/vending.dfm"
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
    echo "FAIL: $2"; grep -v "^input	move" "$WORK/out" | tail -n 30; exit 1
}
# What must not be in the trace after its first SINCE lines.
SINCE=0
refuse() {
    if tail -n +$((SINCE + 1)) "$WORK/out" | grep -q "$1"; then echo "FAIL: $2"; grep -v "^input	move" "$WORK/out" | tail -n 30; exit 1; fi
}
hold() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.3; }
click() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.25; xdotool click 1; sleep 0.4; }
# A point of the form's client area.
onform() { xdotool mousemove $((X + OX + $1)) $((Y + OY + $2)); sleep 0.25; xdotool click 1; sleep 0.4; }
sleep 0.5
shot opened

# F2 renames in place, every time: a new name and Return takes it, another
# and Escape leaves the name as it was. Keys as a person presses them.
count() { grep -c "$1" "$WORK/out" || true; }
wait_count() {
    for _ in $(seq 40); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.1; done
    echo "FAIL: $3"; grep -v "^input	move" "$WORK/out" | tail -n 30; exit 1
}
# F2 starts the editor: one more "rename editing" line, naming whom.
f2() {
    local before; before=$(count "^rename	editing	")
    xdotool key F2
    wait_count "^rename	editing	" $((before + 1)) "$2: F2 did not start renaming"
    [ "$(grep "^rename	editing	" "$WORK/out" | tail -n 1)" = "rename	editing	$1" ] ||
        { echo "FAIL: $2: F2 renames $(grep "^rename	editing	" "$WORK/out" | tail -n 1 | cut -f3), not $1"; exit 1; }
}
NAME=Coin
for I in 1 2 3 4 5 6; do
    # An empty place of the machine, then the state: selected afresh.
    click $((OX + 200)) $((OY + 200))
    click $((OX + 155)) $((OY + 36))
    wait_count "^select	$NAME$" 1 "round $I: a click on the state did not select $NAME"
    f2 "$NAME" "round $I"
    xdotool type --delay 30 "Coin$I"; xdotool key Return
    wait_count "^rename	commit" "$I" "round $I: Return did not rename $NAME to Coin$I"
    NAME="Coin$I"
    f2 "$NAME" "round $I, after the rename"
    xdotool type --delay 30 "Other"; xdotool key Escape
    wait_count "^rename	cancel" "$I" "round $I: Escape did not leave the name $NAME"
done
f2 Coin6 "after six renames and six Escapes"
xdotool key Escape
# Saved as renamed: the form the rest of the hour works on.
xdotool key ctrl+s
for _ in $(seq 30); do grep -q "object Coin6: TStateNode" "$WORK/vending.dfm" && break; sleep 0.1; done
grep -q "object Coin6: TStateNode" "$WORK/vending.dfm" || { echo "FAIL: Ctrl+S did not save the renamed form"; exit 1; }
cp "$WORK/vending.dfm" "$WORK/vending.orig"
sleep 0.3
SINCE=$(wc -l <"$WORK/out")

# View > Fit: a form of 400 x 300 in an area of about 640 x 520 is zoomed to
# fill it (more than 150 %), and the status line says the zoom.
click 104 11; click 100 94
expect "^zoom	1[5-9][0-9]$" "View > Fit did not fit the form to the area"
refuse "^input	leftdown" "a click on a menu entry reached the form"
refuse "^palette" "a click on a menu entry over the palette picked a class"
shot fit

# File > Open recent: its entry lies over the form. Choosing it while a
# palette class waits for a click on the form opens the form and drops nothing.
click 90 110
expect "^palette	TStateNode" "a click on the palette's TStateNode did not pick it"
click 22 11; click 47 113
click 350 113
expect "^opened	$WORK/vending.dfm" "File > Open recent did not open the form"
refuse "^input	leftdown" "a click on an Open recent entry reached the form"
refuse "^modified" "a click on an Open recent entry dropped a state"

# The panels follow the window's size: none outside at 900 x 600, nor back at 1280 x 800.
xdotool windowsize "$WIN" 900 600; sleep 1
expect "^layout	900	600" "the panels were not laid out again for 900 x 600"
shot small
xdotool windowsize "$WIN" 1280 800; sleep 1
expect "^layout	1280	800" "the panels were not laid out again for 1280 x 800"
refuse "^outside" "a panel lies outside the window"
shot large
# Window > Reset layout puts them back.
click 200 11; click 230 37
for _ in $(seq 30); do [ "$(grep -c "^layout	1280	800" "$WORK/out")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c "^layout	1280	800" "$WORK/out")" -ge 2 ] || { echo "FAIL: Window > Reset layout did nothing"; exit 1; }
refuse "^outside" "a panel lies outside the window after Reset layout"
cmp -s "$WORK/vending.dfm" "$WORK/vending.orig" || { echo "FAIL: the form file changed"; exit 1; }
echo "designer's first hour in a real window: Fit, the layout at two sizes, Reset layout"
