/*
 * Routes and draws the line between two state controls. GetLines works out five points from the
 * bounds of both ends and notes the kind of route it took; Paint draws from those points and that
 * kind. At design time Paint also stores the rectangle that HitTest reads, so a hit test answers
 * for the last painting. The constructor fixes one end and SetPeer sets the other; until both are
 * there, no route exists and nothing is drawn. SetPath and SetOffset store their value and tell
 * the owner's machine, if it has one.
 */
#include "statmach/Connector.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Exception.h"
#include "statmach/StateControl.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateConnector)

TStateConnector::TStateConnector(TStateControl* AOwner, TStatePathOwner APathOwner) : FPathOwner(APathOwner) {
    if (FPathOwner == poOwnedBySource)
        FSource = AOwner;
    else
        FTarget = AOwner;
    FPath = spAuto;
    FActualPath = FPath;
}

void TStateConnector::SetPeer(int32_t Index, TStateControl* Value) {
    // Index 0 reaches whichever end the constructor left empty. Since 1 and 2 refuse the owner's
    // own end, that end stays the same for the connector's whole life.
    switch (Index) {
    case 0:
        (FPathOwner == poOwnedBySource ? FTarget : FSource) = Value;
        break;
    case 1:
        if (FPathOwner == poOwnedBySource) throw platform::Exception("Cannot modify owner of connector");
        FSource = Value;
        break;
    case 2:
        if (FPathOwner == poOwnedByDestination) throw platform::Exception("Cannot modify owner of connector");
        FTarget = Value;
        break;
    default:
        break;
    }
}

TStateControl* TStateConnector::GetPeer(int32_t) const {
    return FPathOwner == poOwnedBySource ? FTarget : FSource;
}

namespace {

int32_t Sign(int32_t V) { return (V > 0) - (V < 0); }

} // namespace

TRect TStateConnector::MakeRect(const TPoint& A, const TPoint& B) {
    return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

TPoint TStateConnector::RectCenter(const TRect& R) {
    return {R.Left + (R.Right - R.Left) / 2, R.Top + (R.Bottom - R.Top) / 2};
}

bool TStateConnector::GetLines(TConnectorLines& L) {
    if (!FSource || !FTarget) return false;
    const TRect S = FSource->BoundsRect(), T = FTarget->BoundsRect();
    const int32_t W1 = S.Width(), H1 = S.Height(), W2 = T.Width(), H2 = T.Height();
    const TPoint C1{S.Left + W1 / 2, S.Top + H1 / 2}, C2{T.Left + W2 / 2, T.Top + H2 / 2};
    const int32_t DX = C2.X - C1.X, DY = C2.Y - C1.Y;
    const int32_t SX = Sign(DX), SY = Sign(DY);
    // Clear space between the facing borders, negative when the controls overlap on that axis. Two
    // controls 100 wide with left edges at 0 and 200 have DX 200 and GapX 100.
    const int32_t GapX = std::abs(DX) - (W1 + W2) / 2, GapY = std::abs(DY) - (H1 + H2) / 2;

    // A path read from a file may lie outside the known kinds: it routes as spAuto.
    TStatePath K = FPath <= spRightBottom ? FPath : spAuto;
    // A corner route needs room for both legs: here the target's centre at least 10 pixels beyond
    // the source's side, and the source's centre at least 10 beyond the target's top or bottom.
    // Otherwise the automatic choice takes over.
    if (K == spRightBottom && !(std::abs(DX) - W1 / 2 >= 10 && H1 / 2 + GapY >= 10)) K = spAuto;
    if (K == spTopLeft && !(std::abs(DY) - H1 / 2 >= 10 && W1 / 2 + GapX >= 10)) K = spAuto;
    if (K == spAuto || K == spDirect) K = (GapY <= 10 || GapX > GapY) ? spLeftRight : spTopBottom;

    if (K == spLeftRight || K == spRightBottom)
        L[0] = SX > 0 ? TPoint{S.Left + W1 + 1, C1.Y} : SX < 0 ? TPoint{S.Left - 1, C1.Y} : C1;
    else
        L[0] = SY > 0 ? TPoint{C1.X, S.Top + H1 + 1} : SY < 0 ? TPoint{C1.X, S.Top - 1} : C1;
    if (K == spLeftRight || K == spTopLeft)
        L[4] = SX > 0 ? TPoint{T.Left - 1, C2.Y} : SX < 0 ? TPoint{T.Left + W2 + 1, C2.Y} : C2;
    else
        L[4] = SY > 0 ? TPoint{C2.X, T.Top - 1} : SY < 0 ? TPoint{C2.X, T.Top + H2 + 1} : C2;

    // A direct line was treated as left-right or top-bottom above only to choose which borders it
    // joins. Its own kind comes back here, before the middle points are set.
    if (FPath == spDirect) K = spDirect;
    const TPoint P0 = L[0], P4 = L[4];
    switch (K) {
    case spDirect: {
        const int32_t TX = (P4.X - P0.X) / 4, TY = (P4.Y - P0.Y) / 4;
        for (int32_t I = 1; I <= 3; ++I) L[I] = {P0.X + I * TX, P0.Y + I * TY};
        break;
    }
    case spLeftRight: {
        // With controls 100 wide at 0 and 200, P0.X is 101 and M is 151 plus the offset, about
        // midway between the borders.
        const int32_t M = P0.X + (SX * GapX) / 2 + FOffset;
        L[1] = {M, C1.Y};
        L[3] = {M, C2.Y};
        L[2] = {M, L[1].Y + (L[3].Y - L[1].Y) / 2};
        break;
    }
    case spTopBottom: {
        const int32_t M = P0.Y + (SY * GapY) / 2 + FOffset;
        L[1] = {C1.X, M};
        L[3] = {C2.X, M};
        L[2] = {L[1].X + (L[3].X - L[1].X) / 2, M};
        break;
    }
    case spTopLeft:
        L[1] = {C1.X, P0.Y + (C2.Y - P0.Y) / 2};
        L[2] = {C1.X, C2.Y};
        L[3] = {P4.X - (P4.X - C1.X) / 2, C2.Y};
        break;
    default:  // spRightBottom
        L[1] = {P0.X + (C2.X - P0.X) / 2, C1.Y};
        L[2] = {C2.X, C1.Y};
        L[3] = {C2.X, P4.Y - (P4.Y - C1.Y) / 2};
        break;
    }
    FActualPath = K;
    return true;
}

void TStateConnector::Paint() {
    TConnectorLines P;
    if (!GetLines(P)) return;
    TStateMachine* Machine = FSource->StateMachine();
    if (!Machine) return;
    platform::TCanvas& C = *Machine->Canvas();
    C.Pen()->SetStyle(platform::psSolid);
    C.Brush()->SetStyle(platform::bsSolid);
    C.Brush()->SetColor(C.Pen()->Color());
    const int32_t W = C.Pen()->Width(), H = W / 2;
    const TPoint A0 = P[4];
    bool Horizontal;
    if (FActualPath == spDirect)
        Horizontal = std::abs(P[4].X - P[0].X) > std::abs(P[4].Y - P[0].Y);
    else
        Horizontal = FActualPath == spLeftRight || FActualPath == spTopLeft;
    TPoint A1, A2;
    if (Horizontal) {
        const int32_t S = Sign(P[4].X - P[3].X);
        // The line ends one pen width short of the tip, so a thick line does not show past the
        // point; A0 keeps the true tip for the head.
        P[4].X -= W * S;
        A1 = {A0.X - (H + 3) * S, A0.Y - (H + 3)};
        A2 = {A0.X - (H + 3) * S, A0.Y + (H + 3)};
    } else {
        const int32_t S = Sign(P[4].Y - P[3].Y);
        P[4].Y -= W * S;
        A1 = {A0.X - (H + 3), A0.Y - (H + 3) * S};
        A2 = {A0.X + (H + 3), A0.Y - (H + 3) * S};
    }
    C.Polyline(P.data(), 5);
    C.Pen()->SetWidth(1);
    TPoint Head[3] = {A0, A1, A2};
    C.Polygon(Head, 3);
    C.Pen()->SetWidth(W);
    if (!Machine->ComponentState().Contains(platform::csDesigning)) return;
    if (FSelected && Machine->FDragConnector == this)
        for (int32_t I = 1; I <= 3; ++I) {
            // On a corner route point 2 is the bend itself, so just points 1 and 3 get a handle.
            if (I == 2 && (FActualPath == spTopLeft || FActualPath == spRightBottom)) continue;
            C.Rectangle(P[I].X - 2, P[I].Y - 2, P[I].X + 2, P[I].Y + 2);
        }
    FHitRect = MakeRect(P[0], P[4]);
    // A level or upright line gives a rectangle without height or width; the margin of 4 pixels
    // leaves something to hit.
    platform::InflateRect(FHitRect, 4, 4);
}

bool TStateConnector::HitTest(const TPoint& P) const { return platform::PtInRect(FHitRect, P); }

namespace {
void RouteChanged(TStateControl* Owner) {
    if (Owner && Owner->StateMachine()) Owner->StateMachine()->ExtentsChanged();
}
} // namespace

void TStateConnector::SetPath(TStatePath Value) {
    FPath = Value;
    RouteChanged(FPathOwner == poOwnedBySource ? FSource : FTarget);
}

void TStateConnector::SetOffset(int32_t Value) {
    FOffset = Value;
    RouteChanged(FPathOwner == poOwnedBySource ? FSource : FTarget);
}

void TStateConnector::PaintFlipLine() {
    if (!FSource || !FTarget || !FSource->StateMachine()) return;
    platform::TCanvas& C = *FSource->StateMachine()->Canvas();
    platform::TPen& Pen = *C.Pen();
    Pen.SetWidth(1);
    // White in XOR mode inverts the pixels, so a second call restores them, provided neither
    // control has moved in between. The pen must go back to copy mode, or later drawing would
    // invert too.
    Pen.SetMode(platform::pmXor);
    Pen.SetStyle(platform::psDot);
    Pen.SetColor(platform::clWhite);
    const TPoint A = RectCenter(FSource->BoundsRect()), B = RectCenter(FTarget->BoundsRect());
    C.MoveTo(A.X, A.Y);
    C.LineTo(B.X, B.Y);
    Pen.SetWidth(1);
    Pen.SetMode(platform::pmCopy);
    Pen.SetStyle(platform::psSolid);
    Pen.SetColor(platform::clBlack);
}

} // namespace statmach
