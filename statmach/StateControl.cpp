#include "statmach/StateControl.h"

#include "platform/Exception.h"
#include "statmach/StateMachine.h"

namespace statmach {

using platform::Exception;

PLATFORM_IMPLEMENT_CLASS(TStateControl)

TStateControl::TStateControl(platform::TComponent* AOwner) : TGraphicControl(AOwner) {
    // The platform's own bounds setter: no connector exists yet.
    TGraphicControl::SetBounds(0, 0, 69, 41);
    SetShowHint(true);
}

TStateControl::~TStateControl() = default;

void TStateControl::SetParent(platform::TWinControl* AParent) {
    TStateMachine* Old = FStateMachine;
    TGraphicControl::SetParent(AParent);
    auto* Machine = dynamic_cast<TStateMachine*>(AParent);
    if (AParent && !Machine) throw Exception(std::string(ClassName()) + " must have a TStateMachine as parent");
    FStateMachine = Machine;
    // The machine must hear of this control's removal whoever owns it: it may
    // hold it as its state or have a transition to it in the queue.
    if (Old && Old != Machine && !ComponentState().Contains(platform::csDestroying)) Old->RemoveFreeNotification(this);
    if (Machine) Machine->FreeNotification(this);
}

void TStateControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    InvalidateMachine();
}

void TStateControl::Click() {
    if (FStateMachine) FStateMachine->ChangeState(this);
}

TStateMachine* TStateControl::GetCheckStateMachine() const {
    if (!FStateMachine) throw Exception("Orphan " + std::string(ClassName()));
    return FStateMachine;
}

void TStateControl::SetHint(const std::string& Value) {
    TGraphicControl::SetHint(Value);
    Invalidate();
}

void TStateControl::SetActive(bool Value) { GetCheckStateMachine()->SetState(Value ? this : nullptr); }

bool TStateControl::GetActive() const { return GetCheckStateMachine()->FState == this; }

void TStateControl::PrepareCanvas(TVisualElement, platform::TCanvas*) {}

void TStateControl::DrawText(const TRect&) {}

TStateConnector* TStateControl::HitTest(const TPoint&) { return nullptr; }

void TStateControl::CheckTransition(TStateControl*, TTransitionDirection) {}

void TStateControl::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == platform::opRemove && AComponent == this && FStateMachine) FStateMachine->Invalidate();
}

TStateConnector* TStateControl::AddConnector(TStatePathOwner PathOwner) {
    auto* Connector = new TStateConnector(this, PathOwner);
    FConnectors.push_back(Connector);
    return Connector;
}

void TStateControl::InvalidateMachine() {
    if (FStateMachine) FStateMachine->Invalidate();
}

void TStateControl::WatchReference(TStateControl* Target) {
    if (Target && Target != this && (!Owner() || Target->Owner() != Owner())) Target->FreeNotification(this);
}

PLATFORM_IMPLEMENT_CLASS(TStateNodeBase)

void TStateNodeBase::SetParent(platform::TWinControl* AParent) {
    TStateControl::SetParent(AParent);
    if (StateMachine() && !StateMachine()->FState) StateMachine()->SetState(this);
}

} // namespace statmach
