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
    FToConnector = AddConnector(poOwnedBySource);
    FFromConnector = AddConnector(poOwnedByDestination);
    SetBounds(0, 0, 89, 41);
}

TStateTransition::~TStateTransition() {
    FFromState = nullptr;
    delete FFromConnector;
    FToState = nullptr;
    delete FToConnector;
}

void TStateTransition::CheckSameMachine(TStateControl* Value) const {
    if (Value && Value->StateMachine() != GetCheckStateMachine())
        throw Exception("Cannot link to state in other state machine");
}

void TStateTransition::SetFromState(TStateControl* Value) {
    CheckSameMachine(Value);
    FFromState = Value;
    FFromConnector->SetPeer(1, Value);
    WatchReference(Value);
    InvalidateMachine();
}

void TStateTransition::SetToState(TStateControl* Value) {
    CheckSameMachine(Value);
    FToState = Value;
    FToConnector->SetPeer(2, Value);
    WatchReference(Value);
    InvalidateMachine();
}

void TStateTransition::DoOnEnter() {
    if (OnTransition) OnTransition(this);
}

bool TStateTransition::DoDefault() {
    if (!FToState) return false;
    GetCheckStateMachine()->ChangeState(FToState);
    return true;
}

void TStateTransition::CheckTransition(TStateControl* Other, TTransitionDirection Direction) {
    TStateControl::CheckTransition(Other, Direction);
    if (Direction == tdTo && FFromState && Other != FFromState) throw Exception("FromState does not match");
    if (Direction == tdFrom && FToState && Other != FToState) throw Exception("ToState does not match");
}

void TStateTransition::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateControl::PrepareCanvas(Element, Canvas);
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) && (!FFromState || !FToState))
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
    FFromConnector->Paint();
    FToConnector->Paint();
}

TStateConnector* TStateTransition::HitTest(const TPoint& P) {
    if (FToConnector->HitTest(P)) return FToConnector;
    if (FFromConnector->HitTest(P)) return FFromConnector;
    return nullptr;
}

void TStateTransition::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TStateControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    FToConnector->SetOffset(0);
    FFromConnector->SetOffset(0);
}

void TStateTransition::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TStateControl::Notification(AComponent, Operation);
    if (Operation != platform::opRemove) return;
    if (AComponent == FFromState) {
        FFromState = nullptr;
        FFromConnector->SetPeer(1, nullptr);
    }
    if (AComponent == FToState) {
        FToState = nullptr;
        FToConnector->SetPeer(2, nullptr);
    }
}

} // namespace statmach
