#pragma once
// Drawing: pens, brushes and the canvas. A canvas keeps its tools, its origin
// and its clip, and draws through a target: a surface's pixels (the raster
// target, with the platform's rules) or any other TCanvasTarget.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Graphics/CanvasTarget.h"
#include "platform/Graphics/Font.h"
#include "platform/Graphics/Surface.h"
#include "platform/Graphics/TextLayout.h"
#include "platform/Types.h"

namespace platform {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// How a canvas draws lines and outlines: colour, width in pixels (at least 1), style (solid,
// dotted, clear...) and mode (copy, or inverting the pixels under it).
class TPen : public TPersistent {
    PLATFORM_CLASS(TPen, TPersistent)

public:
    // The pen's colour, width (at least 1), style and mode.
    //@{
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value < 1 ? 1 : Value; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value) { FStyle = Value; }
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value) { FMode = Value; }
    //@}
    // Takes Source's colour, width, style and mode.
    void Assign(const TPen& Source) {
        FColor = Source.FColor;
        FWidth = Source.FWidth;
        FStyle = Source.FStyle;
        FMode = Source.FMode;
    }

private:
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

// How a canvas fills figures: a colour and a style (solid, or clear for none).
class TBrush : public TPersistent {
    PLATFORM_CLASS(TBrush, TPersistent)

public:
    // The brush's colour and style.
    //@{
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }
    //@}
    // Takes Source's colour and style.
    void Assign(const TBrush& Source) {
        FColor = Source.FColor;
        FStyle = Source.FStyle;
    }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// Drawing with the platform's rules on a surface or another target (SVG): a pen, a brush, a font
// and a pen position, figures and text, every pixel clipped to the bound area.
class TCanvas : public TPersistent {
    PLATFORM_CLASS(TCanvas, TPersistent)

public:
    // An unbound canvas: it keeps its settings, draws nowhere.
    TCanvas();
    // A canvas over the whole surface.
    explicit TCanvas(TSurface& Surface);
    // A canvas over the whole of another target.
    explicit TCanvas(TCanvasTarget& Target);

    // Where drawing goes: Origin is the surface point of the canvas's (0, 0);
    // Clip, in surface coordinates, bounds every pixel drawn.
    void Bind(TSurface* Surface, TPoint Origin, TRect Clip);
    // The same for any target; Clip is in the target's coordinates.
    void Bind(TCanvasTarget* Target, TPoint Origin, TRect Clip);
    // Unbind leaves the canvas drawing nowhere (its settings kept); Bound tells whether it draws;
    // Target is where.
    //@{
    void Unbind() { Bind(static_cast<TCanvasTarget*>(nullptr), {}, {}); }
    bool Bound() const { return FTarget != nullptr; }
    TCanvasTarget* Target() const { return FTarget; }
    //@}
    // The clip in the canvas's own coordinates.
    TRect ClipRect() const;

    // The pen, brush and font drawing uses now; the canvas owns them.
    //@{
    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }
    TFont* Font() { return &FFont; }
    const TPen* Pen() const { return &FPen; }
    const TBrush* Brush() const { return &FBrush; }
    const TFont* Font() const { return &FFont; }
    //@}

    // The pen position, where LineTo starts; MoveTo sets it without drawing.
    //@{
    TPoint PenPos() const { return FPenPos; }
    void MoveTo(int32_t X, int32_t Y) { FPenPos = {X, Y}; }
    //@}
    // From the pen position to (X, Y), that last point not drawn.
    void LineTo(int32_t X, int32_t Y);
    // Lines through the points; the last point is not drawn.
    void Polyline(const TPoint* Points, size_t Count);
    // Filled with the brush and outlined with the pen; the vertices belong to the figure.
    void Polygon(const TPoint* Points, size_t Count);
    // Filled with the brush and outlined with the pen, from (X1, Y1) to (X2, Y2) exclusive.
    //@{
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    //@}
    // The brush alone, without a pen, always copied.
    void FillRect(const TRect& R);
    // The ellipse inside the rectangle (X1, Y1)-(X2, Y2), filled with the brush and outlined with
    // the pen.
    //@{
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    //@}
    // Corners are quarters of an ellipse CornerWidth wide and CornerHeight high.
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CornerWidth, int32_t CornerHeight);

    // The size of Text's cell in the current font, in pixels.
    //@{
    int32_t TextWidth(const std::string& Text);
    int32_t TextHeight(const std::string& Text);
    //@}
    // Text with its cell's top-left at (X, Y), in the font colour; the cell is
    // filled with the brush first unless the brush is clear.
    void TextOut(int32_t X, int32_t Y, const std::string& Text);
    // One laid-out line, cut to Clip (canvas coordinates); for DrawText.
    void TextLine(const TTextLine& Line, const TRect& Clip);

    uint32_t Pixel(int32_t X, int32_t Y) const;  // 0x00RRGGBB, 0 outside

private:
    TDrawContext Context() const { return {FPen, FBrush, FFont, FOrigin, FClip}; }

    TCanvasTarget* FTarget = nullptr;
    TPoint FOrigin;
    TRect FClip;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TPoint FPenPos;
};

// Keeps a canvas's pen, brush, font and pen position and gives them back when
// the scope ends, however it ends.
class TCanvasSaver {
public:
    // Keeps Canvas's pen, brush, font and pen position until the saver goes.
    explicit TCanvasSaver(TCanvas& Canvas);
    ~TCanvasSaver();
    TCanvasSaver(const TCanvasSaver&) = delete;
    TCanvasSaver& operator=(const TCanvasSaver&) = delete;

private:
    TCanvas& FCanvas;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TPoint FPenPos;
};

// The window system's DrawText: Text in R with the DT_ flags, in the canvas's
// font; returns the height of the text drawn. With DT_CALCRECT it only
// measures, and sets R's right and bottom edges.
int32_t DrawText(TCanvas* Canvas, const std::string& Text, TRect& R, uint32_t Flags);

} // namespace platform
