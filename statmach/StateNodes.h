#pragma once
// The ordinary states: TStateNode, TStateStart and TStateStop.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Event.h"
#include "statmach/StateControl.h"

namespace statmach {

// A plain state: entering and leaving it fire its events; afterwards the run
// goes on to DefaultTransition unless the enter handling requested another.
class TStateNode : public TStateNodeBase {
    PLATFORM_CLASS(TStateNode, TStateNodeBase)

protected:
    ~TStateNode() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; its parent must be a TStateMachine.
    explicit TStateNode(platform::TComponent* AOwner);

    // "node": DefaultTransition, leading out; its handlers may choose another state.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }

    // Where the run goes after this state unless its handlers request another (nil: nowhere).
    //@{
    TStateControl* DefaultTransition() const { return FDefaultTransition->Target(); }
    void SetDefaultTransition(TStateControl* Value);
    //@}
    // The obsolete name of DefaultTransition: still read from form files,
    // never written; setting it elsewhere shows a message box.
    TStateControl* NextState() const { return DefaultTransition(); }
    // Sets DefaultTransition (nil leaves it), with a message box that the name is obsolete unless a
    // form is being read.
    void SetNextState(TStateControl* Value);
    // The connector that draws DefaultTransition.
    TStateConnector* DefaultConnector() const { return FDefaultTransition->Connector(); }

    // Fired when the run enters and leaves the state.
    //@{
    platform::TNotifyEvent OnEnterState;
    platform::TNotifyEvent OnExitState;
    //@}

    void DoOnEnter() override;
    void DoOnExit() override;
    bool DoDefault() override;
    void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) override;
    void PaintConnector() override;

private:
    TStateReference* FDefaultTransition = nullptr;
};

// The start state: a plain state in its own colours.
class TStateStart : public TStateNode {
    PLATFORM_CLASS(TStateStart, TStateNode)

protected:
    ~TStateStart() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; its parent must be a TStateMachine.
    using TStateNode::TStateNode;
    // "start": a node where a run starts.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }
    void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) override;
};

// The stop state: no events, no transition, no connector; entering it ends the run.
class TStateStop : public TStateControl {
    PLATFORM_CLASS(TStateStop, TStateControl)

protected:
    ~TStateStop() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TStateControl::TStateControl;
    // "stop": no references; entering it ends the run.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }
    void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) override;
};

} // namespace statmach
