#include "QuickFix.h"

#include <algorithm>

#include "Wiring.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;
using namespace statmach;

namespace {

// Whether the links from Start lead, link after link, to Link.
bool LeadsTo(TStateControl* Start, const TStateLink* Link) {
    size_t Guard = 0;
    for (TStateControl* At = Start; At && Guard < 100000; ++Guard) {
        if (At == Link) return true;
        auto* L = dynamic_cast<TStateLink*>(At);
        if (!L) return false;
        At = L->Destination();
    }
    return false;
}

// The states Link could lead to without the run being refused there: any
// state control on its machine but itself, a link only when its links do
// not lead back here (a circle), a transition element only when it is
// drawn from nowhere or from this link.
std::vector<TStateControl*> Destinations(TStateLink* Link) {
    std::vector<TStateControl*> Out;
    TStateMachine* Machine = Link->StateMachine();
    if (!Machine) return Out;
    for (int32_t I = 0; I < Machine->ControlCount(); ++I) {
        auto* S = dynamic_cast<TStateControl*>(Machine->Controls(I));
        if (!S || S == Link || S->StateMachine() != Machine) continue;
        if (LeadsTo(S, Link)) continue;
        if (auto* T = dynamic_cast<TStateTransition*>(S); T && T->FromState() && T->FromState() != Link)
            continue;
        Out.push_back(S);
    }
    return Out;
}

} // namespace

TQuickFix QuickFixFor(const TProblem& Problem) {
    TQuickFix Fix;
    if (Problem.Components.empty()) return Fix;
    if (Problem.Code == "missing-branch") {
        auto* B = dynamic_cast<TStateBoolean*>(Problem.Components[0]);
        if (!B || !B->StateMachine()) return Fix;
        Fix.Kind = fkWireBranch;
        Fix.Subject = B;
        Fix.Property = B->TrueState() ? "FalseState" : "TrueState";
        Fix.Label = std::string("Wire the ") + (B->TrueState() ? "false" : "true") + " branch...";
    } else if (Problem.Code == "no-destination") {
        auto* L = dynamic_cast<TStateLink*>(Problem.Components[0]);
        if (!L || L->Destination()) return Fix;
        Fix.Offers = Destinations(L);
        if (Fix.Offers.empty()) return Fix;
        Fix.Kind = fkChooseDestination;
        Fix.Subject = L;
        Fix.Property = "Destination";
        Fix.Label = "Lead to";
    }
    return Fix;
}

TQuickFix QuickFixOn(TSession& Session, const std::string& Name) {
    for (const TProblem& P : Session.Problems())
        if (!P.Components.empty() && SameText(P.Components[0]->Name(), Name))
            if (TQuickFix Fix = QuickFixFor(P); Fix.Kind != fkNone) return Fix;
    return {};
}

void BeginFix(TSession& Session, const TQuickFix& Fix) {
    if (Fix.Kind != fkWireBranch) return;
    Session.Wiring().Begin(Fix.Subject, Fix.Property);
    Session.Note("wiring\t" + Fix.Subject->Name() + "\t" + Fix.Property);
}

void ChooseDestination(TSession& Session, const TQuickFix& Fix, TStateControl* Target) {
    if (Fix.Kind != fkChooseDestination) throw Exception("there is no destination to choose");
    if (std::find(Fix.Offers.begin(), Fix.Offers.end(), Target) == Fix.Offers.end()) {
        std::string Offered;
        for (TStateControl* S : Fix.Offers)
            Offered += (Offered.empty() ? "" : ", ") + S->Name();
        throw Exception((Target ? Target->Name() : std::string("nothing")) + " is not a state " +
                        Fix.Subject->Name() + " can lead to (it can lead to " + Offered + ")");
    }
    const std::string From = Fix.Subject->Name(), To = Target->Name();
    Session.SetProperty(From + ".Destination=" + To);
    Session.Note("wire\t" + From + "\tDestination\t" + To);
}

} // namespace designer
