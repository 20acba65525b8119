#pragma once
// Quick fixes for the problems where the mend is plain: a decision missing a
// branch starts the wiring gesture from that branch (the one the problem
// names); a link without a destination is offered the states it could lead
// to. What a problem's reference is and where it may lead is read from the
// kind's own description. Each fix is one undo
// step, as the same edit made by hand is.

#include <string>
#include <vector>

#include "Session.h"

namespace statmach {
class TStateControl;
}

namespace designer {

enum TFixKind {
    fkNone,
    fkWireBranch,       // wire Property of the decision to a state the user points at
    fkChooseDestination // set the link's Destination to one of Offers
};

struct TQuickFix {
    TFixKind Kind = fkNone;
    statmach::TStateControl* Subject = nullptr;
    std::string Property;                         // the problem's reference: "TrueState", "Destination"...
    std::vector<statmach::TStateControl*> Offers; // fkChooseDestination: in the machine's order
    // What a menu says: "Wire the false branch...", "Lead to".
    std::string Label;
};

// The quick fix for Problem; Kind fkNone when it has none. Good while the
// problem is (until the next change).
TQuickFix QuickFixFor(const statmach::TProblem& Problem);
// The fix for the first problem told on the component named Name that has
// one, and is about the reference Property when that is given ("FalseState",
// case-insensitive); Kind fkNone when none has.
TQuickFix QuickFixOn(TSession& Session, const std::string& Name, const std::string& Property = {});

// Starts the wiring gesture from the missing branch (fkWireBranch).
void BeginFix(TSession& Session, const TQuickFix& Fix);
// Sets the link's Destination to Target, one undo step; raises (changing
// nothing) when Target is not among the offers or the link refuses it.
void ChooseDestination(TSession& Session, const TQuickFix& Fix, statmach::TStateControl* Target);

} // namespace designer
