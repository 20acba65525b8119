/*
 * Walks the diagram breadth first from the machine's current state, using control references
 * alone, and gathers states, steps, connectors and two-step paths by name. Next proposes where
 * each state leads, Refused drops steps when the machine verifies, and accepted targets join the
 * queue once. The machine must already have a state, since its name is read before the loop. The
 * two-step paths are joined last, when each state's exits are known.
 */
#include "PlainSearch.h"

#include <map>
#include <vector>

namespace testing_support {

using namespace statmach;

namespace {

bool IsLink(const TStateControl* S) { return dynamic_cast<const TStateLink*>(S) != nullptr; }

// Whether a verifying machine refuses From -> To, as the kinds' checks say.
bool Refused(const TStateControl* From, const TStateControl* To) {
    if (auto* T = dynamic_cast<const TStateTransition*>(To); T && T->FromState() && T->FromState() != From) return true;
    if (auto* T = dynamic_cast<const TStateTransition*>(From); T && T->ToState() && T->ToState() != To) return true;
    // An outgoing link must be entered from something that is not a link, any other link from a
    // link. The next check mirrors this for leaving: outgoing goes to a link, any other must not.
    if (auto* L = dynamic_cast<const TStateLink*>(To); L && (L->Direction() == ldOutgoing) == IsLink(From)) return true;
    if (auto* L = dynamic_cast<const TStateLink*>(From); L && (L->Direction() == ldOutgoing) != IsLink(To)) return true;
    return false;
}

// Where a run goes from S (given the answer at a decision): nil for nowhere.
std::vector<TStateControl*> Next(TStateControl* S) {
    if (auto* N = dynamic_cast<TStateNode*>(S)) return {N->DefaultTransition()};
    if (auto* L = dynamic_cast<TStateLink*>(S)) return {L->Destination()};
    if (auto* T = dynamic_cast<TStateTransition*>(S)) return {T->ToState()};
    if (auto* D = dynamic_cast<TStateBoolean*>(S)) {
        // An unset branch takes the default branch. With only FalseState set and DefaultState
        // false, both answers give FalseState, and the repeated step is dropped by the search.
        // With DefaultState true the default is nil too, so that answer leads nowhere.
        TStateControl* Default = D->DefaultState() ? D->TrueState() : D->FalseState();
        return {D->TrueState() ? D->TrueState() : Default, D->FalseState() ? D->FalseState() : Default};
    }
    return {};
}

} // namespace

TPlain PlainSearch(TStateMachine* M) {
    TPlain P;
    const bool Verify = M->Options().Contains(soVerifyTransitions);
    std::vector<TStateControl*> Queue{M->State()};
    P.States.insert(M->State()->Name());
    std::map<std::string, std::vector<std::string>> Out;
    // Indexed because the loop body appends to Queue, which can invalidate iterators.
    for (size_t Q = 0; Q < Queue.size(); ++Q) {
        TStateControl* S = Queue[Q];
        for (TStateControl* To : Next(S)) {
            if (!To || (Verify && Refused(S, To))) continue;
            if (!P.Steps.insert({S->Name(), To->Name()}).second) continue;
            Out[S->Name()].push_back(To->Name());
            // Either end may hold the connector that draws the step, so both are scanned; a step
            // from a state to itself scans it twice and the set keeps one.
            for (TStateControl* Holder : {S, To})
                for (int32_t I = 0; I < Holder->ConnectorCount(); ++I) {
                    TStateConnector* C = Holder->Connectors(I);
                    if (C->Source() == S && C->Target() == To) P.Connectors.insert({Holder->Name(), I, To->Name()});
                }
            if (P.States.insert(To->Name()).second) Queue.push_back(To);
        }
    }
    for (const auto& [A, B] : P.Steps)
        for (const std::string& C : Out[B]) P.Pairs.insert(A + ">" + B + ">" + C);
    return P;
}

} // namespace testing_support
