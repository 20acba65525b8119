#include "statmach/StateMachine.h"

#include <algorithm>
#include <typeinfo>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Reflection.h"
#include "platform/Scope.h"
#include "statmach/StateControl.h"
#include "statmach/StateNodes.h"
#include "statmach/StateSubmachine.h"

PLATFORM_ENUM(statmach::TStateMachineOption, "soInteractive", "soSingleStep", "soVerifyTransitions")

namespace statmach {

using platform::Format;

namespace {

// Raises Error again: the very object in flight when it is the exception being
// handled, a copy of it otherwise.
[[noreturn]] void RaiseAgain(Exception* Error) {
    if (std::current_exception()) {
        try {
            throw;
        } catch (Exception& Current) {
            if (&Current == Error) throw;
        } catch (...) {
        }
    }
    throw *Error;
}

} // namespace

PLATFORM_IMPLEMENT_CLASS(TStateMachine,
    C.Message<&TStateMachine::SMStateTransition>(SM_STATETRANSITION);
    C.Message<&TStateMachine::SMRequestTransition>(SM_REQUESTTRANSITION);
    C.Message<&TStateMachine::CMDesignHitTest>(platform::CM_DESIGNHITTEST);
    C.Message<&TStateMachine::CMDesignDropped>(platform::CM_DESIGNDROPPED);
    platform::PublishControlProperties(C, {"Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpContext"});
    platform::Property(C, "Active", &TStateMachine::Active, &TStateMachine::SetActive).Default(false);
    platform::Property(C, "State", &TStateMachine::State, &TStateMachine::SetState);
    platform::Property(C, "Options", &TStateMachine::Options, &TStateMachine::SetOptions);
    // A new machine is hidden; one the designer dropped shows at run time (and says so in the file).
    platform::Property(C, "Visible", &TStateMachine::Visible, &TStateMachine::SetVisible).Default(false);
    platform::Event(C, "OnChangeState", &TStateMachine::OnChangeState);
    platform::Event(C, "OnException", &TStateMachine::OnException);
    platform::PublishControlProperties(C, {"Align"});
    platform::Property(C, "Color", &TStateMachine::Color, &TStateMachine::SetColor)
        .Default(platform::clBtnFace)
        .WithIdents(platform::ColorIdents());
    platform::PublishControlProperties(C, {"Font"});)

TStateMachine::TStateMachine(platform::TComponent* AOwner) : TCustomPanel(AOwner) {
    FControlStyle.Exclude(platform::csSetCaption).Exclude(platform::csReplicatable).Include(platform::csDesignInteractive);
    FDesignMove = dmNone;
    SetBevelInner(platform::bvLowered);
    SetBorderStyle(platform::bsSingle);
    FOptions = {soVerifyTransitions};
    SetVisible(FOptions.Contains(soInteractive));
    FActive = false;
}

TStateMachine::~TStateMachine() = default;

void TStateMachine::BeforeDestruction() {
    // A machine that goes takes no part in a run any more, at either end.
    if (FChild) LeaveChild(false);
    Detach();
    // An observer may stop watching while it hears of it.
    std::vector<TRunObserver*> Watching = FObservers;
    for (TRunObserver* O : Watching) {
        RemoveObserver(O);
        O->MachineDestroying(this);
    }
    TCustomPanel::BeforeDestruction();
}

bool TStateMachine::AtRunTime() const {
    auto State = ComponentState();
    return !State.Contains(platform::csLoading) && !State.Contains(platform::csDesigning);
}

TRunObserver::~TRunObserver() {
    std::vector<TStateMachine*> Watched = FWatched;
    for (TStateMachine* M : Watched) M->RemoveObserver(this);
}

void TStateMachine::AddObserver(TRunObserver* Observer) {
    if (!Observer || std::find(FObservers.begin(), FObservers.end(), Observer) != FObservers.end()) return;
    FObservers.push_back(Observer);
    Observer->FWatched.push_back(this);
}

void TStateMachine::RemoveObserver(TRunObserver* Observer) {
    if (!Observer) return;
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), Observer), FObservers.end());
    auto& W = Observer->FWatched;
    W.erase(std::remove(W.begin(), W.end(), this), W.end());
}

void TStateMachine::Execute() {
    // Continuing a run stopped inside a sub-machine: the machines around it
    // run again, and the innermost goes on from where it stopped.
    if (FChild) {
        FActive = true;
        FStopRequested = false;
        FChild->Execute();
        return;
    }
    if (!FState) throw Exception("No initial state specified");
    for (TStateSubmachine* In = FRunningIn; In && In->StateMachine(); In = In->StateMachine()->FRunningIn) {
        In->StateMachine()->FActive = true;
        In->StateMachine()->FStopRequested = false;
    }
    TStateControl* S = FState;
    FState = nullptr;
    FActive = true;
    FStopRequested = false;
    SetState(S);
}

void TStateMachine::Stop() {
    TStateMachine* M = Innermost();
    if (!M->FStopRequested) M->FStopReason = reStopped;
    M->FStopRequested = true;
    platform::Application->ProcessMessages();
}

TStateMachine* TStateMachine::Outermost() {
    TStateMachine* M = this;
    while (M->FRunningIn && M->FRunningIn->StateMachine()) M = M->FRunningIn->StateMachine();
    return M;
}

TStateMachine* TStateMachine::Innermost() {
    TStateMachine* M = this;
    while (M->FChild) M = M->FChild;
    return M;
}

std::vector<std::pair<TStateMachine*, TStateControl*>> TStateMachine::RunChain() {
    std::vector<std::pair<TStateMachine*, TStateControl*>> Chain;
    for (TStateMachine* M = this; M; M = M->FChild) Chain.emplace_back(M, M->FState);
    return Chain;
}

bool TStateMachine::SingleStepping() const {
    for (const TStateMachine* M = this; M; M = M->FRunningIn ? M->FRunningIn->StateMachine() : nullptr)
        if (M->FOptions.Contains(soSingleStep)) return true;
    return false;
}

void TStateMachine::RunFor(TStateSubmachine* Runner, TStateControl* At) {
    TStateMachine* Parent = Runner->GetCheckStateMachine();
    if (FActive || FRunningIn)
        throw Exception(Format("Cannot enter %s: its sub-machine %s is running already", Runner->Name(), Name()));
    if (FChild) LeaveChild(false);  // a run of its own stopped inside a sub-machine: left as it is
    // Either end must hear of the other's going; under one owner each hears anyway.
    if (!Owner() || Owner() != Runner->Owner()) {
        FreeNotification(Runner);
        FreeNotification(Parent);
    }
    FRunningIn = Runner;
    Parent->FChild = this;
    FState = nullptr;
    FActive = true;
    FStopRequested = false;
    SetState(At);
}

void TStateMachine::DropPending() {
    if (!HandleAllocated()) return;
    for (int32_t I = 0, N = ControlCount(); I < N; ++I)
        platform::Application->RemoveMessages(Handle(), SM_STATETRANSITION, reinterpret_cast<platform::LPARAM>(Controls(I)));
}

void TStateMachine::Detach(bool Pending) {
    TStateSubmachine* Runner = FRunningIn;
    if (!Runner) return;
    Runner->FHistoryState = FState;
    FRunningIn = nullptr;
    if (TStateMachine* Parent = Runner->StateMachine(); Parent && Parent->FChild == this) Parent->FChild = nullptr;
    FActive = false;
    FStopRequested = false;
    if (Pending) DropPending();
}

void TStateMachine::LeaveChild(bool Handlers) {
    TStateMachine* Child = FChild;
    if (!Child) return;
    if (Child->FChild) Child->LeaveChild(Handlers);
    TStateControl* At = Child->FState;
    // Detached first: whatever its exit handlers do, the child is no longer part of this run.
    Child->Detach();
    if (!Handlers || !At || !Child->AtRunTime()) return;
    for (TRunObserver* O : Child->FObservers) O->StateLeft(Child, At);
    try {
        At->DoOnExit();
    } catch (Exception& E) {
        Child->RouteException(At, E);
    }
}

void TStateMachine::ChildFinished(TStateSubmachine* Runner) {
    TStateControl* Next = Runner->DefaultTransition();
    if (!Next) {
        EndRun(reNowhereToGo);
        return;
    }
    // A sub-state refuses no transition of its own, as a plain state: its
    // default is vouched for. A descendant class may refuse, and is asked.
    if (&typeid(*Runner) == &typeid(TStateSubmachine) || typeid(*Runner) == typeid(TStateSubmachine))
        ChangeToDefault(Runner, Next);
    else
        ChangeState(Next);
    if (SingleStepping() && !FStopRequested) {
        FStopReason = reSingleStep;
        FStopRequested = true;
    }
}

void TStateMachine::ChildRaised() {
    for (TRunObserver* O : FObservers) O->RunEnded(this, reException, FState);
    TStateSubmachine* Runner = FRunningIn;
    if (!Runner) return;
    TStateMachine* Parent = Runner->StateMachine();
    Detach();
    if (Parent && Parent->FInStep == 0) Parent->ChildRaised();
}

void TStateMachine::SetState(TStateControl* Value) {
    if (FActive && AtRunTime()) DoOnChangeState(FState, Value);
    DoSetState(Value);
}

void TStateMachine::EndRun(TRunEndReason Reason) {
    FActive = false;
    for (TRunObserver* O : FObservers) O->RunEnded(this, Reason, FState);
    TStateSubmachine* Runner = FRunningIn;
    if (!Runner) return;
    TStateMachine* Parent = Runner->StateMachine();
    // Stopped inside: the machines around pause with it and Execute goes on here.
    if (Reason == reStopped || Reason == reSingleStep) {
        if (Parent && Parent->FActive) Parent->EndRun(Reason);
        return;
    }
    // (A stop state told by its type's address first: asked at every sub-run's end.)
    const bool Finished = Reason == reNowhereToGo && FState &&
                          (&typeid(*FState) == &typeid(TStateStop) || FState->Kind().Traits.Contains(stEndsRun));
    Detach(false);  // a run that ended here has no step in the queue
    if (!Parent || !Parent->FActive) return;
    if (Finished)
        Parent->ChildFinished(Runner);
    else
        Parent->EndRun(Reason);
}

// Every flag and FState are read again after each handler: a handler may
// change the state, request a transition or stop the machine.
void TStateMachine::DoSetState(TStateControl* Value) {
    if (Value && Value->FStateMachine != this) throw Exception("Cannot change to state in other state machine");
    platform::TScopedValue InStep(FInStep, FInStep + 1);
    // A new state set while a run is stopped inside a sub-machine drops that
    // run without its handlers, as a stopped run's state is set.
    if (FChild && !(FActive && AtRunTime())) LeaveChild(false);
    TStateControl* Old = FState;
    FState = Value;
    // The highlight moves before any handler runs. Nothing on a machine that
    // is not on screen can be painted, so a hidden machine skips the asking.
    // A sub-state shows its sub-machine's state in its miniature.
    if (FRunningIn && FRunningIn->StateMachine() && FRunningIn->StateMachine()->Showing()) FRunningIn->Invalidate();
    if (Showing()) {
        if (Old) {
            Old->Invalidate();
            Old->Update();
        }
        if (FState) {
            FState->Invalidate();
            FState->Update();
        }
    }
    if (!FActive || !AtRunTime()) return;

    try {
        // Leaving a sub-state whose sub-machine runs leaves the sub-machine first.
        if (FChild) LeaveChild(true);
        if (Old) {
            for (TRunObserver* O : FObservers) O->StateLeft(this, Old);
            try {
                Old->DoOnExit();
            } catch (Exception& E) {
                RouteException(Old, E);
            }
        }
        if (FStopRequested || !FState) {
            EndRun(FStopRequested ? FStopReason : reNowhereToGo);
            return;
        }
        // An observer may hold the run here (running the loop): what it
        // ran may have stopped the machine or moved it.
        if (!FObservers.empty()) {
            TStateControl* Entering = FState;
            for (size_t I = 0; I < FObservers.size(); ++I) FObservers[I]->StateEntering(this, Entering);
            if (FStopRequested || !FState) {
                EndRun(FStopRequested ? FStopReason : reNowhereToGo);
                return;
            }
        }
        FTransitionRequested = false;
        for (TRunObserver* O : FObservers) O->StateEntered(this, FState);
        try {
            FState->DoOnEnter();
        } catch (Exception& E) {
            RouteException(FState, E);
        }
        if (FStopRequested) {
            EndRun(FStopReason);
            return;
        }
        // A state that is gone (or cleared by a handler) has nowhere to go.
        if (!FTransitionRequested && (!FState || !FState->DoDefault())) EndRun(reNowhereToGo);
        // A sub-machine started here takes the steps now, and halts them.
        if (!FChild && SingleStepping()) {
            if (!FStopRequested) FStopReason = reSingleStep;
            FStopRequested = true;
        }
    } catch (...) {
        if (!FObservers.empty()) {
            for (TRunObserver* O : FObservers) O->RunEnded(this, reException, FState);
        }
        // A sub-run an exception ended can be entered again; the machines
        // around it hear of the end unless the step they are in hears it
        // on its way out.
        if (TStateSubmachine* Runner = FRunningIn) {
            TStateMachine* Parent = Runner->StateMachine();
            Detach();
            if (Parent && Parent->FInStep == 0) Parent->ChildRaised();
        }
        throw;
    }
}

void TStateMachine::ChangeState(TStateControl* Target) { RequestTransition(Target, nullptr); }

void TStateMachine::ChangeToDefault(TStateControl* Requester, TStateControl* Target) {
    RequestTransition(Target, Requester);
}

void TStateMachine::RequestTransition(TStateControl* Target, const TStateControl* Vouched) {
    if (!Target) throw Exception("Invalid transition");
    if (!platform::Application->OnLoopThread()) {
        if (!HandleAllocated()) throw Exception("Cannot request a transition from another thread before the machine has a window");
        platform::Application->PostMessage(Handle(), SM_REQUESTTRANSITION, 0, reinterpret_cast<platform::LPARAM>(Target));
        return;
    }
    if (!FActive) throw Exception("Cannot execute transition in stopped state");
    TStateControl* From = FState;
    if (FOptions.Contains(soVerifyTransitions)) {
        // With no current state there is nothing to verify the request against.
        if (!From) throw Exception(Format("Invalid transition from %s to %s:\r%s", "nil", Target->Name(), "nil State"));
        try {
            if (From != Vouched) From->CheckTransition(Target, tdFrom);
            Target->CheckTransition(From, tdTo);
        } catch (const Exception& E) {
            throw Exception(Format("Invalid transition from %s to %s:\r%s", From->Name(), Target->Name(), E.Message()));
        }
    }
    FTransitionRequested = true;
    for (TRunObserver* O : FObservers) O->TransitionRequested(this, From, Target);
    DoOnChangeState(FState, Target);
    PostStateChange(Target);
}

void TStateMachine::PostStateChange(TStateControl* Target) {
    // A target that this machine would not otherwise hear of (another
    // machine's control under another owner) is watched, so its message can
    // be taken back if it goes before the message arrives.
    if (Target->FStateMachine != this && (!Owner() || Target->Owner() != Owner())) FreeNotification(Target);
    const platform::HWND Wnd = Handle();
    const auto LParam = reinterpret_cast<platform::LPARAM>(Target);
    // Unless a descendant answers the message itself, the queue hands it
    // straight to the handler; it is taken back as any posted message is.
    if (DispatchPlain())
        platform::Application->PostDirect(Wnd, this, SM_STATETRANSITION, 0, LParam, &TransitionArrived);
    else
        platform::Application->PostMessage(Wnd, SM_STATETRANSITION, 0, LParam);
}

void TStateMachine::TransitionArrived(platform::TWinControl* Receiver, platform::WPARAM, platform::LPARAM Target) {
    if (Target != 0) static_cast<TStateMachine*>(Receiver)->DoSetState(reinterpret_cast<TStateControl*>(Target));
}

bool TStateMachine::DispatchPlain() {
    // A descendant may answer the message itself: its table decides then.
    if (FDispatchBy == dtUnknown) FDispatchBy = typeid(*this) == typeid(TStateMachine) ? dtPlain : dtTable;
    return FDispatchBy == dtPlain;
}

void TStateMachine::Dispatch(platform::TMessage& Message) {
    if (Message.Msg == SM_STATETRANSITION && DispatchPlain())
        SMStateTransition(Message);
    else
        TCustomPanel::Dispatch(Message);
}

void TStateMachine::SMStateTransition(platform::TMessage& Message) {
    if (Message.LParam != 0) DoSetState(reinterpret_cast<TStateControl*>(Message.LParam));
}

void TStateMachine::SMRequestTransition(platform::TMessage& Message) {
    if (Message.LParam != 0) ChangeState(reinterpret_cast<TStateControl*>(Message.LParam));
}

void TStateMachine::DoOnChangeState(TStateControl* FromState, TStateControl* ToState) {
    if (!OnChangeState) return;
    try {
        OnChangeState(this, FromState, ToState);
    } catch (Exception& E) {
        RouteException(nullptr, E);
    }
}

void TStateMachine::RouteException(TStateControl* Node, Exception& Error) {
    for (TRunObserver* O : FObservers) O->ExceptionRouted(this, Node, Error);
    DoOnException(Node, &Error);
}

void TStateMachine::DoOnException(TStateControl* Node, Exception* Error) {
    if (!OnException) RaiseAgain(Error);
    OnException(this, Node, Error);
}

bool TStateMachine::PaintsEveryPixel() const {
    return (FOptions.Contains(soInteractive) || Designing()) && TCustomPanel::PaintsEveryPixel();
}

bool TStateMachine::ChildFollows(const platform::TControl* Child, const platform::TControl* Other) const {
    auto* State = dynamic_cast<const TStateControl*>(Child);
    if (!State) return false;
    for (int32_t I = 0, N = State->ConnectorCount(); I < N; ++I) {
        const TStateConnector* C = State->Connectors(I);
        if (C->Source() == Other || C->Target() == Other) return true;
    }
    return false;
}

void TStateMachine::Paint() {
    if (!FOptions.Contains(soInteractive) && !Designing()) return;
    TCustomPanel::Paint();
    // The flip line stays on screen for the whole flip drag, over what was painted.
    if ((FDesignMove == dmFirstHandle || FDesignMove == dmLastHandle) && FDragConnector)
        FDragConnector->PaintFlipLine();
}

void TStateMachine::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation != platform::opRemove) return;
    if (AComponent == FChild) FChild = nullptr;
    auto* Control = dynamic_cast<TStateControl*>(AComponent);
    if (!Control) return;
    // The sub-state that runs this machine, or whose sub-run this machine
    // holds, goes: that sub-run is over.
    if (Control == FRunningIn) {
        if (TStateMachine* Parent = Control->FStateMachine; Parent && Parent->FChild == this) Parent->FChild = nullptr;
        FRunningIn = nullptr;
        FActive = false;
        FStopRequested = false;
        DropPending();
    }
    if (FChild && FChild->FRunningIn == Control) {
        FChild->FRunningIn = nullptr;
        FChild->FActive = false;
        FChild->FStopRequested = false;
        FChild->DropPending();
        FChild = nullptr;
    }
    if (Control->FStateMachine == this) Invalidate();
    DropSelectionOf(Control);
    // A control that goes is never touched again: not as the current state,
    // not as the target of a transition still in the queue.
    if (Control == FState) FState = nullptr;
    if (HandleAllocated()) {
        platform::Application->RemoveMessages(Handle(), SM_STATETRANSITION,
                                              reinterpret_cast<platform::LPARAM>(Control));
        platform::Application->RemoveMessages(Handle(), SM_REQUESTTRANSITION,
                                              reinterpret_cast<platform::LPARAM>(Control));
    }
}

} // namespace statmach
