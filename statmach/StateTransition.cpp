#include "statmach/StateTransition.h"

#include <algorithm>

#include "platform/Reflection.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateTransition,
    platform::Property(C, "FromState", &TStateTransition::FromState, &TStateTransition::SetFromState);
    platform::Property(C, "ToState", &TStateTransition::ToState, &TStateTransition::SetToState);
    platform::Event(C, "OnTransition", &TStateTransition::OnTransition);)

TStateTransition::TStateTransition(platform::TComponent* AOwner) : TStateControl(AOwner) {
    // The outgoing connector first: it is hit-tested and stored first.
    FToState = AddReference(poOwnedBySource);
    FFromState = AddReference(poOwnedByDestination);
    SetBounds(0, 0, 89, 41);
}

void TStateTransition::CheckSameMachine(TStateControl* Value) const {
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
    TStateControl* Target = FToState->Target();
    if (!Target) return false;
    GetCheckStateMachine()->ChangeState(Target);
    return true;
}

void TStateTransition::CheckTransition(TStateControl* Other, TTransitionDirection Direction) {
    TStateControl::CheckTransition(Other, Direction);
    TStateControl* From = FFromState->Target();
    TStateControl* To = FToState->Target();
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
    platform::TPen* Pen = StateMachine()->Canvas()->Pen();
    Pen->SetWidth(1);
    Pen->SetColor(platform::clBlack);
    FromConnector()->Paint();
    ToConnector()->Paint();
}

} // namespace statmach
