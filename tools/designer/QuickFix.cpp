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

// Whether the states from Start that pass the run on at once (links) lead,
// one after the other, to Link.
bool LeadsTo(TStateControl* Start, const TStateControl* Link) {
    size_t Guard = 0;
    for (TStateControl* At = Start; At && Guard < 100000; ++Guard) {
        if (At == Link) return true;
        if (!At->Kind().Traits.Contains(stPassesOn)) return false;
        TStateControl* Next = nullptr;
        for (const TStateReference& R : At->References())
            if (R.LeadsOut()) {
                Next = R.Target();
                break;
            }
        At = Next;
    }
    return false;
}

// The states Subject could lead to without the run being refused there: any
// state control on its machine but itself, one that passes on (a link) only
// when that does not lead back here (a circle), one that names where it
// comes from (a transition element) only when that is nowhere or Subject.
std::vector<TStateControl*> Destinations(TStateControl* Subject) {
    std::vector<TStateControl*> Out;
    TStateMachine* Machine = Subject->StateMachine();
    if (!Machine) return Out;
    for (int32_t I = 0; I < Machine->ControlCount(); ++I) {
        auto* S = dynamic_cast<TStateControl*>(Machine->Controls(I));
        if (!S || S == Subject || S->StateMachine() != Machine) continue;
        if (LeadsTo(S, Subject)) continue;
        bool FromElsewhere = false;
        for (const TStateReference& R : S->References())
            FromElsewhere |= !R.LeadsOut() && R.Target() && R.Target() != Subject;
        if (FromElsewhere) continue;
        Out.push_back(S);
    }
    return Out;
}

} // namespace

TQuickFix QuickFixFor(const TProblem& Problem) {
    TQuickFix Fix;
    if (Problem.Components.empty() || Problem.Property.empty()) return Fix;
    auto* S = dynamic_cast<TStateControl*>(Problem.Components[0]);
    if (!S || !S->StateMachine()) return Fix;
    const TStateReference* R = S->FindReference(Problem.Property);
    if (!R || R->Target()) return Fix;
    if (Problem.Code == "missing-branch") {
        Fix.Kind = fkWireBranch;
        Fix.Subject = S;
        Fix.Property = R->Property();
        Fix.Label = std::string("Wire ") + R->Info().Title + "...";
    } else if (Problem.Code == "no-destination") {
        Fix.Offers = Destinations(S);
        if (Fix.Offers.empty()) return Fix;
        Fix.Kind = fkChooseDestination;
        Fix.Subject = S;
        Fix.Property = R->Property();
        Fix.Label = "Lead to";
    }
    return Fix;
}

TQuickFix QuickFixOn(TSession& Session, const std::string& Name, const std::string& Property) {
    for (const TProblem& P : Session.Problems())
        if (!P.Components.empty() && SameText(P.Components[0]->Name(), Name) &&
            (Property.empty() || SameText(P.Property, Property)))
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
    Session.SetProperty(From + "." + Fix.Property + "=" + To);
    Session.Note("wire\t" + From + "\t" + Fix.Property + "\t" + To);
}

} // namespace designer
