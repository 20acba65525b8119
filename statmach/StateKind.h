#pragma once
// What a kind of state is, told once by the kind itself: its name, what it
// means to a run, and its references with their property names and
// directions. The checks, the exports and imports, the layout and the
// designer's wiring and quick fixes read this description; none of them
// tells the kinds apart by class. A new kind describes itself in its own
// file and is registered in Register.cpp.
// Threads: the table is filled at start-up (RegisterStatmachClasses) and
// only read afterwards; any thread may read it then.

#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace platform {
class TClassInfo;
}

namespace statmach {

// What a kind means to a run, beyond where its references lead.
enum TStateTrait {
    // A run starts here: the checks count it as a start, the layout puts it
    // first, an export names it the initial state.
    stStartsRun,
    // Entering it ends the run: it leads nowhere and has no reference leading out.
    stEndsRun,
    // Entering it goes on at once along its reference, without a handler of
    // its own: a circle of such states never reaches a state.
    stPassesOn,
    // Its references leading out are only where the run goes unless its
    // handlers choose another state; transition elements that come from it
    // add steps. A kind without this trait goes only where its references lead.
    stCodeChooses,
    // Entering it runs another machine of the form (the state's SubMachine)
    // until that machine reaches a stop state; then its references lead on.
    stRunsMachine,
};
using TStateTraits = platform::Set<TStateTrait>;

// rdOut: the run goes from the control to the target (DefaultTransition,
// TrueState, ToState, Destination). rdIn: the run comes from the target into
// the control (FromState); its connector is drawn from the target.
enum TReferenceDirection { rdOut, rdIn };

// One reference property of a kind.
struct TStateReferenceInfo {
    // The published property that holds it, set through its writer: "TrueState".
    const char* Property;
    // Whether the run leaves along it (rdOut) or comes in (rdIn).
    TReferenceDirection Direction;
    // What people call it, for messages and menus: "the true branch".
    const char* Title;
    // The event a text export names the step by ("yes", "no"); "" for a step
    // taken without one.
    const char* Event;
};

// What a kind of state is, as the tools ask it: its name, its class, its traits and its references.
struct TStateKind {
    // As checks, exports and imports name the kind: "decision".
    const char* Name;
    // The class that implements it; descendants of it are of this kind too.
    const platform::TClassInfo* Class;
    // What the kind does in a run and on the diagram.
    TStateTraits Traits;
    // In connector order (the order of the "Connectors" values in a form file).
    std::vector<TStateReferenceInfo> References;

    // The reference named Property (case-insensitive, as the form reader
    // matches names); nil when the kind has none.
    const TStateReferenceInfo* FindReference(std::string_view Property) const;
};

// Adds Kind to the table, once; a second kind of the same name or class
// replaces nothing and raises.
void RegisterStateKind(const TStateKind& Kind);
// Every registered kind, in registration order.
const std::vector<const TStateKind*>& StateKinds();
// The kind named Name; nil when there is none.
const TStateKind* FindStateKind(std::string_view Name);
// The kind of Class: the one registered for it or its nearest ancestor; nil
// for a class that is no registered kind of state.
const TStateKind* StateKindOfClass(const platform::TClassInfo& Class);

} // namespace statmach
