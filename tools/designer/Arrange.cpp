/*
 * Works out which states to lay out together, from the designer's selection or else the whole
 * form, and hands each group to diagram_layout::ArrangeStates. CanArrange and Arrange both ask
 * Groups, so they agree on what can be arranged.
 */
#include "Arrange.h"

#include <map>
#include <vector>

#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"
#include "tools/DiagramLayout.h"

using namespace platform;
using namespace statmach;

namespace designer {

namespace {

void MachinesIn(TComponent* C, std::vector<TStateMachine*>& Out) {
    for (int32_t I = 0; I < C->ComponentCount(); ++I) {
        if (auto* M = dynamic_cast<TStateMachine*>(C->Components(I))) Out.push_back(M);
        // Goes down into machines as well, so a machine owned by another is found too.
        MachinesIn(C->Components(I), Out);
    }
}

std::vector<TStateControl*> StatesOf(TStateMachine* M) {
    std::vector<TStateControl*> Out;
    for (int32_t I = 0; I < M->ControlCount(); ++I)
        if (auto* S = dynamic_cast<TStateControl*>(M->Controls(I))) Out.push_back(S);
    return Out;
}

// The groups the layout places, each the states of one machine.
std::vector<std::vector<TStateControl*>> Groups(const TFormDesigner& Designer) {
    std::map<TControl*, std::vector<TStateControl*>> Selected;
    std::vector<TStateMachine*> Machines;
    for (TComponent* C : Designer.Selection()) {
        // Keyed by parent, so states selected in two machines form two groups and are never laid
        // out as one diagram.
        if (auto* S = dynamic_cast<TStateControl*>(C); S && S->Parent())
            Selected[S->Parent()].push_back(S);
        else if (auto* M = dynamic_cast<TStateMachine*>(C))
            Machines.push_back(M);
    }
    std::vector<std::vector<TStateControl*>> Out;
    for (auto& [Machine, States] : Selected)
        if (States.size() >= 2) Out.push_back(States);
    // The whole form is the fallback only when no state or machine is selected; a single selected
    // state arranges nothing.
    if (Out.empty() && Machines.empty() && Selected.empty() && Designer.Form()) MachinesIn(Designer.Form(), Machines);
    for (TStateMachine* M : Machines)
        if (std::vector<TStateControl*> States = StatesOf(M); !States.empty()) Out.push_back(States);
    return Out;
}

} // namespace

bool CanArrange(const TFormDesigner& Designer) { return !Groups(Designer).empty(); }

void Arrange(TFormDesigner& Designer) {
    std::vector<std::vector<TStateControl*>> All = Groups(Designer);
    if (All.empty())
        throw Exception("nothing to arrange: select two or more states of one machine, or a machine");
    bool Moved = false;
    // |= does not short-circuit, so later groups are arranged even after one has moved. Modified
    // is then called once for them together.
    for (const std::vector<TStateControl*>& States : All) Moved |= diagram_layout::ArrangeStates(States);
    if (Moved) Designer.Modified();
}

} // namespace designer
