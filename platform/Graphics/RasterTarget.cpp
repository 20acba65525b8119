// The raster target (declared with the surface it draws on).

#include "platform/Graphics/Surface.h"
#include "platform/Graphics/SurfaceOrigin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/FontEngine.h"

namespace platform {

namespace {

// The pixels of one figure (or of its outline), in canvas coordinates: a bit
// per pixel of its bounds, and the list of those set, each once.
class TMask {
public:
    TMask(TRect Bounds) : FBounds(Bounds) {
        if (IsRectEmpty(FBounds)) FBounds = {};
        FBits.assign(static_cast<size_t>(FBounds.Width()) * std::max(FBounds.Height(), 0), 0);
    }
    const TRect& Bounds() const { return FBounds; }
    void Set(int32_t X, int32_t Y) {
        if (!PtInRect(FBounds, {X, Y})) return;
        uint8_t& Bit = FBits[Index(X, Y)];
        if (Bit) return;
        Bit = 1;
        FSet.push_back({X, Y});
    }
    void Clear(int32_t X, int32_t Y) {
        if (PtInRect(FBounds, {X, Y})) FBits[Index(X, Y)] = 0;
    }
    // The pixels X1 <= X < X2 of row Y.
    void Span(int32_t Y, int32_t X1, int32_t X2) {
        for (int32_t X = X1; X < X2; ++X) Set(X, Y);
    }
    // Every pixel set (and not cleared since).
    template <class F>
    void ForEach(F&& Visit) const {
        for (const TPoint& P : FSet)
            if (FBits[Index(P.X, P.Y)]) Visit(P.X, P.Y);
    }

private:
    size_t Index(int32_t X, int32_t Y) const {
        return static_cast<size_t>(Y - FBounds.Top) * FBounds.Width() + (X - FBounds.Left);
    }
    TRect FBounds;
    std::vector<uint8_t> FBits;
    std::vector<TPoint> FSet;
};

// The pixels of a figure put straight on the surface, for the copy mode:
// there a pixel drawn twice is the pixel drawn once, so the figure needs no
// mask. Bounds are in canvas coordinates, inside the clip, as a mask's are.
class TDirect {
public:
    TDirect(TSurface& Surface, const TRect& Bounds, TPoint Origin, uint32_t Pixel)
        : FSurface(Surface), FBounds(Bounds), FOrigin(Origin), FPixel(Pixel) {}
    const TRect& Bounds() const { return FBounds; }
    void SetPixelValue(uint32_t Pixel) { FPixel = Pixel; }
    void Set(int32_t X, int32_t Y) {
        if (PtInRect(FBounds, {X, Y})) FSurface.SetPixel(X + FOrigin.X, Y + FOrigin.Y, FPixel);
    }
    void Span(int32_t Y, int32_t X1, int32_t X2) {
        if (Y < FBounds.Top || Y >= FBounds.Bottom) return;
        X1 = std::max(X1, FBounds.Left);
        X2 = std::min(X2, FBounds.Right);
        if (X1 < X2) FSurface.FillPixels({X1 + FOrigin.X, Y + FOrigin.Y, X2 + FOrigin.X, Y + FOrigin.Y + 1}, FPixel);
    }

private:
    TSurface& FSurface;
    TRect FBounds;
    TPoint FOrigin;
    uint32_t FPixel;
};

uint32_t Mix(TPenMode Mode, uint32_t D, uint32_t P) {
    switch (Mode) {
    case pmBlack: return 0;
    case pmWhite: return 0xFFFFFF;
    case pmNop: return D;
    case pmNot: return ~D & 0xFFFFFF;
    case pmCopy: return P;
    case pmNotCopy: return ~P & 0xFFFFFF;
    case pmMergePenNot: return (P | ~D) & 0xFFFFFF;
    case pmMaskPenNot: return P & ~D & 0xFFFFFF;
    case pmMergeNotPen: return (~P | D) & 0xFFFFFF;
    case pmMaskNotPen: return ~P & D & 0xFFFFFF;
    case pmMerge: return P | D;
    case pmNotMerge: return ~(P | D) & 0xFFFFFF;
    case pmMask: return P & D;
    case pmNotMask: return ~(P & D) & 0xFFFFFF;
    case pmXor: return P ^ D;
    case pmNotXor: return ~(P ^ D) & 0xFFFFFF;
    }
    return P;
}


// Pixels of a line from A to B, B itself not included, through Plot.
template <class F>
void WalkLine(TPoint A, TPoint B, F&& Plot) {
    int32_t DX = std::abs(B.X - A.X), DY = -std::abs(B.Y - A.Y);
    int32_t SX = A.X < B.X ? 1 : -1, SY = A.Y < B.Y ? 1 : -1;
    int32_t Err = DX + DY;
    int32_t X = A.X, Y = A.Y;
    while (X != B.X || Y != B.Y) {
        Plot(X, Y);
        int32_t E2 = 2 * Err;
        if (E2 >= DY) {
            Err += DY;
            X += SX;
        }
        if (E2 <= DX) {
            Err += DX;
            Y += SY;
        }
    }
}

// Whether the pixel (X, Y) lies in the figure with bounds R (right and bottom
// outside) and elliptic corners CW by CH (the whole ellipse when they equal
// the size). Integer arithmetic on doubled coordinates: pixel centres.
bool InRounded(const TRect& R, int64_t CW, int64_t CH, int32_t X, int32_t Y) {
    if (!PtInRect(R, {X, Y})) return false;
    if (CW <= 0 || CH <= 0) return true;
    int64_t PX = 2 * int64_t{X} + 1, PY = 2 * int64_t{Y} + 1;
    int64_t L = 2 * int64_t{R.Left} + CW, Rt = 2 * int64_t{R.Right} - CW;
    int64_t T = 2 * int64_t{R.Top} + CH, B = 2 * int64_t{R.Bottom} - CH;
    int64_t DX = PX < L ? L - PX : PX > Rt ? PX - Rt : 0;
    int64_t DY = PY < T ? T - PY : PY > B ? PY - B : 0;
    // Figures of the usual sizes fit 64 bits (each term below 2^60)...
    if ((CW | CH | DX | DY) < (int64_t{1} << 15))
        return DX * DX * (CH * CH) + DY * DY * (CW * CW) <= (CW * CW) * (CH * CH);
    // ...larger ones are worked in 128: figures may be as large as a control
    // may be (16 million pixels a side), and the fourth powers of that pass 64 bits.
    using Wide = __int128;
    const Wide W2 = Wide{CW} * CW, H2 = Wide{CH} * CH;
    return Wide{DX} * DX * H2 + Wide{DY} * DY * W2 <= W2 * H2;
}

// Turns figures into pixel masks and puts them on the surface, each pixel
// once, so that XOR-like modes give back the surface when drawn twice.
class TRasterizer {
public:
    TRasterizer(TSurface& Surface, const TDrawContext& C) : FSurface(Surface), FC(C) {}

    // The area a drawing may touch, in canvas coordinates.
    TRect Limit(const TRect& Figure) const {
        TRect Clip = FC.Clip;
        OffsetRect(Clip, -FC.Origin.X, -FC.Origin.Y);
        TRect Out;
        IntersectRect(Out, Figure, Clip);
        return Out;
    }

    // R (canvas coordinates) in Color, span by span: for figures whose pixels
    // are whole rectangles, each pixel once.
    void ApplyRect(TRect R, TColor Color, TPenMode Mode) {
        TRect Clip = FC.Clip;
        OffsetRect(R, FC.Origin.X, FC.Origin.Y);
        if (!IntersectRect(R, R, Clip)) return;
        const uint32_t P = TSurface::ToPixel(Color);
        if (Mode == pmCopy) {
            FSurface.FillPixels(R, P);
            return;
        }
        const size_t Stride = static_cast<size_t>(FSurface.Width());
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
            uint32_t* Row = FSurface.Pixels() + static_cast<size_t>(Y) * Stride;
            for (int32_t X = R.Left; X < R.Right; ++X) Row[X] = Mix(Mode, Row[X], P);
        }
    }

    void Apply(const TMask& M, TColor Color, TPenMode Mode) {
        const uint32_t P = TSurface::ToPixel(Color);
        const TRect Clip = FC.Clip;
        const TPoint O = FC.Origin;
        uint32_t* Pixels = FSurface.Pixels();
        const size_t Stride = static_cast<size_t>(FSurface.Width());
        M.ForEach([&](int32_t X, int32_t Y) {
            int32_t SX = X + O.X, SY = Y + O.Y;
            if (SX < Clip.Left || SX >= Clip.Right || SY < Clip.Top || SY >= Clip.Bottom) return;
            uint32_t& D = Pixels[static_cast<size_t>(SY) * Stride + SX];
            D = Mode == pmCopy ? P : Mix(Mode, D, P);
        });
    }

    // The pixels a pen stamps at (X, Y): a square of the pen's width.
    template <class TSink>
    void Stamp(TSink& M, int32_t X, int32_t Y, int32_t W) {
        int32_t Lo = -(W / 2), Hi = Lo + W;
        for (int32_t DY = Lo; DY < Hi; ++DY)
            for (int32_t DX = Lo; DX < Hi; ++DX) M.Set(X + DX, Y + DY);
    }

    TRect PointsBounds(const TPoint* P, size_t N, int32_t Grow) const {
        TRect B{P[0].X, P[0].Y, P[0].X + 1, P[0].Y + 1};
        for (size_t I = 1; I < N; ++I) {
            B.Left = std::min(B.Left, P[I].X);
            B.Top = std::min(B.Top, P[I].Y);
            B.Right = std::max(B.Right, P[I].X + 1);
            B.Bottom = std::max(B.Bottom, P[I].Y + 1);
        }
        InflateRect(B, Grow, Grow);
        return B;
    }

    // The pen's pixels along the segments P[0]-P[1]-..., each segment without
    // its end point; Closed adds the way back to P[0].
    template <class TSink>
    void LineMask(TSink& M, const TPoint* P, size_t N, bool Closed) {
        int32_t W = FC.Pen.Width();
        TPenStyle Style = FC.Pen.Style();
        bool Dotted = Style == psDot || Style == psDash || Style == psDashDot || Style == psDashDotDot;
        uint32_t Step = 0;
        auto Plot = [&](int32_t X, int32_t Y) {
            bool On = !Dotted || (Style == psDot ? (Step % 2 == 0) : (Step % 8 < 5));
            ++Step;
            if (!On) return;
            if (W == 1)
                M.Set(X, Y);
            else
                Stamp(M, X, Y, W);
        };
        // A horizontal or vertical segment visits consecutive pixels: the part
        // that no stamp of it could bring into the mask is skipped, its steps
        // counted (dots keep their rhythm), the pixels the same.
        const TRect& B = M.Bounds();
        auto Walk = [&](TPoint A, TPoint E) {
            if ((A.Y != E.Y && A.X != E.X) || A == E) {
                WalkLine(A, E, Plot);
                return;
            }
            const bool Horizontal = A.Y == E.Y;
            const int32_t From = Horizontal ? A.X : A.Y, To = Horizontal ? E.X : E.Y, S = To > From ? 1 : -1;
            const int32_t Across = Horizontal ? A.Y : A.X;
            const int32_t Lo = (Horizontal ? B.Left : B.Top) - W, Hi = (Horizontal ? B.Right : B.Bottom) + W;
            const int32_t CrossLo = (Horizontal ? B.Top : B.Left) - W, CrossHi = (Horizontal ? B.Bottom : B.Right) + W;
            const int32_t Length = (To - From) * S;  // pixels visited, To itself excluded
            if (Across < CrossLo || Across >= CrossHi) {
                Step += static_cast<uint32_t>(Length);
                return;
            }
            for (int32_t K = 0; K < Length; ++K) {
                const int32_t V = From + K * S;
                if (V < Lo || V >= Hi) {
                    // Jump straight to where the line enters the mask's reach, or past the end.
                    int32_t Skip = S > 0 ? (V < Lo ? Lo - V : Length - K) : (V >= Hi ? V - Hi + 1 : Length - K);
                    Skip = std::min(Skip, Length - K);
                    Step += static_cast<uint32_t>(Skip);
                    K += Skip - 1;
                    continue;
                }
                if (Horizontal)
                    Plot(V, Across);
                else
                    Plot(Across, V);
            }
        };
        for (size_t I = 0; I + 1 < N; ++I) Walk(P[I], P[I + 1]);
        if (Closed && N > 1) Walk(P[N - 1], P[0]);
        if (Closed && N == 1) Plot(P[0].X, P[0].Y);
    }

    template <class TSink>
    void EvenOddFill(TSink& M, const TPoint* P, size_t N) {
        const TRect& B = M.Bounds();
        std::vector<int64_t> Cross;
        for (int32_t Y = B.Top; Y < B.Bottom; ++Y) {
            Cross.clear();
            int64_t PY = 2 * int64_t{Y} + 1;  // doubled pixel centre
            for (size_t I = 0; I < N; ++I) {
                TPoint A = P[I], C = P[(I + 1) % N];
                int64_t AY = 2 * int64_t{A.Y} + 1, CY = 2 * int64_t{C.Y} + 1;
                if ((AY <= PY) == (CY <= PY)) continue;
                int64_t AX = 2 * int64_t{A.X} + 1, CX = 2 * int64_t{C.X} + 1;
                // x of the crossing, doubled, rounded down
                int64_t Num = AX * (CY - PY) + CX * (PY - AY);
                int64_t Den = CY - AY;
                int64_t XD = Num / Den - ((Num % Den != 0) && ((Num < 0) != (Den < 0)));
                Cross.push_back(XD);
            }
            std::sort(Cross.begin(), Cross.end());
            // The pixels whose doubled centre 2X + 1 lies in [Cross[K], Cross[K + 1]):
            // from Cross[K] / 2 up to Cross[K + 1] / 2, both rounded down.
            for (size_t K = 0; K + 1 < Cross.size(); K += 2) {
                const int64_t X1 = std::max<int64_t>(Cross[K] >> 1, B.Left);
                const int64_t X2 = std::min<int64_t>(Cross[K + 1] >> 1, B.Right);
                if (X1 < X2) M.Span(Y, static_cast<int32_t>(X1), static_cast<int32_t>(X2));
            }
        }
    }

private:
    TSurface& FSurface;
    const TDrawContext& FC;
};

} // namespace

namespace {

// The surfaces that hold part of a larger picture, and where. Few (the
// designer's form area keeps one per window), and none in most programs:
// every other surface is looked up in an empty map.
std::unordered_map<const TSurface*, TPoint>& Origins() {
    static std::unordered_map<const TSurface*, TPoint> Map;
    return Map;
}

// The context of a figure in the surface's own pixels: the canvas's origin
// and clip less the surface's origin. Figures are worked in canvas
// coordinates, so they come out the same pixels whatever part holds them.
TDrawContext OnSurface(const TSurface& S, const TDrawContext& C) {
    const TPoint O = SurfaceOrigin(S);
    TDrawContext Here{C.Pen, C.Brush, C.Font, {C.Origin.X - O.X, C.Origin.Y - O.Y}, C.Clip};
    OffsetRect(Here.Clip, -O.X, -O.Y);
    // A canvas bound before the surface took another part keeps its clip:
    // what lies off the surface now is not drawn.
    if (!IntersectRect(Here.Clip, Here.Clip, Rect(0, 0, S.Width(), S.Height()))) Here.Clip = {};
    return Here;
}

} // namespace

void SetSurfaceOrigin(const TSurface& Surface, TPoint Origin) {
    if (Origin == TPoint{})
        Origins().erase(&Surface);
    else
        Origins()[&Surface] = Origin;
}

TPoint SurfaceOrigin(const TSurface& Surface) {
    const auto& Map = Origins();
    if (Map.empty()) return {};
    const auto It = Map.find(&Surface);
    return It == Map.end() ? TPoint{} : It->second;
}

TRect TRasterTarget::Extent() const {
    if (!FSurface) return {};
    const TPoint O = SurfaceOrigin(*FSurface);
    return Rect(O.X, O.Y, O.X + FSurface->Width(), O.Y + FSurface->Height());
}

uint32_t TRasterTarget::Pixel(int32_t X, int32_t Y) const {
    if (!FSurface || !PtInRect(Extent(), {X, Y})) return 0;
    const TPoint O = SurfaceOrigin(*FSurface);
    return FSurface->Pixel(X - O.X, Y - O.Y);
}

void TRasterTarget::Polyline(const TDrawContext& Given, const TPoint* Points, size_t Count) {
    if (!FSurface || Count < 2) return;
    const TDrawContext C = OnSurface(*FSurface, Given);
    TRasterizer R(*FSurface, C);
    const TRect Bounds = R.Limit(R.PointsBounds(Points, Count, C.Pen.Width()));
    if (C.Pen.Mode() == pmCopy) {
        TDirect D(*FSurface, Bounds, C.Origin, TSurface::ToPixel(C.Pen.Color()));
        R.LineMask(D, Points, Count, false);
        return;
    }
    TMask M(Bounds);
    R.LineMask(M, Points, Count, false);
    R.Apply(M, C.Pen.Color(), C.Pen.Mode());
}

// The body is the even-odd inside less the outline: in the copy mode the
// outline drawn over the whole inside leaves the same pixels.
void TRasterTarget::Polygon(const TDrawContext& Given, const TPoint* Points, size_t Count) {
    if (!FSurface || Count == 0) return;
    const TDrawContext C = OnSurface(*FSurface, Given);
    TRasterizer R(*FSurface, C);
    const TRect Bounds = R.Limit(R.PointsBounds(Points, Count, C.Pen.Width()));
    const bool Pen = C.Pen.Style() != psClear, Fill = C.Brush.Style() != bsClear && Count > 2;
    if (C.Pen.Mode() == pmCopy) {
        TDirect D(*FSurface, Bounds, C.Origin, TSurface::ToPixel(C.Brush.Color()));
        if (Fill) R.EvenOddFill(D, Points, Count);
        D.SetPixelValue(TSurface::ToPixel(C.Pen.Color()));
        if (Pen) R.LineMask(D, Points, Count, true);
        return;
    }
    TMask Outline(Bounds), Body(Bounds);
    if (Pen) R.LineMask(Outline, Points, Count, true);
    if (Fill) {
        R.EvenOddFill(Body, Points, Count);
        Outline.ForEach([&](int32_t X, int32_t Y) { Body.Clear(X, Y); });
        R.Apply(Body, C.Brush.Color(), C.Pen.Mode());
    }
    if (Pen) R.Apply(Outline, C.Pen.Color(), C.Pen.Mode());
}

// A rectangle's body and outline are rectangles themselves: the same pixels
// as the general figure's, drawn span by span.
void TRasterTarget::Rectangle(const TDrawContext& Given, const TRect& Box) {
    if (!FSurface) return;
    const TDrawContext C = OnSurface(*FSurface, Given);
    const bool Pen = C.Pen.Style() != psClear, Fill = C.Brush.Style() != bsClear;
    const int32_t W = C.Pen.Width();
    const bool InsideFrame = C.Pen.Style() == psInsideFrame || W == 1;
    const int32_t Out = InsideFrame ? 0 : W / 2;
    const int32_t Inward = W - Out;
    TRect Outer = Box, Inner = Box;
    InflateRect(Outer, Out, Out);
    InflateRect(Inner, -Inward, -Inward);
    TRasterizer R(*FSurface, C);
    if (!Pen) {
        if (Fill) R.ApplyRect(Box, C.Brush.Color(), C.Pen.Mode());
        return;
    }
    if (IsRectEmpty(Outer)) return;
    if (Inner.Right <= Inner.Left || Inner.Bottom <= Inner.Top) {
        R.ApplyRect(Outer, C.Pen.Color(), C.Pen.Mode());  // all frame
        return;
    }
    if (Fill) R.ApplyRect(Inner, C.Brush.Color(), C.Pen.Mode());
    R.ApplyRect({Outer.Left, Outer.Top, Outer.Right, Inner.Top}, C.Pen.Color(), C.Pen.Mode());
    R.ApplyRect({Outer.Left, Inner.Bottom, Outer.Right, Outer.Bottom}, C.Pen.Color(), C.Pen.Mode());
    R.ApplyRect({Outer.Left, Inner.Top, Inner.Left, Inner.Bottom}, C.Pen.Color(), C.Pen.Mode());
    R.ApplyRect({Inner.Right, Inner.Top, Outer.Right, Inner.Bottom}, C.Pen.Color(), C.Pen.Mode());
}

// A rounded rectangle is convex: on every row its pixels, and those of the
// same figure grown or shrunk by the pen, form one run. The runs are found
// from the ends of the row and drawn span by span: the pixels of the general
// figure, each once.
void TRasterTarget::RoundRect(const TDrawContext& Given, const TRect& Box, int32_t CW, int32_t CH) {
    if (!FSurface) return;
    const TDrawContext C = OnSurface(*FSurface, Given);
    const TRect R = Box;
    const bool Pen = C.Pen.Style() != psClear, Fill = C.Brush.Style() != bsClear;
    const int32_t W = C.Pen.Width();
    const bool InsideFrame = C.Pen.Style() == psInsideFrame || W == 1;
    const int32_t Out = InsideFrame ? 0 : W / 2;
    const int32_t Inward = W - Out;
    auto In = [R, CW, CH](int32_t Grow, int32_t X, int32_t Y) {
        TRect G = R;
        InflateRect(G, Grow, Grow);
        return InRounded(G, std::max(CW + 2 * Grow, 0), std::max(CH + 2 * Grow, 0), X, Y);
    };
    TRect Outer = R;
    InflateRect(Outer, Out, Out);
    TRasterizer Ras(*FSurface, C);
    const TRect Rows = Ras.Limit(Outer);
    // The run of the figure grown by Grow on row Y within Outer's columns; empty when none.
    // The figure is convex and symmetric: a row's run, when there is one,
    // holds the middle column and ends where it began, mirrored. Its first
    // pixel is guessed from the corner's ellipse and settled by the inside
    // test next to the guess; should the guess be off by more, by halving
    // (a figure millions of pixels wide costs a few dozen tests a row).
    const int32_t Mid = static_cast<int32_t>((int64_t{R.Left} + R.Right - 1) / 2);
    auto Guess = [&](int32_t Grow, int32_t Y) -> double {
        const int64_t Left = int64_t{R.Left} - Grow, Top = int64_t{R.Top} - Grow, Bottom = int64_t{R.Bottom} + Grow;
        const int64_t W = std::max<int64_t>(int64_t{CW} + 2 * Grow, 0), H = std::max<int64_t>(int64_t{CH} + 2 * Grow, 0);
        if (W <= 0 || H <= 0) return static_cast<double>(Left);
        const int64_t PY = 2 * int64_t{Y} + 1, T = 2 * Top + H, B = 2 * Bottom - H;
        const double F = static_cast<double>(PY < T ? T - PY : PY > B ? PY - B : 0) / static_cast<double>(H);
        const double DX = F >= 1 ? 0 : static_cast<double>(W) * std::sqrt(1 - F * F);
        return std::ceil((2.0 * static_cast<double>(Left) + static_cast<double>(W) - DX - 1) / 2);
    };
    auto Run = [&](int32_t Grow, int32_t Y, int32_t& L, int32_t& Rt) {
        L = Rt = Outer.Left;
        if (Mid < Outer.Left || Mid >= Outer.Right || !In(Grow, Mid, Y)) return;
        int32_t Lo = Outer.Left, Hi = Mid;  // the first inside lies in [Lo, Hi]
        const int32_t G = static_cast<int32_t>(std::clamp(Guess(Grow, Y), static_cast<double>(Lo), static_cast<double>(Hi)));
        if (In(Grow, G, Y)) {
            Hi = G;
            if (G > Lo && In(Grow, G - 1, Y)) Hi = G - 1; else Lo = G;
        } else {
            Lo = G + 1;
            if (Lo < Hi && !In(Grow, Lo, Y)) ++Lo; else Hi = Lo;
        }
        while (Lo < Hi) {
            const int32_t M = static_cast<int32_t>(Lo + (int64_t{Hi} - Lo) / 2);
            if (In(Grow, M, Y))
                Hi = M;
            else
                Lo = M + 1;
        }
        L = Lo;
        Rt = static_cast<int32_t>(int64_t{R.Left} + R.Right - L);  // the mirror of L, plus one
    };
    for (int32_t Y = Rows.Top; Y < Rows.Bottom; ++Y) {
        int32_t OL, OR, IL = 0, IR = 0, BL, BR;
        Run(Out, Y, OL, OR);
        if (OL >= OR) continue;
        if (Pen) Run(-Inward, Y, IL, IR);
        // The body: inside the shrunk figure (with a pen) and the figure itself.
        if (Fill) {
            Run(0, Y, BL, BR);
            if (Pen) {
                BL = std::max(BL, IL);
                BR = std::min(BR, IR);
            }
            if (BL < BR) Ras.ApplyRect({BL, Y, BR, Y + 1}, C.Brush.Color(), C.Pen.Mode());
        }
        if (!Pen) continue;
        if (IL >= IR) {
            Ras.ApplyRect({OL, Y, OR, Y + 1}, C.Pen.Color(), C.Pen.Mode());
        } else {
            Ras.ApplyRect({OL, Y, std::max(OL, IL), Y + 1}, C.Pen.Color(), C.Pen.Mode());
            Ras.ApplyRect({std::min(OR, IR), Y, OR, Y + 1}, C.Pen.Color(), C.Pen.Mode());
        }
    }
}

void TRasterTarget::FillRect(const TDrawContext& Given, const TRect& R) {
    if (!FSurface) return;
    const TDrawContext C = OnSurface(*FSurface, Given);
    TRect Area = R;
    OffsetRect(Area, C.Origin.X, C.Origin.Y);
    if (!IntersectRect(Area, Area, C.Clip)) return;
    FSurface->FillPixels(Area, TSurface::ToPixel(C.Brush.Color()));
}

// Glyph coverage blends the font colour over what is there.
void TRasterTarget::TextLine(const TDrawContext& Given, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                             int32_t UnderlineIndex) {
    if (!FSurface) return;
    const TDrawContext C = OnSurface(*FSurface, Given);
    TFontFace& Face = FaceFor(C.Font);
    uint32_t Color = TSurface::ToPixel(C.Font.Color());
    TRect SurfaceClip;
    TRect Cut = Clip;
    OffsetRect(Cut, C.Origin.X, C.Origin.Y);
    if (!IntersectRect(SurfaceClip, Cut, C.Clip)) return;
    int32_t PenX = X + C.Origin.X, Baseline = Y + C.Origin.Y + Face.Ascent();
    // A line whose cell (with a line's height to spare for tall glyphs) lies
    // wholly above, below or right of the clip draws nothing there.
    const int32_t Line = Face.LineHeight();
    if (Baseline - Face.Ascent() - Line >= SurfaceClip.Bottom || Baseline + Face.Descent() + Line <= SurfaceClip.Top ||
        PenX - Line >= SurfaceClip.Right)
        return;
    int32_t Index = 0;
    for (size_t I = 0; I < Text.size(); ++Index) {
        const TGlyph& G = Face.Glyph(NextCodePoint(Text, I));
        for (int32_t GY = 0; GY < G.Height; ++GY)
            for (int32_t GX = 0; GX < G.Width; ++GX) {
                uint32_t A = G.Coverage[static_cast<size_t>(GY) * G.Width + GX];
                if (!A) continue;
                int32_t SX = PenX + G.Left + GX, SY = Baseline - G.Top + GY;
                if (!PtInRect(SurfaceClip, {SX, SY})) continue;
                uint32_t D = FSurface->Pixel(SX, SY), Out = 0;
                for (int Shift = 0; Shift < 24; Shift += 8) {
                    uint32_t DC = (D >> Shift) & 0xFF, CC = (Color >> Shift) & 0xFF;
                    Out |= ((CC * A + DC * (255 - A) + 127) / 255) << Shift;
                }
                FSurface->SetPixel(SX, SY, Out);
            }
        if (Index == UnderlineIndex)
            for (int32_t UX = PenX; UX < PenX + G.Advance; ++UX)
                if (PtInRect(SurfaceClip, {UX, Baseline + 1})) FSurface->SetPixel(UX, Baseline + 1, Color);
        PenX += G.Advance;
    }
}

} // namespace platform
