#pragma once
// The levels of a form whose sub-states run other machines of the form, and
// which one the view shows. The top level is the whole form; below it each
// level is one machine, shown alone on a page of its own, reached through
// the sub-state that runs it (or opened by its name). The way there is the
// breadcrumb, "Form1 > Checkout > Payment".
//
// A level is kept by the names of its sub-state and machine, never by
// pointer: an undo reads the form again and frees every component, and the
// way is found again by name in whichever form is shown (the designed one,
// or the running copy of Run mode).

#include <string>
#include <vector>

#include "platform/Component.h"
#include "statmach/Statmach.h"

namespace designer {

// One level below the form: the machine shown, and the sub-state it was
// opened from.
struct TCrumb {
    std::string Via;      // the sub-state that runs it; "" for a machine opened by its own name
    std::string Machine;  // the machine the page shows
    friend bool operator==(const TCrumb&, const TCrumb&) = default;
    // What the breadcrumb shows: the sub-state, else the machine.
    const std::string& Label() const { return Via.empty() ? Machine : Via; }
};

// The machine Form's component Name is, when it is one; nil otherwise.
statmach::TStateMachine* MachineNamed(platform::TComponent* Form, const std::string& Name);
// The first sub-state of Form (in the form's order) that runs Machine; nil when none does.
statmach::TStateControl* RunnerOf(platform::TComponent* Form, const statmach::TStateMachine* Machine);
// Whether some sub-state of Form runs a machine.
bool HasSubdiagrams(platform::TComponent* Form);
// The machine on whose page C shows: a state's machine, a machine itself;
// nil for anything else (the form's own page).
statmach::TStateMachine* HolderOf(platform::TComponent* C);
// The way from the form down to Machine's own page through the sub-states
// that run it, outermost first; empty for a machine no sub-state runs (it
// shows on the form's page). A recursion (which the checks report) ends the way.
std::vector<TCrumb> WayTo(platform::TComponent* Form, const statmach::TStateMachine* Machine);
// Where a run is, as levels: from Top through each current state that runs
// a sub-machine with a state of its own, outermost first; empty while Top is
// in no such state.
std::vector<TCrumb> RunWay(statmach::TStateMachine* Top);

class TLevels {
public:
    // The way from the form to the page shown; empty: the whole form.
    const std::vector<TCrumb>& Path() const { return FPath; }
    void SetPath(std::vector<TCrumb> Path) { FPath = std::move(Path); }
    // How many crumbs of the way are there in Form (the rest are gone).
    size_t Resolved(platform::TComponent* Form) const;
    // Cuts the way at its first crumb whose machine Form no longer has; true when it was cut.
    bool Prune(platform::TComponent* Form);
    // The machine the page shows in Form; nil for the whole form.
    statmach::TStateMachine* Page(platform::TComponent* Form) const;
    // The form's name, then each crumb's label; as many as Form has.
    std::vector<std::string> Labels(platform::TComponent* Form) const;
    // A component on the way was renamed.
    void Renamed(const std::string& Old, const std::string& New);

private:
    std::vector<TCrumb> FPath;
};

} // namespace designer
