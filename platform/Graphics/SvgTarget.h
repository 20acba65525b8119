#pragma once
// The SVG target: a canvas's figures and text as the elements of an SVG
// picture, for export. Coordinates are pixel centres, so a one-pixel line
// lies where the raster target draws it; the pen modes that invert pixels
// have no SVG counterpart and draw as copies.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <sstream>
#include <string>

#include "platform/Graphics/CanvasTarget.h"

namespace platform {

// The SVG target: figures and text as SVG elements, for export (see the file's heading).
class TSvgTarget : public TCanvasTarget {
public:
    // A picture of Width x Height pixels.
    TSvgTarget(int32_t Width, int32_t Height) : FWidth(Width), FHeight(Height) {}

    TRect Extent() const override { return {0, 0, FWidth, FHeight}; }
    void Polyline(const TDrawContext& C, const TPoint* Points, size_t Count) override;
    void Polygon(const TDrawContext& C, const TPoint* Points, size_t Count) override;
    void Rectangle(const TDrawContext& C, const TRect& R) override;
    void RoundRect(const TDrawContext& C, const TRect& R, int32_t CornerWidth, int32_t CornerHeight) override;
    void FillRect(const TDrawContext& C, const TRect& R) override;
    void TextLine(const TDrawContext& C, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                  int32_t UnderlineIndex) override;

    // The whole picture, enlarged by Scale.
    std::string Document(int32_t Scale = 1) const;

private:
    // Opens a group clipped to Clip (target coordinates) when it differs from the current one.
    void ClipTo(const TRect& Clip);
    std::string Stroke(const TDrawContext& C) const;

    int32_t FWidth, FHeight;
    std::ostringstream FBody;
    std::ostringstream FDefs;
    TRect FClip{};
    bool FInGroup = false;
    int32_t FClips = 0;
};

} // namespace platform
