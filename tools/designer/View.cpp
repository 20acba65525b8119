/*
 * Converts between window and form pixels in integer arithmetic. ToForm and ToWindow read the Zoom
 * and Origin that ZoomAbout updates together, and Zoom must stay nonzero because it is a divisor.
 * ZoomStep and FitZoom only compute a percentage.
 */
#include "View.h"

#include <algorithm>
#include <iterator>

namespace designer {

using namespace platform;

namespace {

// C++ division truncates towards zero, so a remainder with differing signs takes one off: -1 / 100
// gives -1.
int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
int64_t CeilDiv(int64_t A, int64_t B) { return -FloorDiv(-A, B); }

const int32_t Steps[] = {25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};

} // namespace

TPoint TView::ToForm(TPoint P) const {
    return {static_cast<int32_t>(FloorDiv(int64_t{P.X - Origin.X} * 100, Zoom)),
            static_cast<int32_t>(FloorDiv(int64_t{P.Y - Origin.Y} * 100, Zoom))};
}

TPoint TView::ToWindow(TPoint P) const {
    // Rounding up makes ToForm return P: at 150 %, form pixel 1 goes to 2, while 1 would map back
    // to 0.
    return {Origin.X + static_cast<int32_t>(CeilDiv(int64_t{P.X} * Zoom, 100)),
            Origin.Y + static_cast<int32_t>(CeilDiv(int64_t{P.Y} * Zoom, 100))};
}

int32_t TView::Scaled(int32_t Length) const { return static_cast<int32_t>(FloorDiv(int64_t{Length} * Zoom, 100)); }

void TView::ZoomAbout(int32_t Percent, TPoint At) {
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    // The form point under At, kept in hundredths of a pixel so repeated
    // zooming in and out does not creep.
    const int64_t FormX = int64_t{At.X - Origin.X} * 10000 / Zoom, FormY = int64_t{At.Y - Origin.Y} * 10000 / Zoom;
    Zoom = Percent;
    // With Origin 50 and At 150, going from 100 to 200 % moves Origin to -50.
    Origin = {At.X - static_cast<int32_t>(FormX * Zoom / 10000), At.Y - static_cast<int32_t>(FormY * Zoom / 10000)};
}

int32_t ZoomStep(int32_t Now, int Dir) {
    if (Dir > 0) {
        for (int32_t S : Steps)
            if (S > Now) return S;
        return MaxZoom;
    }
    // A zoom between steps goes to its neighbour: 110 gives 100.
    for (auto It = std::rbegin(Steps); It != std::rend(Steps); ++It)
        if (*It < Now) return *It;
    return MinZoom;
}

int32_t FitZoom(int32_t AreaW, int32_t AreaH, int32_t FormW, int32_t FormH) {
    // The floor of 1 prevents division by zero.
    const int64_t X = int64_t{std::max(AreaW, 1)} * 100 / std::max(FormW, 1);
    const int64_t Y = int64_t{std::max(AreaH, 1)} * 100 / std::max(FormH, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(std::min(X, Y), MinZoom, MaxZoom));
}

} // namespace designer
