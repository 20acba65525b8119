/*
 * Lets a connector be selected and reshaped with the mouse at design time. The hit test decides
 * whether the machine takes a mouse message and picks FDragConnector. A press on one of that
 * connector's handles sets FDesignMove, moves rewrite its path or offset, and a release or
 * AbandonDrag sets FDesignMove back to dmNone. Moves measure the pointer against FDragLines, the
 * route last computed, so it must be refreshed after each change to the connector.
 */
#include "statmach/StateMachine.h"

#include "platform/Application.h"
#include "platform/Controls/DesignHook.h"
#include "platform/Controls/Form.h"
#include "statmach/Connector.h"
#include "statmach/StateControl.h"

// The machine at design time: dragging a connector's handles to flip its
// route or move its middle segment, reached through the form's designer.

namespace statmach {

using platform::TPoint;
using platform::TRect;

namespace {

// The path after a flip, by the handle dragged and the kind of route drawn
// (spLeftRight, spTopBottom, spTopLeft, spRightBottom). A direct route has
// nothing to flip: it stays direct.
TStatePath Flipped(TDesignMove Move, TStatePath Actual) {
    // The columns follow the order of the four path values, so reordering that enum breaks the
    // lookup. Flipping the same handle twice gives the first path back: the first handle turns
    // spLeftRight into spTopLeft, and spTopLeft into spLeftRight.
    static const TStatePath FlipTable[2][4] = {
        {spTopLeft, spRightBottom, spLeftRight, spTopBottom},  // dmFirstHandle
        {spRightBottom, spTopLeft, spTopBottom, spLeftRight},  // dmLastHandle
    };
    if (Actual < spLeftRight || Actual > spRightBottom) return Actual;
    return FlipTable[Move == dmFirstHandle ? 0 : 1][Actual - spLeftRight];
}

// Cross product whose sign tells on which side of the line A-B the point Q lies; 0 means on the
// line. With A (0,0) and B (10,0), Q (5,3) gives -30 and Q (5,-3) gives 30. The differences are
// widened first so that the products are formed in 64 bits.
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

// Accepts a nil Connector, which lets the caller pass on a failed hit test unchecked. Each call
// with a connector may overwrite FDragLines, whatever the answer.
bool TStateMachine::OnConnectorLine(TStateConnector* Connector, const TPoint& P) {
    if (!Connector || !Connector->GetLines(FDragLines)) return false;
    for (size_t I = 0; I + 1 < FDragLines.size(); ++I) {
        TRect R = TStateConnector::MakeRect(FDragLines[I], FDragLines[I + 1]);
        // A horizontal or vertical segment spans a rectangle without height or width, which no
        // point could hit; the margin of 4 makes it something to grab.
        platform::InflateRect(R, 4, 4);
        if (platform::PtInRect(R, P)) return true;
    }
    return false;
}

void TStateMachine::CMDesignDropped(platform::TMessage&) {
    FOptions.Include(soInteractive);
    SetVisible(true);
}

void TStateMachine::CMDesignHitTest(platform::TWMMouse& Message) {
    const TPoint P = Message.Pos;
    // A drag claims every message, so moves and the release reach the machine even off the line.
    // Returning here also keeps OnConnectorLine from overwriting the FDragLines the drag measures
    // against.
    if (FDesignMove != dmNone) {
        Message.Result = 1;
        return;
    }
    Message.Result = 0;
    if (!(Message.Keys & platform::MK_LBUTTON)) return;
    // The selected connector is asked first, so it keeps the selection where another connector's
    // line crosses it.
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
    // The press met no connector: the selection is cleared and Result stays 0, so the machine does
    // not claim the message.
    if (FDragConnector) {
        FDragConnector->SetSelected(false);
        FDragConnector = nullptr;
        Invalidate();
    }
}

// Needs a selected connector. Drawing the same route twice with pmNotXor restores the pixels
// beneath, so one call shows the band and the next removes it. The pen is left inverting; callers
// set it back.
void TStateMachine::PaintRubberBand() {
    platform::TPen* Pen = Canvas()->Pen();
    Pen->SetWidth(3);
    Pen->SetMode(platform::pmNotXor);
    FDragConnector->Paint();
}

void TStateMachine::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (Designing() && FDragConnector && FDragConnector->GetLines(FDragLines)) {
        const TStatePath Actual = FDragConnector->ActualPath();
        // Points 1 to 3 of the route are the handles, and their indexes are the TDesignMove
        // values, which the cast below relies on. Point 2 moves the middle segment, which the
        // spTopLeft and spRightBottom routes do not offer.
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
                // Y grows downwards: from (0,0) to (100,50) the connector falls to the right, so
                // the NESW cursor lies across it.
                if (P4.Y > P0.Y)
                    platform::Screen->SetCursor(Right ? platform::crSizeNESW : platform::crSizeNWSE);
                else
                    platform::Screen->SetCursor(Right ? platform::crSizeNWSE : platform::crSizeNESW);
                FDragConnector->PaintFlipLine();
            } else {
                // ClipCursor works in screen coordinates, hence the conversion. The pointer is
                // held within the rectangle between the route's ends until the drag ends.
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
                // A pointer or handle exactly on the line between the two centres counts as not
                // crossed. After a flip FDragLines holds the new route, so the next move is judged
                // from the handle's new place.
                const bool Crossed = (SideOfPointer > 0 && SideOfHandle < 0) || (SideOfPointer < 0 && SideOfHandle > 0);
                NewPath = Crossed ? Flipped(FDesignMove, Actual) : Actual;
                Changed = NewPath != Actual;
            }
        } else if (FDesignMove == dmOffset) {
            // The offset grows by the pointer's distance from the middle segment as last computed:
            // offset 15, segment at X 120 and pointer at 130 give 25.
            if (Actual == spLeftRight) NewOffset = N->Offset() + X - FDragLines[2].X;
            if (Actual == spTopBottom) NewOffset = N->Offset() + Y - FDragLines[2].Y;
            Changed = NewOffset != N->Offset();
        }
        if (Changed) {
            // The old route must be inverted away before the setters change it; afterwards its
            // shape is lost and its band would stay on screen. The new route is then computed and
            // drawn while the pen still inverts.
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

// Does nothing without a drag, so callers need not check. The selection stays, and unlike a
// release this does not report a modification to the designer.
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
        // The connector belongs to the control that is going, so the pointer to it is cleared
        // without calling the connector again.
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
