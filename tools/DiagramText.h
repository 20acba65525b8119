#pragma once
// A form's state diagrams as text for other tools (SCXML, Graphviz DOT,
// Mermaid). DOT and Mermaid are written here; SCXML, out and in, in
// ScxmlExport.cpp and ScxmlImport.cpp (tools/Scxml.h).

#include <string>
#include <utility>
#include <vector>

#include "platform/Stream/StoredForm.h"
#include "statmach/Statmach.h"
#include "tools/Scxml.h"

namespace diagram_text {

enum TFormat { fmScxml, fmDot, fmMermaid };

// Machine's diagram in Format; Warnings gets what could not be carried
// whole (a caption's bytes that are not UTF-8). Stored, the form's read
// context, gives the event handlers' names and the properties as the file
// gave them.
std::string WriteMachine(TFormat Format, statmach::TStateMachine* Machine,
                         const platform::TStoredForm* Stored, std::vector<std::string>& Warnings);

// The state machines of a form, in the form's order.
void FindMachines(platform::TComponent* Root, std::vector<statmach::TStateMachine*>& Out);
// Drops from Machines those a sub-state of another machine in the list runs:
// each is written inside its sub-state, not on its own.
void DropSubmachines(std::vector<statmach::TStateMachine*>& Machines);

// Where the run goes from a state: one reference that leads out.
struct TEdge {
    statmach::TStateControl* From;
    statmach::TStateControl* To;
    std::string Event;  // empty: eventless
};

// One machine as the writers see it: its states in the form's order, where
// each leads, captions fit for text, and the records the form was read from.
struct TMachineView {
    // Machine's states that the exports write; raises when a sub-state of it
    // runs, at any depth, a machine that holds it (the text would never end).
    static TMachineView Of(statmach::TStateMachine* Machine, const platform::TStoredForm* Stored);

    statmach::TStateMachine* Machine;
    std::vector<statmach::TStateControl*> States;  // in the form's order
    const platform::TStoredForm* Stored;
    std::vector<std::string> Warnings;

    bool Has(const statmach::TStateControl* C) const;
    // The start state, else the machine's current state; nil for neither.
    statmach::TStateControl* Initial() const;
    // C's hint as valid UTF-8 without control characters (a warning when
    // anything had to go): what SCXML carries back.
    std::string Hint(const statmach::TStateControl* C);
    // What the picture shows on C, fit for text: its hint, else its name.
    std::string Caption(const statmach::TStateControl* C);
    // Where the run goes from C to states of this machine, in the order the
    // engine tries them.
    std::vector<TEdge> Edges(statmach::TStateControl* C) const;
    // The event handlers the file names for C, as (property, method).
    std::vector<std::pair<std::string, std::string>> Handlers(const platform::TComponent* C) const;

private:
    // Text of C's as CleanText leaves it, a warning when anything had to go.
    std::string Fit(const statmach::TStateControl* C, const std::string& Text);
};

// The kind of a state control as the exports name it ("start", "node",
// "stop", "decision", "transition", "link"): its kind's own name.
std::string KindOf(const statmach::TStateControl* C);

// Text as valid UTF-8 without the control characters XML cannot carry;
// Changed tells when anything had to be replaced by '?'.
std::string CleanText(const std::string& S, bool& Changed);

} // namespace diagram_text
