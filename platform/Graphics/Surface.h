#pragma once
// A 32-bit pixel surface: what a top-level window paints into and presents.

#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace platform {

class TSurface {
public:
    TSurface() = default;
    TSurface(int32_t AWidth, int32_t AHeight, TColor Fill = clWhite) { Resize(AWidth, AHeight, Fill); }

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Pixels are 0x00RRGGBB, row after row, Width() to a row.
    uint32_t* Pixels() { return FPixels.data(); }
    const uint32_t* Pixels() const { return FPixels.data(); }
    uint32_t Pixel(int32_t X, int32_t Y) const { return FPixels[static_cast<size_t>(Y) * FWidth + X]; }
    void SetPixel(int32_t X, int32_t Y, uint32_t Value) { FPixels[static_cast<size_t>(Y) * FWidth + X] = Value; }

    void Resize(int32_t AWidth, int32_t AHeight, TColor Fill = clWhite);
    void Fill(TColor Color);

    // 0x00BBGGRR colour (system colours resolved) -> 0x00RRGGBB pixel, and back.
    static uint32_t ToPixel(TColor Color);
    static TColor FromPixel(uint32_t Pixel);

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<uint32_t> FPixels;
};

} // namespace platform
