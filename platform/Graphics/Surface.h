#pragma once
// A 32-bit pixel surface: what a top-level window paints into and presents,
// and the raster target that draws on it.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Graphics/CanvasTarget.h"
#include "platform/Types.h"

namespace platform {

class TSurface;

// The raster target: figures become pixels of a surface by the platform's
// rules (right and bottom edges of rectangles and ellipse bounds outside the
// figure, the last point of a line not drawn, inside-frame pens, XOR pens that
// give the surface back when the same figure is drawn twice). Every surface
// has one (TSurface::Target).
class TRasterTarget : public TCanvasTarget {
public:
    // Draws on Surface, which it does not own.
    //@{
    explicit TRasterTarget(TSurface* Surface) : FSurface(Surface) {}
    TSurface* Surface() const { return FSurface; }
    //@}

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
    TSurface* FSurface;
};

// Pixels in memory, 0x00RRGGBB row after row, and the raster target that draws on them.
class TSurface {
public:
    TSurface() = default;
    // AWidth x AHeight pixels in Fill.
    TSurface(int32_t AWidth, int32_t AHeight, TColor Fill = clWhite) { Resize(AWidth, AHeight, Fill); }
    // Pixels are copied and moved; each surface keeps its own target.
    TSurface(const TSurface& Other) { CopyFrom(Other); }
    // Takes Other's pixels; Other is left empty.
    TSurface(TSurface&& Other) noexcept
        : FWidth(std::exchange(Other.FWidth, 0)), FHeight(std::exchange(Other.FHeight, 0)),
          FPixels(std::move(Other.FPixels)) {}
    // Copies Other's pixels.
    TSurface& operator=(const TSurface& Other) {
        if (this != &Other) CopyFrom(Other);
        return *this;
    }
    // Takes Other's pixels; Other is left empty.
    TSurface& operator=(TSurface&& Other) noexcept {
        FWidth = std::exchange(Other.FWidth, 0);
        FHeight = std::exchange(Other.FHeight, 0);
        FPixels = std::move(Other.FPixels);
        return *this;
    }

    // What draws on this surface.
    TRasterTarget& Target() { return FTarget; }

    // The size in pixels.
    //@{
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    //@}
    // Pixels are 0x00RRGGBB, row after row, Width() to a row.
    uint32_t* Pixels() { return FPixels.get(); }
    // The pixels; Pixel and SetPixel do not check that (X, Y) lies inside.
    //@{
    const uint32_t* Pixels() const { return FPixels.get(); }
    uint32_t Pixel(int32_t X, int32_t Y) const { return FPixels[static_cast<size_t>(Y) * FWidth + X]; }
    void SetPixel(int32_t X, int32_t Y, uint32_t Value) { FPixels[static_cast<size_t>(Y) * FWidth + X] = Value; }
    //@}

    // Gives the surface a new size, every pixel in Fill; fills every pixel with Color.
    //@{
    void Resize(int32_t AWidth, int32_t AHeight, TColor Fill = clWhite);
    void Fill(TColor Color);
    //@}
    // The rectangle R (inside the surface) in Pixel. Rows as wide as the
    // surface are one block: a large fill runs at the memory's speed.
    void FillPixels(const TRect& R, uint32_t Pixel);

    // 0x00BBGGRR colour (system colours resolved) -> 0x00RRGGBB pixel, and back.
    static uint32_t ToPixel(TColor Color);
    // The colour of a pixel.
    static TColor FromPixel(uint32_t Pixel);

private:
    size_t Count() const { return static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight); }
    void CopyFrom(const TSurface& Other);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    struct TFreePixels {
        void operator()(uint32_t* P) const noexcept { std::free(P); }
    };
    using TPixels = std::unique_ptr<uint32_t[], TFreePixels>;
    static TPixels AllocatePixels(size_t Count);

    // Not a vector: a vector zeroes what it grows by, and every pixel of a
    // resized surface is filled right after, so a large form would be
    // written twice before its first paint.
    TPixels FPixels;
    TRasterTarget FTarget{this};
};

} // namespace platform
