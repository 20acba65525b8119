/*
 * Builds a machine in two passes: first all the controls, then the references between them, so
 * that a reference can point to a control made later. Make names, places and records each control
 * in All, with Start at index 0, and the typed lists remember which setters apply in the second
 * pass. All choices come from one generator, so the order of the draws is part of what a seed
 * means: an added or moved draw changes the diagrams of existing seeds.
 */
#include "RandomDiagram.h"

#include <random>
#include <string>
#include <vector>

namespace testing_support {

using namespace platform;
using namespace statmach;

// A random diagram: every kind, references drawn at random (so loops,
// unreachable states and dead ends come by themselves), links in pairs and
// alone, transition elements whose FromState is often not where the run
// comes from (refused when the machine verifies).
TStateMachine* RandomDiagram(TForm* Form, uint32_t Seed, int32_t Size) {
    std::mt19937 R(Seed);
    // Takes the remainder directly, because the results of the standard distributions differ
    // between libraries while mt19937's numbers do not.
    auto Chance = [&](int Percent) { return static_cast<int>(R() % 100) < Percent; };
    auto* M = new TStateMachine(Form);
    M->SetName("Machine");
    M->SetParent(Form);
    M->SetOptions(Chance(70) ? TStateMachineOptions{soVerifyTransitions} : TStateMachineOptions{});
    std::vector<TStateControl*> All;
    auto Make = [&](TStateControl* S, const std::string& Name) {
        S->SetName(Name);
        S->SetParent(M);
        // All.size() is still this control's own index here. Eight go in a row: index 9 lands at
        // 90, 60.
        S->SetBounds(static_cast<int32_t>(All.size() % 8) * 90, static_cast<int32_t>(All.size() / 8) * 60, 69, 41);
        All.push_back(S);
        return S;
    };
    auto* Start = static_cast<TStateStart*>(Make(new TStateStart(Form), "Start"));
    std::vector<TStateNode*> Nodes;
    std::vector<TStateBoolean*> Decisions;
    std::vector<TStateLink*> Links;
    std::vector<TStateTransition*> Transitions;
    // The remainder is 0 to 13, giving 3 to 16 controls besides Start.
    if (Size <= 0) Size = 3 + static_cast<int32_t>(R() % 14);
    for (int32_t I = 0; I < Size; ++I) {
        const std::string N = std::to_string(I);
        switch (R() % 6) {
        case 0:
        case 1: Nodes.push_back(static_cast<TStateNode*>(Make(new TStateNode(Form), "Node" + N))); break;
        case 2: Decisions.push_back(static_cast<TStateBoolean*>(Make(new TStateBoolean(Form), "Decision" + N))); break;
        case 3: Links.push_back(static_cast<TStateLink*>(Make(new TStateLink(Form), "Link" + N))); break;
        case 4: Transitions.push_back(static_cast<TStateTransition*>(Make(new TStateTransition(Form), "Trans" + N))); break;
        default: Make(new TStateStop(Form), "Stop" + N);
        }
    }
    // Skips index 0, so these references never lead back to Start. It needs at least one other
    // control, which a positive Size ensures.
    auto Any = [&]() { return All[1 + R() % (All.size() - 1)]; };
    Start->SetDefaultTransition(Any());
    for (TStateNode* N : Nodes)
        if (Chance(90)) N->SetDefaultTransition(Any());
    for (TStateBoolean* D : Decisions) {
        D->SetDefault(Chance(60));
        if (Chance(85)) D->SetTrueState(Any());
        if (Chance(85)) D->SetFalseState(Any());
    }
    for (TStateLink* L : Links) {
        TStateControl* To = Any();
        // A link that draws itself stays without a destination, and the short circuit then makes
        // no Chance draw.
        if (To != L && Chance(90)) L->SetDestination(To);
    }
    for (TStateTransition* T : Transitions) {
        if (Chance(90)) T->SetToState(Any());
        // Draws from the whole of All, so unlike the targets a FromState can be Start.
        if (Chance(50)) T->SetFromState(All[R() % All.size()]);
    }
    M->SetState(Start);
    return M;
}

} // namespace testing_support
