#include "statmach/StateMachine.h"

#include <algorithm>
#include <typeinfo>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/Reflection.h"
#include "statmach/StateControl.h"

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
    C.Message<&TStateMachine::CMDesignHitTest>(platform::CM_DESIGNHITTEST);
    platform::PublishControlProperties(C, {"Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpContext"});
    platform::Property(C, "Active", &TStateMachine::Active, &TStateMachine::SetActive).Default(false);
    platform::Property(C, "State", &TStateMachine::State, &TStateMachine::SetState);
    platform::Property(C, "Options", &TStateMachine::Options, &TStateMachine::SetOptions);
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
    if (!FState) throw Exception("No initial state specified");
    TStateControl* S = FState;
    FState = nullptr;
    FActive = true;
    FStopRequested = false;
    SetState(S);
}

void TStateMachine::Stop() {
    if (!FStopRequested) FStopReason = reStopped;
    FStopRequested = true;
    platform::Application->ProcessMessages();
}

void TStateMachine::SetState(TStateControl* Value) {
    if (FActive && AtRunTime()) DoOnChangeState(FState, Value);
    DoSetState(Value);
}

void TStateMachine::EndRun(TRunEndReason Reason) {
    FActive = false;
    for (TRunObserver* O : FObservers) O->RunEnded(this, Reason, FState);
}

// Every flag and FState are read again after each handler: a handler may
// change the state, request a transition or stop the machine.
void TStateMachine::DoSetState(TStateControl* Value) {
    if (Value && Value->FStateMachine != this) throw Exception("Cannot change to state in other state machine");
    TStateControl* Old = FState;
    FState = Value;
    // The highlight moves before any handler runs. Nothing on a machine that
    // is not on screen can be painted, so a hidden machine skips the asking.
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
        if (FOptions.Contains(soSingleStep)) {
            if (!FStopRequested) FStopReason = reSingleStep;
            FStopRequested = true;
        }
    } catch (...) {
        if (!FObservers.empty()) {
            for (TRunObserver* O : FObservers) O->RunEnded(this, reException, FState);
        }
        throw;
    }
}

void TStateMachine::ChangeState(TStateControl* Target) {
    if (!Target) throw Exception("Invalid transition");
    if (!FActive) throw Exception("Cannot execute transition in stopped state");
    TStateControl* From = FState;
    if (FOptions.Contains(soVerifyTransitions)) {
        // With no current state there is nothing to verify the request against.
        if (!From) throw Exception(Format("Invalid transition from %s to %s:\r%s", "nil", Target->Name(), "nil State"));
        try {
            From->CheckTransition(Target, tdFrom);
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
    platform::Application->PostMessage(Handle(), SM_STATETRANSITION, 0, reinterpret_cast<platform::LPARAM>(Target));
}

void TStateMachine::Dispatch(platform::TMessage& Message) {
    // A descendant may answer the message itself: its table decides then.
    if (Message.Msg == SM_STATETRANSITION && typeid(*this) == typeid(TStateMachine))
        SMStateTransition(Message);
    else
        TCustomPanel::Dispatch(Message);
}

void TStateMachine::SMStateTransition(platform::TMessage& Message) {
    if (Message.LParam != 0) DoSetState(reinterpret_cast<TStateControl*>(Message.LParam));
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
    auto* Control = dynamic_cast<TStateControl*>(AComponent);
    if (!Control) return;
    if (Control->FStateMachine == this) Invalidate();
    DropSelectionOf(Control);
    // A control that goes is never touched again: not as the current state,
    // not as the target of a transition still in the queue.
    if (Control == FState) FState = nullptr;
    if (HandleAllocated())
        platform::Application->RemoveMessages(Handle(), SM_STATETRANSITION,
                                              reinterpret_cast<platform::LPARAM>(Control));
}

// ---------------------------------------------------------------- design time

namespace {

// The path after a flip, by the handle dragged and the kind of route drawn
// (spLeftRight, spTopBottom, spTopLeft, spRightBottom). A direct route has
// nothing to flip: it stays direct.
TStatePath Flipped(TDesignMove Move, TStatePath Actual) {
    static const TStatePath FlipTable[2][4] = {
        {spTopLeft, spRightBottom, spLeftRight, spTopBottom},  // dmFirstHandle
        {spRightBottom, spTopLeft, spTopBottom, spLeftRight},  // dmLastHandle
    };
    if (Actual < spLeftRight || Actual > spRightBottom) return Actual;
    return FlipTable[Move == dmFirstHandle ? 0 : 1][Actual - spLeftRight];
}

int64_t Side(const TPoint& Q, const TPoint& A, const TPoint& B) {
    return int64_t{Q.X - A.X} * (B.Y - A.Y) - int64_t{Q.Y - A.Y} * (B.X - A.X);
}

// The 8 x 8 square in which a handle at P is grabbed.
bool OnHandle(const TPoint& P, int32_t X, int32_t Y) {
    TRect R{P.X, P.Y, P.X, P.Y};
    platform::InflateRect(R, 4, 4);
    return platform::PtInRect(R, {X, Y});
}

} // namespace

bool TStateMachine::OnConnectorLine(TStateConnector* Connector, const TPoint& P) {
    if (!Connector || !Connector->GetLines(FDragLines)) return false;
    for (size_t I = 0; I + 1 < FDragLines.size(); ++I) {
        TRect R = TStateConnector::MakeRect(FDragLines[I], FDragLines[I + 1]);
        platform::InflateRect(R, 4, 4);
        if (platform::PtInRect(R, P)) return true;
    }
    return false;
}

void TStateMachine::CMDesignHitTest(platform::TWMMouse& Message) {
    const TPoint P = Message.Pos;
    if (FDesignMove != dmNone) {
        Message.Result = 1;
        return;
    }
    Message.Result = 0;
    if (!(Message.Keys & platform::MK_LBUTTON)) return;
    if (OnConnectorLine(FDragConnector, P)) {
        Message.Result = 1;
        return;
    }
    for (int32_t I = 0; I < ControlCount(); ++I) {
        auto* Child = dynamic_cast<TStateControl*>(Controls(I));
        if (!Child) continue;
        TStateConnector* N = Child->HitTest(P);
        if (!OnConnectorLine(N, P)) continue;
        if (FDragConnector && FDragConnector != N) {
            FDragConnector->SetSelected(false);
            Invalidate();
        }
        FDragConnector = N;
        N->SetSelected(true);
        N->Paint();
        Message.Result = 1;
        return;
    }
    if (FDragConnector) {
        FDragConnector->SetSelected(false);
        FDragConnector = nullptr;
        Invalidate();
    }
}

void TStateMachine::PaintRubberBand() {
    platform::TPen* Pen = Canvas()->Pen();
    Pen->SetWidth(3);
    Pen->SetMode(platform::pmNotXor);
    FDragConnector->Paint();
}

void TStateMachine::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (Designing() && FDragConnector && FDragConnector->GetLines(FDragLines)) {
        const TStatePath Actual = FDragConnector->ActualPath();
        for (int32_t I = 1; I <= 3; ++I) {
            if (I == 2 && (Actual == spTopLeft || Actual == spRightBottom)) continue;
            if (!OnHandle(FDragLines[I], X, Y)) continue;
            FDesignMove = static_cast<TDesignMove>(I);
            SetMouseCapture(true);
            PaintRubberBand();
            const TPoint P0 = FDragLines[0], P4 = FDragLines[4];
            if (FDesignMove == dmFirstHandle || FDesignMove == dmLastHandle) {
                // The cursor's diagonal crosses the connector's overall direction.
                bool Right = P4.X > P0.X;
                if (P4.Y > P0.Y)
                    platform::Screen->SetCursor(Right ? platform::crSizeNESW : platform::crSizeNWSE);
                else
                    platform::Screen->SetCursor(Right ? platform::crSizeNWSE : platform::crSizeNESW);
                FDragConnector->PaintFlipLine();
            } else {
                TRect Area = TStateConnector::MakeRect(ClientToScreen(P0), ClientToScreen(P4));
                platform::ClipCursor(&Area);
                if (Actual == spLeftRight) platform::Screen->SetCursor(platform::crHSplit);
                if (Actual == spTopBottom) platform::Screen->SetCursor(platform::crVSplit);
            }
            platform::TPen* Pen = Canvas()->Pen();
            Pen->SetWidth(1);
            Pen->SetMode(platform::pmCopy);
            Pen->SetStyle(platform::psSolid);
            Pen->SetColor(platform::clBlack);
            return;
        }
    }
    TCustomPanel::MouseDown(Button, Shift, X, Y);
}

void TStateMachine::MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (Designing() && FDesignMove != dmNone && FDragConnector) {
        TStateConnector* N = FDragConnector;
        const TStatePath Actual = N->ActualPath();
        bool Changed = false;
        int32_t NewOffset = N->Offset();
        TStatePath NewPath = N->Path();
        if (FDesignMove == dmFirstHandle || FDesignMove == dmLastHandle) {
            if (N->Source() && N->Target()) {
                const TPoint A = TStateConnector::RectCenter(N->Source()->BoundsRect());
                const TPoint B = TStateConnector::RectCenter(N->Target()->BoundsRect());
                const int64_t SideOfPointer = Side({X, Y}, A, B), SideOfHandle = Side(FDragLines[FDesignMove], A, B);
                const bool Crossed = (SideOfPointer > 0 && SideOfHandle < 0) || (SideOfPointer < 0 && SideOfHandle > 0);
                NewPath = Crossed ? Flipped(FDesignMove, Actual) : Actual;
                Changed = NewPath != Actual;
            }
        } else if (FDesignMove == dmOffset) {
            if (Actual == spLeftRight) NewOffset = N->Offset() + X - FDragLines[2].X;
            if (Actual == spTopBottom) NewOffset = N->Offset() + Y - FDragLines[2].Y;
            Changed = NewOffset != N->Offset();
        }
        if (Changed) {
            PaintRubberBand();
            N->SetOffset(NewOffset);
            N->SetPath(NewPath);
            N->GetLines(FDragLines);
            N->Paint();
            Canvas()->Pen()->SetWidth(1);
            Canvas()->Pen()->SetMode(platform::pmCopy);
        }
    }
    TCustomPanel::MouseMove(Shift, X, Y);
}

void TStateMachine::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (Designing() && FDesignMove != dmNone) {
        Canvas()->Pen()->SetMode(platform::pmCopy);
        if (platform::TCustomForm* Form = platform::GetParentForm(this))
            if (platform::TDesigner* Designer = Form->Designer()) Designer->Modified();
        FDesignMove = dmNone;
        platform::Screen->SetCursor(platform::crDefault);
        platform::ClipCursor(nullptr);
        SetMouseCapture(false);
        Invalidate();
    }
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    Repaint();
}

void TStateMachine::AbandonDrag() {
    if (FDesignMove == dmNone) return;
    FDesignMove = dmNone;
    platform::Screen->SetCursor(platform::crDefault);
    platform::ClipCursor(nullptr);
    SetMouseCapture(false);
    Invalidate();
}

void TStateMachine::DropSelectionOf(TStateControl* Control) {
    if (!FDragConnector) return;
    for (int32_t I = 0; I < Control->ConnectorCount(); ++I) {
        if (Control->Connectors(I) != FDragConnector) continue;
        AbandonDrag();
        FDragConnector = nullptr;
        Invalidate();
        return;
    }
    // The far end going leaves the connector without a route (its owner may
    // have cleared it already): a drag on it ends.
    TStateControl* Source = FDragConnector->Source();
    TStateControl* Target = FDragConnector->Target();
    if (!Source || !Target || Source == Control || Target == Control) AbandonDrag();
}

} // namespace statmach
