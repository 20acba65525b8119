#pragma once
// TStateBoolean: a yes/no decision. Its enter handler answers through Result;
// the run goes on to TrueState or FalseState, or to the DefaultState branch.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Event.h"
#include "statmach/StateControl.h"

namespace statmach {

using TBooleanStateEvent = platform::TEvent<TStateBoolean*, bool&>;

// A decision: entering it asks OnEnterState for yes or no (DefaultState when there is no handler)
// and the run goes on to TrueState or FalseState. Drawn as a diamond.
class TStateBoolean : public TStateNodeBase {
    PLATFORM_CLASS(TStateBoolean, TStateNodeBase)

protected:
    ~TStateBoolean() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; its parent must be a TStateMachine.
    explicit TStateBoolean(platform::TComponent* AOwner);

    // "decision": TrueState ("yes") and FalseState ("no"), both leading out.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }
    // A missing branch is an error: the run ends there, or takes the other one.
    void CheckReferences(std::vector<TProblem>& Out) override;
    // Asks: the answer picks the true or the false branch.
    bool AskWith(std::function<void(bool& Answer)> Ask) override;

    // The state the run goes to on yes; nil when the branch is missing.
    TStateControl* TrueState() const { return FTrueState->Target(); }
    // Also takes the control away from the false branch when it was there.
    void SetTrueState(TStateControl* Value);
    // The state the run goes to on no; nil when the branch is missing.
    //@{
    TStateControl* FalseState() const { return FFalseState->Target(); }
    void SetFalseState(TStateControl* Value);
    //@}
    // The answer a decision takes without a handler (true: yes); its branch is drawn thicker.
    //@{
    bool DefaultState() const { return FDefaultState; }
    void SetDefault(bool Value);
    //@}
    // The connectors that draw the two branches.
    //@{
    TStateConnector* TrueConnector() const { return FTrueState->Connector(); }
    TStateConnector* FalseConnector() const { return FFalseState->Connector(); }
    //@}

    // Entering: the handler sets the answer (it starts as DefaultState); leaving.
    //@{
    TBooleanStateEvent OnEnterState;
    platform::TNotifyEvent OnExitState;
    //@}

    void DoOnEnter() override;
    void DoOnExit() override;
    bool DoDefault() override;
    void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) override;
    void DoPaint() override;
    void PaintConnector() override;

private:
    TStateReference* FTrueState = nullptr;
    TStateReference* FFalseState = nullptr;
    bool FResult = false;
    bool FDefaultState = true;
};

} // namespace statmach
