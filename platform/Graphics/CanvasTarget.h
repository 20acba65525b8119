#pragma once
// Where a canvas draws. TCanvas keeps the pen, brush, font, origin and clip
// and hands every figure and every line of text to its target: the raster
// target puts pixels on a surface by the platform's rules; other targets
// (a vector file) receive the same calls.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace platform {

class TPen;
class TBrush;
class TFont;

// What a figure is drawn with and where: the canvas's tools, the target point
// of the canvas's (0, 0), and the clip in target coordinates.
struct TDrawContext {
    // The pen, brush and font; the target point of the canvas's (0, 0); the clip in target
    // coordinates.
    //@{
    const TPen& Pen;
    const TBrush& Brush;
    const TFont& Font;
    TPoint Origin;
    TRect Clip;
    //@}
};

// Figures arrive in canvas coordinates; the context says how they map.
class TCanvasTarget {
public:
    virtual ~TCanvasTarget() = default;
    // What the target covers, in its own coordinates; a canvas's clip stays inside.
    virtual TRect Extent() const = 0;

    // Lines through the points, the last point not drawn.
    virtual void Polyline(const TDrawContext& C, const TPoint* Points, size_t Count) = 0;
    // Filled with the brush (even-odd) and outlined with the pen, the vertices included.
    virtual void Polygon(const TDrawContext& C, const TPoint* Points, size_t Count) = 0;
    // R is normalised; right and bottom lie outside the figure.
    virtual void Rectangle(const TDrawContext& C, const TRect& R) = 0;
    // Corners are quarters of an ellipse CornerWidth by CornerHeight, at most
    // the size of R: an ellipse when they equal it.
    virtual void RoundRect(const TDrawContext& C, const TRect& R, int32_t CornerWidth, int32_t CornerHeight) = 0;
    // R in the brush colour, whatever the pen mode.
    virtual void FillRect(const TDrawContext& C, const TRect& R) = 0;
    // One line of text in the font's colour, its cell's top-left at (X, Y),
    // cut to Clip (canvas coordinates) as well as to the context's clip;
    // UnderlineIndex is the character to underline, or -1.
    virtual void TextLine(const TDrawContext& C, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                          int32_t UnderlineIndex) = 0;

    // The pixel at a target point as 0x00RRGGBB, for targets that have pixels; 0 otherwise.
    virtual uint32_t Pixel(int32_t, int32_t) const { return 0; }
};

} // namespace platform
