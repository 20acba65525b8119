#include "statmach/StateNodes.h"

#include "platform/Application.h"
#include "platform/Reflection.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateNode,
    platform::Event(C, "OnEnterState", &TStateNode::OnEnterState);
    platform::Event(C, "OnExitState", &TStateNode::OnExitState);
    platform::Property(C, "DefaultTransition", &TStateNode::DefaultTransition, &TStateNode::SetDefaultTransition);
    platform::Property(C, "NextState", &TStateNode::NextState, &TStateNode::SetNextState).NotStored();)

TStateNode::TStateNode(platform::TComponent* AOwner) : TStateNodeBase(AOwner) {
    FDefaultConnector = AddConnector(poOwnedBySource);
}

TStateNode::~TStateNode() { delete FDefaultConnector; }

void TStateNode::SetDefaultTransition(TStateControl* Value) {
    FDefaultTransition = Value;
    FDefaultConnector->SetPeer(2, Value);
    WatchReference(Value);
    InvalidateMachine();
}

void TStateNode::SetNextState(TStateControl* Value) {
    if (!ComponentState().Contains(platform::csLoading))
        platform::ShowMessage("The NextState property is obsolete!\rUse DefaultTransition instead");
    if (Value) SetDefaultTransition(Value);
}

void TStateNode::DoOnEnter() {
    if (OnEnterState) OnEnterState(this);
}

void TStateNode::DoOnExit() {
    if (OnExitState) OnExitState(this);
}

bool TStateNode::DoDefault() {
    if (!FDefaultTransition) return false;
    GetCheckStateMachine()->ChangeState(FDefaultTransition);
    return true;
}

void TStateNode::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TStateNodeBase::SetBounds(ALeft, ATop, AWidth, AHeight);
    FDefaultConnector->SetOffset(0);
}

void TStateNode::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TStateNodeBase::Notification(AComponent, Operation);
    if (Operation == platform::opRemove && AComponent == FDefaultTransition) {
        FDefaultTransition = nullptr;
        FDefaultConnector->SetPeer(2, nullptr);
    }
}

void TStateNode::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateNodeBase::PrepareCanvas(Element, Canvas);
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) && !OnEnterState)
        Canvas->Font()->SetColor(platform::clGray);
}

void TStateNode::PaintConnector() {
    TStateNodeBase::PaintConnector();
    if (!StateMachine()) return;
    StateMachine()->Canvas()->Pen()->SetWidth(2);
    StateMachine()->Canvas()->Pen()->SetColor(platform::clBlack);
    FDefaultConnector->Paint();
}

TStateConnector* TStateNode::HitTest(const TPoint& P) { return FDefaultConnector->HitTest(P) ? FDefaultConnector : nullptr; }

PLATFORM_IMPLEMENT_CLASS(TStateStart)

void TStateStart::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateNode::PrepareCanvas(Element, Canvas);
    if (Element == veFrame) Canvas->Pen()->SetColor(platform::clGreen);
    if (Element == veText) Canvas->Font()->SetStyle({platform::fsBold});
}

PLATFORM_IMPLEMENT_CLASS(TStateStop)

void TStateStop::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateControl::PrepareCanvas(Element, Canvas);
    if (Element == veFrame) Canvas->Pen()->SetColor(platform::clRed);
    if (Element == veText) Canvas->Font()->SetStyle({platform::fsBold});
}

} // namespace statmach
