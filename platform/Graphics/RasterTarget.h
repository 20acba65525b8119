#pragma once
// The raster target: figures become pixels of a 32-bit surface by the
// platform's rules (right and bottom edges of rectangles and ellipse bounds
// outside the figure, the last point of a line not drawn, inside-frame pens,
// XOR pens that give the surface back when the same figure is drawn twice).

#include "platform/Graphics/CanvasTarget.h"
#include "platform/Graphics/Surface.h"

namespace platform {

class TRasterTarget : public TCanvasTarget {
public:
    TRasterTarget() = default;
    explicit TRasterTarget(TSurface* Surface) : FSurface(Surface) {}
    TSurface* Surface() const { return FSurface; }
    void SetSurface(TSurface* Surface) { FSurface = Surface; }

    TRect Extent() const override;
    void Polyline(const TDrawContext& C, const TPoint* Points, size_t Count) override;
    void Polygon(const TDrawContext& C, const TPoint* Points, size_t Count) override;
    void Rectangle(const TDrawContext& C, const TRect& R) override;
    void RoundRect(const TDrawContext& C, const TRect& R, int32_t CornerWidth, int32_t CornerHeight) override;
    void FillRect(const TDrawContext& C, const TRect& R) override;
    void TextLine(const TDrawContext& C, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                  int32_t UnderlineIndex) override;
    uint32_t Pixel(int32_t X, int32_t Y) const override;

private:
    TSurface* FSurface = nullptr;
};

} // namespace platform
