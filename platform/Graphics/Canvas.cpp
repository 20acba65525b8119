/*
 * Turns drawing calls into calls on the bound target, handing over the current pen, brush, font,
 * origin and clip with each. Coordinates are passed on in the canvas's own system, with the origin
 * beside them. Without a target nothing is drawn, yet text can still be measured and the pen
 * position still moves. DrawText lays text out first and then draws it line by line, and
 * TCanvasSaver puts the tools back but not the binding.
 */
#include "platform/Graphics/Canvas.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Exception.h"
#include "platform/Graphics/FontEngine.h"

namespace platform {

PLATFORM_IMPLEMENT_CLASS(TPen)
PLATFORM_IMPLEMENT_CLASS(TBrush)
PLATFORM_IMPLEMENT_CLASS(TCanvas)

TCanvas::TCanvas() { FFont.SetName(DefaultFontName); }

TCanvas::TCanvas(TSurface& Surface) : TCanvas() { Bind(&Surface, {0, 0}, Rect(0, 0, Surface.Width(), Surface.Height())); }

TCanvas::TCanvas(TCanvasTarget& Target) : TCanvas() { Bind(&Target, {0, 0}, Target.Extent()); }

void TCanvas::Bind(TSurface* Surface, TPoint Origin, TRect Clip) { Bind(Surface ? &Surface->Target() : nullptr, Origin, Clip); }

void TCanvas::Bind(TCanvasTarget* Target, TPoint Origin, TRect Clip) {
    FTarget = Target;
    FOrigin = Origin;
    // Stays empty without a target; otherwise the clip is cut to the target's extent, so it never
    // reaches outside it.
    FClip = {};
    if (Target) IntersectRect(FClip, Clip, Target->Extent());
}

TRect TCanvas::ClipRect() const {
    TRect R = FClip;
    // From target to canvas coordinates: with the origin at (10, 20), a clip starting at (10, 20)
    // comes out starting at (0, 0).
    OffsetRect(R, -FOrigin.X, -FOrigin.Y);
    return R;
}

uint32_t TCanvas::Pixel(int32_t X, int32_t Y) const {
    int32_t SX = X + FOrigin.X, SY = Y + FOrigin.Y;
    if (!FTarget || !PtInRect(FClip, {SX, SY})) return 0;
    return FTarget->Pixel(SX, SY);
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
    TPoint P[2] = {FPenPos, {X, Y}};
    Polyline(P, 2);
    // Moves even when nothing was drawn, so that chained LineTo calls keep their course with a
    // clear pen.
    FPenPos = {X, Y};
}

void TCanvas::Polyline(const TPoint* Points, size_t Count) {
    if (Count < 2 || FPen.Style() == psClear || !FTarget) return;
    FTarget->Polyline(Context(), Points, Count);
}

void TCanvas::Polygon(const TPoint* Points, size_t Count) {
    if (Count == 0 || !FTarget) return;
    FTarget->Polygon(Context(), Points, Count);
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (!FTarget) return;
    // The corners may come in any order: (50, 40) and (10, 20) give the rectangle 10, 20, 50, 40.
    FTarget->Rectangle(Context(), {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)});
}

void TCanvas::FillRect(const TRect& R) {
    if (!FTarget || FBrush.Style() == bsClear) return;
    FTarget->FillRect(Context(), R);
}

// An ellipse is a rounded rectangle whose corners are as large as the figure.
void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    RoundRect(X1, Y1, X2, Y2, std::abs(X2 - X1), std::abs(Y2 - Y1));
}

void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CW, int32_t CH) {
    if (!FTarget) return;
    TRect R{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
    // Corners are held to the figure's size: a corner width of 50 on a figure 30 wide becomes 30.
    FTarget->RoundRect(Context(), R, std::min(std::abs(CW), R.Width()), std::min(std::abs(CH), R.Height()));
}

// ---------------------------------------------------------------- text

int32_t TCanvas::TextWidth(const std::string& Text) { return FaceFor(FFont).TextWidth(Text); }

// The text plays no part: the height is one line of the font, even for an empty string.
int32_t TCanvas::TextHeight(const std::string&) { return FaceFor(FFont).LineHeight(); }

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
    TFontFace& Face = FaceFor(FFont);
    int32_t W = Face.TextWidth(Text);
    // Filled before the text is drawn, or the fill would cover it.
    if (FBrush.Style() != bsClear) FillRect({X, Y, X + W, Y + Face.LineHeight()});
    // The wide margins leave the canvas's own clip as the practical limit.
    if (FTarget) FTarget->TextLine(Context(), X, Y, Text, {X, Y - 1000000, X + W + 1000000, Y + 1000000}, -1);
    FPenPos = {X + W, Y};
}

void TCanvas::TextLine(const TTextLine& Line, const TRect& Clip) {
    if (FTarget) FTarget->TextLine(Context(), Line.X, Line.Y, Line.Text, Clip, Line.Underline);
}

int32_t DrawText(TCanvas* Canvas, const std::string& Text, TRect& R, uint32_t Flags) {
    TTextLayout Layout = LayoutText(FaceFor(*Canvas->Font()), Text, R, Flags);
    // Measuring ends here, before any drawing; the left and top edges stay as given.
    if (Flags & DT_CALCRECT) {
        R.Right = R.Left + Layout.Width;
        R.Bottom = R.Top + Layout.Height;
        return Layout.Height;
    }
    // Halved limits keep the width within int32_t: 1073741823 + 1073741824 is exactly INT32_MAX.
    const TRect Clip = (Flags & DT_NOCLIP) ? TRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2} : R;
    for (const TTextLine& L : Layout.Lines) Canvas->TextLine(L, Clip);
    return Layout.Height;
}

// ---------------------------------------------------------------- TCanvasSaver

TCanvasSaver::TCanvasSaver(TCanvas& Canvas) : FCanvas(Canvas), FPenPos(Canvas.PenPos()) {
    FPen.Assign(*Canvas.Pen());
    FBrush.Assign(*Canvas.Brush());
    FFont.Assign(*Canvas.Font());
}

// Writes through the reference kept, so the canvas must outlive the saver.
TCanvasSaver::~TCanvasSaver() {
    FCanvas.Pen()->Assign(FPen);
    FCanvas.Brush()->Assign(FBrush);
    FCanvas.Font()->Assign(FFont);
    FCanvas.MoveTo(FPenPos.X, FPenPos.Y);
}

} // namespace platform
