#include "platform/Graphics/Surface.h"

#include <algorithm>
#include <cwchar>

namespace platform {

uint32_t TSurface::ToPixel(TColor Color) {
    uint32_t C = static_cast<uint32_t>(ColorToRGB(Color));
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

TColor TSurface::FromPixel(uint32_t Pixel) {
    return static_cast<TColor>(((Pixel & 0xFF) << 16) | (Pixel & 0xFF00) | ((Pixel >> 16) & 0xFF));
}

namespace {

// The C library's wide fill is a tuned 32-bit fill (vector stores, and
// stores that bypass the cache for blocks larger than it); a plain loop is
// not vectorized here.
static_assert(sizeof(wchar_t) == sizeof(uint32_t));

void FillRun(uint32_t* At, size_t Count, uint32_t Pixel) {
    std::wmemset(reinterpret_cast<wchar_t*>(At), static_cast<wchar_t>(Pixel), Count);
}

} // namespace

void TSurface::Resize(int32_t AWidth, int32_t AHeight, TColor Fill) {
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    FPixels.resize(static_cast<size_t>(FWidth) * FHeight);
    FillRun(FPixels.data(), FPixels.size(), ToPixel(Fill));
}

void TSurface::Fill(TColor Color) { FillRun(FPixels.data(), FPixels.size(), ToPixel(Color)); }

void TSurface::FillPixels(const TRect& R, uint32_t Pixel) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    const size_t Stride = static_cast<size_t>(FWidth), Run = static_cast<size_t>(R.Right - R.Left);
    uint32_t* Row = FPixels.data() + static_cast<size_t>(R.Top) * Stride + R.Left;
    if (Run == Stride) {
        FillRun(Row, Run * static_cast<size_t>(R.Bottom - R.Top), Pixel);
        return;
    }
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y, Row += Stride) FillRun(Row, Run, Pixel);
}

} // namespace platform
