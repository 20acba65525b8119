#include "statmach/StateBoolean.h"

#include "platform/Reflection.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateBoolean,
    platform::Event(C, "OnEnterState", &TStateBoolean::OnEnterState);
    platform::Event(C, "OnExitState", &TStateBoolean::OnExitState);
    platform::Property(C, "TrueState", &TStateBoolean::TrueState, &TStateBoolean::SetTrueState);
    platform::Property(C, "FalseState", &TStateBoolean::FalseState, &TStateBoolean::SetFalseState);
    platform::Property(C, "DefaultState", &TStateBoolean::DefaultState, &TStateBoolean::SetDefault).Default(true);)

TStateBoolean::TStateBoolean(platform::TComponent* AOwner) : TStateNodeBase(AOwner) {
    FDefaultState = true;
    FTrueConnector = AddConnector(poOwnedBySource);
    FFalseConnector = AddConnector(poOwnedBySource);
}

TStateBoolean::~TStateBoolean() {
    delete FTrueConnector;
    delete FFalseConnector;
}

void TStateBoolean::SetTrueState(TStateControl* Value) {
    FTrueState = Value;
    FTrueConnector->SetPeer(2, Value);
    if (Value && Value == FFalseState) {
        FFalseState = nullptr;
        FFalseConnector->SetPeer(2, nullptr);
    }
    WatchReference(Value);
    InvalidateMachine();
}

void TStateBoolean::SetFalseState(TStateControl* Value) {
    FFalseState = Value;
    FFalseConnector->SetPeer(2, Value);
    if (Value && Value == FTrueState) {
        FTrueState = nullptr;
        FTrueConnector->SetPeer(2, nullptr);
    }
    WatchReference(Value);
    InvalidateMachine();
}

void TStateBoolean::SetDefault(bool Value) {
    if (Value == FDefaultState) return;
    FDefaultState = Value;
    InvalidateMachine();  // the default branch is drawn thicker
}

// The branch the handler picks is requested here, inside the enter handling,
// so the machine routes a failure of that request to OnException.
void TStateBoolean::DoOnEnter() {
    FResult = FDefaultState;
    if (!OnEnterState) return;
    OnEnterState(this, FResult);
    TStateMachine* Machine = GetCheckStateMachine();
    if (Machine->FTransitionRequested) return;
    if (FResult && FTrueState)
        Machine->ChangeState(FTrueState);
    else if (!FResult && FFalseState)
        Machine->ChangeState(FFalseState);
}

void TStateBoolean::DoOnExit() {
    if (OnExitState) OnExitState(this);
}

bool TStateBoolean::DoDefault() {
    if (FDefaultState && FTrueState) {
        GetCheckStateMachine()->ChangeState(FTrueState);
        return true;
    }
    if (!FDefaultState && FFalseState) {
        GetCheckStateMachine()->ChangeState(FFalseState);
        return true;
    }
    return false;
}

void TStateBoolean::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TStateNodeBase::SetBounds(ALeft, ATop, AWidth, AHeight);
    FTrueConnector->SetOffset(0);
    FFalseConnector->SetOffset(0);
}

void TStateBoolean::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TStateNodeBase::Notification(AComponent, Operation);
    if (Operation != platform::opRemove) return;
    if (AComponent == FTrueState) {
        FTrueState = nullptr;
        FTrueConnector->SetPeer(2, nullptr);
    }
    if (AComponent == FFalseState) {
        FFalseState = nullptr;
        FFalseConnector->SetPeer(2, nullptr);
    }
}

} // namespace statmach
