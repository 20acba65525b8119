#pragma once
// Drawing: pens, brushes and the canvas over a 32-bit surface, with the
// platform's rules (right and bottom edges of rectangles and ellipse bounds
// outside the figure, the last point of a line not drawn, inside-frame pens,
// XOR pens that give the surface back when the same figure is drawn twice).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Graphics/Font.h"
#include "platform/Graphics/Surface.h"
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

class TPen : public TPersistent {
    PLATFORM_CLASS(TPen, TPersistent)

public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value < 1 ? 1 : Value; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value) { FStyle = Value; }
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value) { FMode = Value; }

private:
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TBrush : public TPersistent {
    PLATFORM_CLASS(TBrush, TPersistent)

public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// DrawText's format flags.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_WORDBREAK = 0x0010;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_CALCRECT = 0x0400;
constexpr uint32_t DT_NOPREFIX = 0x0800;

class TCanvas : public TPersistent {
    PLATFORM_CLASS(TCanvas, TPersistent)

public:
    // An unbound canvas: it keeps its settings, draws nowhere.
    TCanvas();
    // A canvas over the whole surface.
    explicit TCanvas(TSurface& Surface);

    // Where drawing goes: Origin is the surface point of the canvas's (0, 0);
    // Clip, in surface coordinates, bounds every pixel drawn.
    void Bind(TSurface* Surface, TPoint Origin, TRect Clip);
    void Unbind() { Bind(nullptr, {}, {}); }
    bool Bound() const { return FSurface != nullptr; }
    // The clip in the canvas's own coordinates.
    TRect ClipRect() const;

    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }
    TFont* Font() { return &FFont; }

    TPoint PenPos() const { return FPenPos; }
    void MoveTo(int32_t X, int32_t Y) { FPenPos = {X, Y}; }
    // From the pen position to (X, Y), that last point not drawn.
    void LineTo(int32_t X, int32_t Y);
    // Lines through the points; the last point is not drawn.
    void Polyline(const TPoint* Points, size_t Count);
    // Filled with the brush and outlined with the pen; the vertices belong to the figure.
    void Polygon(const TPoint* Points, size_t Count);
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    // The brush alone, without a pen, always copied.
    void FillRect(const TRect& R);
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    // Corners are quarters of an ellipse CornerWidth wide and CornerHeight high.
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CornerWidth, int32_t CornerHeight);

    int32_t TextWidth(const std::string& Text);
    int32_t TextHeight(const std::string& Text);
    // Text with its cell's top-left at (X, Y), in the font colour; the cell is
    // filled with the brush first unless the brush is clear.
    void TextOut(int32_t X, int32_t Y, const std::string& Text);

    uint32_t Pixel(int32_t X, int32_t Y) const;  // 0x00RRGGBB, 0 outside

private:
    friend int32_t DrawText(TCanvas* Canvas, const std::string& Text, TRect& R, uint32_t Flags);
    friend class TRasterizer;
    void DrawGlyphs(int32_t X, int32_t Y, const std::string& Text, const TRect& Clip, bool Underline, int32_t UnderlineIndex);

    TSurface* FSurface = nullptr;
    TPoint FOrigin;
    TRect FClip;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TPoint FPenPos;
};

// The window system's DrawText: Text in R with the DT_ flags, in the canvas's
// font; returns the height of the text drawn. With DT_CALCRECT it only
// measures, and sets R's right and bottom edges.
int32_t DrawText(TCanvas* Canvas, const std::string& Text, TRect& R, uint32_t Flags);

// Writes the surface as an RGB PNG file; raises an Exception on failure.
void SavePng(const TSurface& Surface, const std::string& Path);
// Reads a PNG file written by SavePng (or any 8-bit RGB/RGBA PNG).
TSurface LoadPng(const std::string& Path);

} // namespace platform
