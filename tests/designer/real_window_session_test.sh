#!/usr/bin/env bash
# A person's first hour, whole, in real windows on a virtual X display, as
# README and the guide lead a newcomer through it:
#   - a new form in the designer: a machine dragged out of the palette and
#     made larger, four states dragged onto it, wired by dragging from their
#     ports; the form renamed Vending with F2, and its class renamed with it
#     (the offer that follows); saved with Ctrl+S as Vending.dfm, the name it offers;
#   - Run mode (F9) and Start: the run ends; Run > Save coverage... offers
#     Vending.cov; back to design, File > Generate header writes Vending_form.h;
#   - the build tree installed into a prefix (cmake --install), and a program
#     of the form built with statmach_add_forms against that prefix alone;
#   - the program run in its own window with STATMACH_LIVE=wait: its diagram is
#     there, held at its first state;
#   - File > Attach to program... in the same designer window: a click on a
#     state sets a breakpoint, Record, Continue: the program holds before the
#     state, and both windows show it; Continue: the run ends, and the live
#     view says Ended (never Running) while the program runs on; Detach writes
#     the recording;
#   - back to design, File > Replay trace... plays the recording again.
# Each step waits on the designer's trace lines, never on time alone.
# Screenshots of both windows are kept in the folder given, and looked at.
#   real_window_session_test.sh DESIGNER BUILD_TREE SCREENCHECK [SHOTS]
set -euo pipefail
DESIGNER="$1"
BUILD="$2"
CHECK="$3"
SHOTS="${4:-}"
source "$(dirname "$0")/../common/virtual_display.sh"
# Wide enough for the program's window beside the designer's, which is
# centred and not moved (without a window manager SDL would not learn its new
# place, and Dear ImGui's pointer would miss the panels).
start_virtual_display 3000x1100x24
mkdir -m 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run"
INSTALL_PID=""
PROGRAM_PID=""
finish() {
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
    [ -n "$INSTALL_PID" ] && kill "$INSTALL_PID" 2>/dev/null || true
    cleanup
}
trap finish EXIT
[ -z "$SHOTS" ] || { rm -rf "$SHOTS"; mkdir -p "$SHOTS"; }

# Installed as README says (any prefix), while the diagram is drawn.
cmake --install "$BUILD" --prefix "$WORK/prefix" --strip >"$WORK/install.log" 2>&1 &
INSTALL_PID=$!

# The person's project folder: the form, the program and its build live here.
P="$WORK/vending"
mkdir "$P"
cd "$P"

said() { grep -v "^input	move" "$WORK/out" | tail -n 40; }
fail() {
    echo "FAIL: $1"
    said
    [ $# -lt 2 ] || cat "$2"
    exit 1
}
# Waits (up to about TENTHS tenths of a second, 300 by default) for a line of
# the designer's trace that matches PATTERN.
expect() {
    for _ in $(seq "${3:-300}"); do grep -q "$1" "$WORK/out" && return 0; sleep 0.1; done
    fail "$2"
}
count() { grep -c "$1" "$WORK/out" || true; }
# Waits for the Nth line that matches PATTERN.
expect_count() {
    for _ in $(seq 300); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.1; done
    fail "$3"
}
# What must not be in the trace after its first SINCE lines.
refuse_since() {
    if tail -n +$(($1 + 1)) "$WORK/out" | grep -q "$2"; then fail "$3"; fi
}
# Waits until what the run panel says of the run (its last status line) is WORDS.
status_is() {
    for _ in $(seq 300); do [ "$(grep "^status	" "$WORK/out" | tail -n 1)" = "status	$1" ] && return 0; sleep 0.1; done
    fail "$2"
}
wait_file() {  # FILE PATTERN WHAT
    for _ in $(seq 300); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
    fail "$3"
}

origin_known() { grep -q "^origin" "$WORK/out"; }
start_window "statmach-designer" origin_known "$DESIGNER" --trace --screenshot "$WORK/shot.png"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
origin() { read -r _ OX OY < <(grep "^origin" "$WORK/out" | tail -n 1); }
origin
sleep 0.5

# Pictures of the designer's window and of the program's, numbered in the
# order taken (X dumps: while a dialog is up it has the designer's keys, F12 too).
SHOT=0
picture() {  # WINDOW WHOSE NAME
    [ -n "$SHOTS" ] || return 0
    SHOT=$((SHOT + 1))
    xwd -id "$1" -silent >"$WORK/picture.xwd"
    "$CHECK" png "$WORK/picture.xwd" "$SHOTS/$(printf %02d "$SHOT")-$2-$3.png" || fail "no picture of the $2's window"
}
# The pointer out of the way first (no hover highlight in the picture).
shot() { xdotool mousemove $((X + 600)) $((Y + 790)); sleep 0.4; picture "$WIN" designer "$1"; }
program_shot() { picture "$PWIN" program "$1"; }
# A point of the window, of the form, and a click there.
click() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.25; xdotool click 1; sleep 0.4; }
at() { echo $((X + OX + $1)) $((Y + OY + $2)); }
onform() { xdotool mousemove $(at "$1" "$2"); sleep 0.25; xdotool click 1; sleep 0.4; }
# The palette's rows, as the window first lays it out.
declare -A ROW=([TStateMachine]=83 [TStateNode]=111 [TStateStart]=223 [TStateStop]=251)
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
# A menu of the bar, then its entry (both by their place in the window).
menu() { click "$1" 11; click "$2" "$3"; }

# ---------------------------------------------------------------- drawing
shot new
drop TStateMachine 16 16
expect "^select	StateMachine1" "no machine dragged from the palette"
# Its bottom right grab handle (185 x 41 from 16,16) dragged out.
drag 201 57 500 120
# The machine's client area begins 2 pixels in: states by their top left corner there.
M=18
declare -A AT
place() { drop "$1" $((M + $3)) $((M + $4)); AT[$2]="$3 $4 69"; }  # CLASS NAME X Y (69 x 41)
place TStateStart StateStart1 16 16
place TStateNode StateNode1 128 16
place TStateNode StateNode2 240 16
place TStateStop StateStop1 352 16
wire() {  # FROM TO: select FROM, drag from its port to TO's middle
    read -r FX FY FW <<<"${AT[$1]}"; read -r TX TY TW <<<"${AT[$2]}"
    onform $((M + FX + FW / 2)) $((M + FY + 20))
    drag $((M + FX + FW + 7)) $((M + FY - 7)) $((M + TX + TW / 2)) $((M + TY + 20))
}
wire StateStart1 StateNode1
wire StateNode1 StateNode2
wire StateNode2 StateStop1
WANT="StateStart1	DefaultTransition	StateNode1
StateNode1	DefaultTransition	StateNode2
StateNode2	DefaultTransition	StateStop1"
[ "$(grep "^wire" "$WORK/out" | cut -f2- || true)" = "$WANT" ] || fail "the wires dragged are not those aimed at"
shot drawn

# The form renamed with F2 (a click on the form where the machine is not
# selects it). Renaming the form asks whether to rename its class too: the
# Return that committed the name must not answer that as well.
onform 560 400
expect "^select	Form1$" "a click on the form beside the machine did not select the form"
xdotool key F2
expect "^rename	editing	Form1" "F2 did not start renaming the form"
CHANGES=$(count "^modified")
xdotool type --delay 40 "Vending"; xdotool key Return
expect "^rename	commit" "Return did not rename the form"
expect "^offer	class	TVending" "renaming the form did not offer to rename its class"
sleep 1
shot class-offer
[ "$(count "^modified")" = $((CHANGES + 1)) ] ||
    fail "the Return that renamed the form also answered the question of its class, unseen"
xdotool key Return
expect_count "^modified" $((CHANGES + 2)) "Return did not rename the form's class"
# Saved with Ctrl+S: a new form asks for its file's name, and offers its own.
sleep 0.3
xdotool key ctrl+s; sleep 0.8
shot save-as
xdotool key Return
wait_file "$P/Vending.dfm" "object Vending: TVending" \
    "Ctrl+S and Return did not save the form as Vending.dfm (its own name) with its class TVending"
for Line in "DefaultTransition = StateNode1" "DefaultTransition = StateNode2" "DefaultTransition = StateStop1"; do
    grep -q "$Line" "$P/Vending.dfm" || fail "the saved form lacks '$Line'" "$P/Vending.dfm"
done
cp "$P/Vending.dfm" "$WORK/Vending.saved"

# ---------------------------------------------------------------- Run mode
xdotool mousemove $((X + 600)) $((Y + 790)); sleep 0.2
xdotool key F9
status_is "Ready: press Start" "F9 did not enter Run mode"
click 930 60  # Start
expect "^ended	nowhere to go" "Run mode's Start did not run the diagram to its end"
[ "$(count "^enter	")" = 4 ] || fail "Run mode did not enter the four states"
status_is Ended "the Run panel does not say Ended after the run"
shot run-mode
# Run > Save coverage... offers the form's name with the coverage's extension.
menu 147 185 98  # Save coverage... (below Cover the rest and Open coverage...)
sleep 0.5
shot save-coverage
xdotool key Return
expect "^saved	coverage	Vending.cov" "Run > Save coverage... and Return did not save Vending.cov"
grep -q "^state StateStop1 1" "$P/Vending.cov" || fail "the coverage saved is not the run's" "$P/Vending.cov"
cmp -s "$P/Vending.dfm" "$WORK/Vending.saved" || fail "saving the coverage changed the form's file"
xdotool mousemove $((X + 600)) $((Y + 790)); sleep 0.2
xdotool key F9
sleep 0.5
# File > Generate header: Vending_form.h beside the form.
menu 22 61 132
wait_file "$P/Vending_form.h" "class TVendingBase" "File > Generate header did not write Vending_form.h"
shot header

# ---------------------------------------------------------------- the program
wait "$INSTALL_PID" || fail "cmake --install of the build tree failed" "$WORK/install.log"
INSTALL_PID=""
cat >"$P/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.25)
project(vending LANGUAGES CXX)
find_package(Statmach CONFIG REQUIRED)
add_executable(vending main.cpp)
target_link_libraries(vending PRIVATE Statmach::statmach Statmach::statmach_live)
statmach_add_forms(vending Vending.dfm)
END
cat >"$P/main.cpp" <<'END'
// The vending machine drawn in the designer, in a window of its own; with
// STATMACH_LIVE=1 (or wait) the designer can attach to it.
#include <iostream>
#include <memory>
#include <string>

#include "Vending_form.h"
#include <platform/Application.h>
#include <platform/backend/Sdl.h>
#include <statmach/live/Live.h>

using namespace platform;

class TVending : public TVendingBase {
public:
    using TVendingBase::TVendingBase;

protected:
    ~TVending() override = default;
};

int main() {
    std::string Why;
    std::unique_ptr<TWindowSystem> Window = OpenSdlWindowSystem(Why);
    if (!Window) {
        std::cerr << "vending: no window: " << Why << '\n';
        return 1;
    }
    Application->SetWindowSystem(std::move(Window));
    statmach::RegisterStatmachClasses();
    TVending* Form = nullptr;
    try {
        Application->CreateForm(Form);
    } catch (const Exception& E) {
        std::cerr << "vending: " << E.Message() << '\n';
        return 1;
    }
    statmach::live::StartLiveEndpointFromEnvironment();
    Form->Show();
    Form->StateMachine1->Execute();
    Application->Run();  // until the window is closed
    statmach::live::StopLiveEndpoint();
    return 0;
}
END
cmake -S "$P" -B "$P/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_PREFIX_PATH="$WORK/prefix" >"$WORK/configure.log" 2>&1 || fail "the program did not configure" "$WORK/configure.log"
cmake --build "$P/build" >"$WORK/build.log" 2>&1 || fail "the program did not build" "$WORK/build.log"
grep -q "Vending_form.h" "$WORK/build.log" || fail "statmach_add_forms did not compile the form" "$WORK/build.log"

STATMACH_LIVE=wait "$P/build/vending" >"$WORK/program.out" 2>"$WORK/program.err" &
PROGRAM_PID=$!
PWIN=""
for _ in $(seq 300); do
    PWIN=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | head -n 1 || true)
    [ -n "$PWIN" ] && break
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended at once" "$WORK/program.err"
    sleep 0.1
done
[ -n "$PWIN" ] || fail "the program's window did not appear" "$WORK/program.err"
# Beside the designer's window, not over it.
xdotool windowmove "$PWIN" 2200 0
# A point of state N (0 to 3, left to right) above its caption, in the
# program's window (whose client area is the form's) and in the designer's
# picture of the form.
inside() { echo $((M + 16 + $1 * 112 + 34)) $((M + 16 + 8)); }
# Waits until the program's window shows state N as its current one: red.
program_shows() {
    for _ in $(seq 100); do
        xwd -id "$PWIN" -silent >"$WORK/program.xwd"
        "$CHECK" colour "$WORK/program.xwd" $(inside "$1") FF0000 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
# Its diagram is there: the first state, held until a designer continues.
program_shows 0 || { program_shot not-held; fail "the program's window does not show its diagram held at StateStart1" "$WORK/program.err"; }
program_shot held-first

# ---------------------------------------------------------------- attached
menu 22 68 170
sleep 1
shot attach-list
click 90 100
expect "^live	attached to vending (pid $PROGRAM_PID)" "File > Attach to program... did not attach to the program"
status_is Paused "the live view does not say the program is held at its first state"
origin
sleep 0.5
shot attached
# A click on StateNode2: a breakpoint there.
onform $(inside 2)
expect "^break	StateNode2" "a click on StateNode2 set no breakpoint"
# Record (the panel's file name as it stands), then Continue.
click 1144 129
expect "^live	recording to $P/live.trace" "Record did not start a recording"
click 1041 79
expect "^pause	StateNode2" "the program did not hold before the breakpoint's state"
status_is Paused "the live view does not say the program is held at the breakpoint"
shot held-at-breakpoint
# The program's own window holds StateNode2 too.
program_shows 2 || { program_shot not-held; fail "the program's window does not show StateNode2 held"; }
program_shot held-at-breakpoint
# Continue: the run ends while the program runs on, and the view says Ended.
click 1041 79
expect "^ended	nowhere to go" "the program's run did not end"
status_is Ended "the live view does not say Ended after the program's run ended"
sleep 1
refuse_since "$(grep -n "^status	Ended" "$WORK/out" | tail -n 1 | cut -d: -f1)" "^status	" \
    "the live view changed its word after the run ended"
kill -0 "$PROGRAM_PID" || fail "the program ended with its machine's run" "$WORK/program.err"
shot ended
program_shows 3 || fail "the program's window does not show StateStop1 at the end"
program_shot ended
# Detach: the recording is written; the program runs on.
click 1105 79
wait_file "$P/live.trace" "^ended	" "Detach did not write the recording"
kill -0 "$PROGRAM_PID" || fail "the program ended when the designer detached" "$WORK/program.err"

# ---------------------------------------------------------------- replay
click 1186 79  # Back to design
sleep 0.5
# File > Replay trace... offers the recording the live view wrote.
menu 22 53 189
sleep 0.8
shot replay-offered
# The program's window, shown last, took the keyboard: without a window
# manager nothing gives it back on a click, so the designer's is focused as a
# window manager would on that click.
xdotool windowfocus "$WIN"; sleep 0.3
xdotool key Return
replaying() { xdotool getwindowname "$WIN" | grep -q "^live.trace (vending, pid $PROGRAM_PID, replay)"; }
for _ in $(seq 100); do replaying && break; sleep 0.1; done
replaying || fail "File > Replay trace... and Return did not open the recording"
origin
sleep 0.5
shot replay
# A breakpoint at the last state; Play stops there.
onform $(inside 3)
expect "^break	StateStop1" "a click on StateStop1 in the replay set no breakpoint"
click 928 79
expect "^stopped	StateStop1" "the replay did not play the run to its last state"
shot replayed

# ---------------------------------------------------------------- the end
kill -TERM "$PROGRAM_PID"
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=""
[ "$status" = 0 ] || fail "the program ended with status $status" "$WORK/program.err"
xdotool windowfocus "$WIN"; sleep 0.3
xdotool key ctrl+q; sleep 0.3
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+Q did not end the designer"
wait "$APP_PID" || fail "the designer ended with an error" "$WORK/err"
APP_PID=""
echo "a person's first hour in real windows: drawn, class set, saved, run, coverage, header, built, run, attached, recorded, replayed"
