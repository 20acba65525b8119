#include "platform/Graphics/Surface.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include <sys/mman.h>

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

// A large surface (a whole designed form of thousands of controls is a few
// hundred megabytes) is taken in huge pages where the system allows: filled
// in 4 KiB pages, faulting them in costs more than the fill itself.
TSurface::TPixels TSurface::AllocatePixels(size_t Count) {
    constexpr size_t HugePage = size_t{2} << 20;
    const size_t Bytes = Count * sizeof(uint32_t);
    if (Bytes < 4 * HugePage) {
        if (void* P = std::malloc(Bytes)) return TPixels(static_cast<uint32_t*>(P));
        throw std::bad_alloc();
    }
    const size_t Rounded = (Bytes + HugePage - 1) / HugePage * HugePage;
    void* P = std::aligned_alloc(HugePage, Rounded);
    if (!P) throw std::bad_alloc();
    madvise(P, Rounded, MADV_HUGEPAGE);  // advice: refused, the pages are small ones
    return TPixels(static_cast<uint32_t*>(P));
}

void TSurface::Resize(int32_t AWidth, int32_t AHeight, TColor Fill) {
    const size_t Before = Count();
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    if (Count() != Before) {
        FPixels.reset();  // the old pixels go before the new are taken
        if (Count()) FPixels = AllocatePixels(Count());
    }
    if (Count()) FillRun(FPixels.get(), Count(), ToPixel(Fill));
}

void TSurface::CopyFrom(const TSurface& Other) {
    if (Other.Count() != Count()) {
        FPixels.reset();
        if (Other.Count()) FPixels = AllocatePixels(Other.Count());
    }
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    if (Count()) std::memcpy(FPixels.get(), Other.FPixels.get(), Count() * sizeof(uint32_t));
}

void TSurface::Fill(TColor Color) {
    if (Count()) FillRun(FPixels.get(), Count(), ToPixel(Color));
}

void TSurface::FillPixels(const TRect& R, uint32_t Pixel) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    const size_t Stride = static_cast<size_t>(FWidth), Run = static_cast<size_t>(R.Right - R.Left);
    uint32_t* Row = FPixels.get() + static_cast<size_t>(R.Top) * Stride + R.Left;
    if (Run == Stride) {
        FillRun(Row, Run * static_cast<size_t>(R.Bottom - R.Top), Pixel);
        return;
    }
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y, Row += Stride) FillRun(Row, Run, Pixel);
}

} // namespace platform
