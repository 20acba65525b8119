#pragma once
// TStateMachine: the panel that holds a state diagram and runs it.
// Threads: safe from any thread: ChangeState (posting), as PostMessage
// (platform/Application.h); everything else belongs to the thread that
// runs the loop, and so do the handlers and observers, which it calls.

#include <utility>
#include <vector>

#include "platform/Controls/Panel.h"
#include "platform/Event.h"
#include "platform/Exception.h"
#include "statmach/Connector.h"
#include "statmach/Forward.h"

namespace statmach {

using platform::Exception;

enum TStateMachineOption { soInteractive, soSingleStep, soVerifyTransitions };
using TStateMachineOptions = platform::Set<TStateMachineOption>;

using TChangeStateEvent = platform::TEvent<TStateMachine*, TStateControl*, TStateControl*>;
using TStateExceptionEvent = platform::TEvent<TStateMachine*, TStateControl*, Exception*>;

// The message that carries a deferred transition: WParam 0, LParam the target.
constexpr uint32_t SM_STATETRANSITION = platform::WM_USER;
// A transition requested from another thread, carried to the loop's thread
// where ChangeState runs: WParam 0, LParam the target.
constexpr uint32_t SM_REQUESTTRANSITION = platform::WM_USER + 1;

// The drag under way at design time; each value but dmNone is the index of
// the route point it moves.
enum TDesignMove { dmSource, dmFirstHandle, dmOffset, dmLastHandle, dmDestination, dmNone };

// Why a run ended.
enum TRunEndReason {
    reStopped,      // a stop was requested (Stop, or a handler's Stop)
    reSingleStep,   // single stepping halted after one state
    reNowhereToGo,  // the state had no transition to take, or no state was left
    reException     // an exception left the step; the machine stays marked active
};

// Watches a run without taking any of the machine's published events. Every
// callback has an empty default; attach with TStateMachine::AddObserver. An
// observer that goes first stops watching by itself; a machine that goes
// first says so (MachineDestroying) and is forgotten.
class TRunObserver {
public:
    TRunObserver() = default;
    // A copy watches nothing.
    TRunObserver(const TRunObserver&) {}
    // A copy watches nothing.
    TRunObserver& operator=(const TRunObserver&) { return *this; }
    virtual ~TRunObserver();
    // A state was entered (its OnEnterState has run), or left.
    //@{
    virtual void StateEntered(TStateMachine*, TStateControl*) {}
    virtual void StateLeft(TStateMachine*, TStateControl*) {}
    //@}
    // The state is about to be entered (before StateEntered and its
    // handlers). An observer may hold the run here, running the loop until
    // it lets go; the machine reads its flags again afterwards.
    virtual void StateEntering(TStateMachine*, TStateControl*) {}
    // A transition from From to To was requested (before it is made).
    virtual void TransitionRequested(TStateMachine*, TStateControl* /*From*/, TStateControl* /*To*/) {}
    // State is the current state when the run ended (shown, not entered, after a stop).
    virtual void RunEnded(TStateMachine*, TRunEndReason, TStateControl* /*State*/) {}
    // An exception raised by Node's handler (Node nil: by OnChangeState) is routed to the machine's
    // OnException, or raised on without one.
    virtual void ExceptionRouted(TStateMachine*, TStateControl* /*Node*/, const Exception&) {}
    // The machine is going: it will tell nothing more.
    virtual void MachineDestroying(TStateMachine*) {}

private:
    friend class TStateMachine;
    std::vector<TStateMachine*> FWatched;  // the machines it was added to
};

// The state machine: a panel that holds state controls and runs them. Each step is a message the
// machine posts to itself, so the loop keeps running between steps; the current state is drawn
// highlighted.
class TStateMachine : public platform::TCustomPanel {
    PLATFORM_CLASS(TStateMachine, platform::TCustomPanel)

protected:
    ~TStateMachine() override;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; drop state controls on it (their parent) to make a diagram.
    explicit TStateMachine(platform::TComponent* AOwner);
    void BeforeDestruction() override;

    // Starts a run from State, or continues a stopped run from there. A run
    // stopped inside a sub-machine goes on there, at the innermost level.
    void Execute();
    // Requests the end of the run and lets pending messages be handled at
    // once. While a sub-machine runs, the innermost running machine is the
    // one that stops; the machines around it stop with it.
    void Stop();
    // Changes the current state at once (the writer of State).
    void SetState(TStateControl* Value);
    // Requests a transition from the current state to Target; it happens when
    // the posted message arrives. Safe from any thread: from another than the
    // loop's, the request itself is posted and made (checked, told to the
    // observers and OnChangeState) on the loop's thread; a request refused
    // there goes to the application's exception handling. The machine must
    // have its window handle by then (a machine that has run has one).
    void ChangeState(TStateControl* Target);
    // The same for the default transition the current state Requester takes
    // by itself, when Requester's class can refuse none of its own: the check
    // of the leaving side is skipped, the target's is made as always.
    void ChangeToDefault(TStateControl* Requester, TStateControl* Target);

    // The current state; whether a run is under way (Execute sets it, Stop and the end of the run
    // clear it).
    //@{
    TStateControl* State() const { return FState; }
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    //@}
    // How the machine runs and shows: interactive (shown and clickable at run time), transitions
    // verified...
    //@{
    TStateMachineOptions Options() const { return FOptions; }
    void SetOptions(TStateMachineOptions Value) { FOptions = Value; }
    //@}

    // Nesting. While a sub-state of this machine runs its sub-machine (or a
    // run stopped inside it), RunningChild is that machine; RunningIn is the
    // sub-state that runs this machine (nil for a machine run on its own).
    //@{
    TStateMachine* RunningChild() const { return FChild; }
    TStateSubmachine* RunningIn() const { return FRunningIn; }
    //@}
    // The machine whose run holds this one: this machine when no sub-state runs it.
    TStateMachine* Outermost();
    // The innermost machine of the run under way here: this one when no
    // sub-machine runs.
    TStateMachine* Innermost();
    // From this machine down to the innermost running one, each with its
    // current state (the sub-state on every level but the last).
    std::vector<std::pair<TStateMachine*, TStateControl*>> RunChain();
    // Whether steps halt one at a time: this machine's soSingleStep, or that
    // of any machine around it.
    bool SingleStepping() const;

    // The machine changed state (from, to); a state's handler raised an exception (without a
    // handler, it is raised on).
    //@{
    TChangeStateEvent OnChangeState;
    TStateExceptionEvent OnException;
    //@}

    // The transition message is the machine's hot path: it goes straight to
    // its handler (unless a descendant class is dispatching); every other
    // message takes the class's table.
    void Dispatch(platform::TMessage& Message) override;

    // Observers are told of the run as it goes; the machine does not own them.
    void AddObserver(TRunObserver* Observer);
    // Stops telling Observer.
    void RemoveObserver(TRunObserver* Observer);

    // Design time: the selected connector (nil when none) and the drag under way.
    TStateConnector* DragConnector() const { return FDragConnector; }
    // Design time: the drag under way on the selected connector, if any.
    TDesignMove DesignMove() const { return FDesignMove; }

protected:
    // Nothing of its own unless interactive or designed: then the panel (and,
    // during a flip drag, the flip line again over it).
    void Paint() override;
    // Only a machine that paints (interactive, or designed) hides what is under it.
    bool PaintsEveryPixel() const override;
    // A state control's connectors follow the controls at their ends.
    bool ChildFollows(const platform::TControl* Child, const platform::TControl* Other) const override;
    // The form designer's question before a mouse message: Result 1 when the
    // machine takes it (a press on a connector's line, anything during a drag).
    void CMDesignHitTest(platform::TWMMouse& Message);
    // Dropped from a designer's palette: the machine is meant to be seen, so
    // it is interactive and shown at run time.
    void CMDesignDropped(platform::TMessage& Message);
    // At design time: a press on a handle of the selected connector starts a
    // drag, moving drags it, the release ends it. Every release repaints.
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) override;
    // Makes Value the current state and moves the highlight at once, before any handler runs.
    virtual void DoSetState(TStateControl* Value);
    // Posts the transition to Target to the machine itself.
    virtual void PostStateChange(TStateControl* Target);
    // The posted transition arrives: leave the state, enter the next one; a request made from
    // another thread arrives to be checked and made.
    //@{
    void SMStateTransition(platform::TMessage& Message);
    void SMRequestTransition(platform::TMessage& Message);
    //@}
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    // Fires OnChangeState and tells the observers.
    virtual void DoOnChangeState(TStateControl* FromState, TStateControl* ToState);
    // Fires OnException; without a handler raises Error again.
    virtual void DoOnException(TStateControl* Node, Exception* Error);

private:
    friend class TStateControl;
    friend class TStateNodeBase;
    friend class TStateBoolean;
    friend class TStateConnector;
    friend class TStateSubmachine;

    bool AtRunTime() const;
    // Whether the transition message goes straight to its handler: true
    // unless the machine is of a descendant class (its table decides then).
    bool DispatchPlain();
    // The handler of a transition posted directly: Target entered on Receiver.
    static void TransitionArrived(platform::TWinControl* Receiver, platform::WPARAM, platform::LPARAM Target);
    void RequestTransition(TStateControl* Target, const TStateControl* Vouched);
    void RouteException(TStateControl* Node, Exception& Error);
    // Marks the run ended and tells the observers; a sub-machine's end goes
    // on to the machine around it: a stop pauses it too, a stop state takes
    // the sub-state's default transition, anything else ends its run.
    void EndRun(TRunEndReason Reason);
    // Runs this machine as the sub-diagram of Runner, from At.
    void RunFor(TStateSubmachine* Runner, TStateControl* At);
    // The sub-machine ran by FState reached a stop state.
    void ChildFinished(TStateSubmachine* Runner);
    // Leaves the running child (its children first): its current state's
    // exit handling runs when Handlers says so.
    void LeaveChild(bool Handlers);
    // No longer the sub-diagram of a sub-state: inactive, its posted steps
    // dropped (unless it has none Pending), the state it is in kept as its
    // runner's history.
    void Detach(bool Pending = true);
    // An exception ended a step of the child out of this machine's own step.
    void ChildRaised();
    void DropPending();
    // Whether P lies on a segment of Connector's route (computed into FDragLines).
    bool OnConnectorLine(TStateConnector* Connector, const TPoint& P);
    // Draws the selected connector's route again with the inverting 3-pixel pen.
    void PaintRubberBand();
    // Ends a drag without a release: capture, cursor and confinement given back.
    void AbandonDrag();
    // Drops the selection (and any drag) when its connector goes with Control.
    void DropSelectionOf(TStateControl* Control);

    TStateControl* FState = nullptr;
    bool FActive = false;
    bool FTransitionRequested = false;
    TStateConnector* FDragConnector = nullptr;
    TDesignMove FDesignMove = dmNone;
    TConnectorLines FDragLines{};
    bool FStopRequested = false;
    TStateMachineOptions FOptions;
    TRunEndReason FStopReason = reStopped;
    // Whether the class's own table decides messages (a descendant's), found
    // on the first message: the dynamic class is settled by then.
    enum : uint8_t { dtUnknown, dtPlain, dtTable } FDispatchBy = dtUnknown;
    std::vector<TRunObserver*> FObservers;
    TStateMachine* FChild = nullptr;
    TStateSubmachine* FRunningIn = nullptr;
    // How deep DoSetState is on the stack: a child's end met inside the
    // step is the step's to handle.
    int32_t FInStep = 0;
};

} // namespace statmach
