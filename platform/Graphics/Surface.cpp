#include "platform/Graphics/Surface.h"

#include <algorithm>

namespace platform {

uint32_t TSurface::ToPixel(TColor Color) {
    uint32_t C = static_cast<uint32_t>(ColorToRGB(Color));
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

TColor TSurface::FromPixel(uint32_t Pixel) {
    return static_cast<TColor>(((Pixel & 0xFF) << 16) | (Pixel & 0xFF00) | ((Pixel >> 16) & 0xFF));
}

void TSurface::Resize(int32_t AWidth, int32_t AHeight, TColor Fill) {
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    FPixels.assign(static_cast<size_t>(FWidth) * FHeight, ToPixel(Fill));
}

void TSurface::Fill(TColor Color) { std::fill(FPixels.begin(), FPixels.end(), ToPixel(Color)); }

} // namespace platform
