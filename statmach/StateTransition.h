#pragma once
// TStateTransition: a transition drawn as an element of its own between two
// states. Entered like a state (firing OnTransition), it then goes on to ToState.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Event.h"
#include "statmach/StateControl.h"

namespace statmach {

// A transition drawn as a state of its own: the run passes through it from FromState to ToState,
// firing OnTransition on the way. With soVerifyTransitions the machine refuses to enter it from
// another state than FromState.
class TStateTransition : public TStateControl {
    PLATFORM_CLASS(TStateTransition, TStateControl)

protected:
    ~TStateTransition() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; its parent must be a TStateMachine.
    explicit TStateTransition(platform::TComponent* AOwner);

    // "transition": ToState leading out, FromState leading in.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }
    // Without FromState it can be entered from anywhere; without ToState the run ends after it.
    void CheckReferences(std::vector<TProblem>& Out) override;

    // The state the transition comes from (nil: from anywhere).
    TStateControl* FromState() const { return FFromState->Target(); }
    // Refuses ("Cannot link to state in other state machine") a control of
    // another machine; nil is always accepted.
    void SetFromState(TStateControl* Value);
    // Where the run goes after the transition (nil: the run ends after it).
    //@{
    TStateControl* ToState() const { return FToState->Target(); }
    void SetToState(TStateControl* Value);
    //@}
    // The connectors that draw ToState and FromState.
    //@{
    TStateConnector* ToConnector() const { return FToState->Connector(); }
    TStateConnector* FromConnector() const { return FFromState->Connector(); }
    //@}

    // Fired when the run passes through.
    platform::TNotifyEvent OnTransition;

    void DoOnEnter() override;
    bool DoDefault() override;
    void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) override;
    void DoPaint() override;
    void PaintConnector() override;
    void CheckTransition(TStateControl* Other, TTransitionDirection Direction) override;

private:
    void CheckSameMachine(TStateControl* Value) const;

    TStateReference* FToState = nullptr;
    TStateReference* FFromState = nullptr;
};

} // namespace statmach
