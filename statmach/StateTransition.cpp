/*
 * Implements a diagram element that passes a run from one state to another through two references,
 * one outgoing and one incoming. The constructor creates both from the kind's table, and the
 * setters, checks, run and painting all work through them. On entry DoOnEnter fires the handler,
 * then DoDefault asks the machine to change to the outgoing target. CheckTransition compares a
 * proposed neighbour with whichever end is set.
 */
#include "statmach/StateTransition.h"

#include <algorithm>

#include "platform/Reflection.h"
#include "statmach/Checks.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateTransition,
    platform::Property(C, "FromState", &TStateTransition::FromState, &TStateTransition::SetFromState);
    platform::Property(C, "ToState", &TStateTransition::ToState, &TStateTransition::SetToState);
    platform::Event(C, "OnTransition", &TStateTransition::OnTransition);)

// The outgoing reference first: its connector is hit-tested and stored first.
const TStateKind& TStateTransition::StaticKind() {
    static const TStateKind Kind{"transition",
                                 &StaticClass(),
                                 {},
                                 {{"ToState", rdOut, "the state it leads to", ""},
                                  {"FromState", rdIn, "the state it comes from", ""}}};
    return Kind;
}

TStateTransition::TStateTransition(platform::TComponent* AOwner) : TStateControl(AOwner) {
    // The indexes follow the order of the table in StaticKind: 0 is ToState, 1 is FromState.
    // Reordering that table alone would swap the two ends.
    FToState = AddReference(StaticKind().References[0]);
    FFromState = AddReference(StaticKind().References[1]);
    SetBounds(0, 0, 89, 41);
}

// Each end is tested on its own, so a transition with neither set adds two errors.
void TStateTransition::CheckReferences(std::vector<TProblem>& Out) {
    if (!FFromState->Target())
        Out.push_back({psError, "missing-from", {this},
                       "the transition has no FromState: it can be entered from any state", "FromState"});
    if (!FToState->Target())
        Out.push_back({psError, "missing-to", {this}, "the transition has no ToState: the run ends after OnTransition",
                       "ToState"});
}

void TStateTransition::CheckSameMachine(TStateControl* Value) const {
    // Both setters call this before SetReference, so a refused value leaves the old reference in
    // place.
    if (Value && Value->StateMachine() != GetCheckStateMachine())
        throw Exception("Cannot link to state in other state machine");
}

void TStateTransition::SetFromState(TStateControl* Value) {
    CheckSameMachine(Value);
    SetReference(FFromState, Value);
}

void TStateTransition::SetToState(TStateControl* Value) {
    CheckSameMachine(Value);
    SetReference(FToState, Value);
}

void TStateTransition::DoOnEnter() {
    if (OnTransition) OnTransition(this);
}

bool TStateTransition::DoDefault() {
    // Read at this moment, so a ToState that OnTransition has just assigned is the one followed.
    TStateControl* Target = FToState->Target();
    if (!Target) return false;
    GetCheckStateMachine()->ChangeState(Target);
    return true;
}

void TStateTransition::CheckTransition(TStateControl* Other, TTransitionDirection Direction) {
    TStateControl::CheckTransition(Other, Direction);
    TStateControl* From = FFromState->Target();
    TStateControl* To = FToState->Target();
    // An unset end accepts any neighbour. With FromState A, arriving from B raises, and so does a
    // nil Other.
    if (Direction == tdTo && From && Other != From) throw Exception("FromState does not match");
    if (Direction == tdFrom && To && Other != To) throw Exception("ToState does not match");
}

void TStateTransition::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateControl::PrepareCanvas(Element, Canvas);
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) &&
        (!FFromState->Target() || !FToState->Target()))
        Canvas->Font()->SetColor(platform::clGray);
}

// A rounded rectangle with corners of at most 16 pixels.
void TStateTransition::DoPaint() {
    platform::TCanvas* C = Canvas();
    const int32_t W = Width(), H = Height();
    // At the default 89 by 41 this gives 16; a height of 10 gives 10.
    const int32_t K = std::min({16, H, W});
    PrepareCanvas(veShadow, C);
    C->RoundRect(2, 2, W, H, K, K);
    PrepareCanvas(veFrame, C);
    PrepareCanvas(vePanel, C);
    C->RoundRect(0, 0, W - 2, H - 2, K, K);
    PrepareCanvas(veText, C);
    const int32_t P = C->Pen()->Width();
    DrawText({3, 3, W - P - 1, H - P - 1});
}

void TStateTransition::PaintConnector() {
    TStateControl::PaintConnector();
    if (!StateMachine()) return;
    // The connectors are drawn with the machine's pen, not this control's, so width and colour are
    // set before either paints.
    platform::TPen* Pen = StateMachine()->Canvas()->Pen();
    Pen->SetWidth(1);
    Pen->SetColor(platform::clBlack);
    FromConnector()->Paint();
    ToConnector()->Paint();
}

} // namespace statmach
