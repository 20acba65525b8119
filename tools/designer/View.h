#pragma once
// How the form's picture is shown: its zoom and where its top left corner
// lies in the window. The window and headless play both go through this one
// mapping, so a press means the same form pixel whichever drives it, at
// every zoom.

#include <cstdint>

#include "platform/Types.h"

namespace designer {

constexpr int32_t MinZoom = 25, MaxZoom = 400;

struct TView {
    int32_t Zoom = 100;       // percent, MinZoom..MaxZoom
    platform::TPoint Origin;  // where the form's pixel (0,0) is drawn, window pixels

    // The form pixel under window pixel P: the one whose span holds P's left
    // and top edges. At 100 % it is P - Origin.
    platform::TPoint ToForm(platform::TPoint P) const;
    // The window pixel a pointer goes to for form pixel P: the first whose
    // edge lies in P's span, so ToForm gives P back at 100 % and above, and
    // below 100 % wherever a window pixel begins inside P (every second form
    // pixel at 50 %, every fourth at 25 %), the nearest such one elsewhere.
    platform::TPoint ToWindow(platform::TPoint P) const;
    // A length of the form in window pixels, rounded down.
    int32_t Scaled(int32_t Length) const;

    // Zooms to Percent (clamped) keeping the form point under At where it is.
    void ZoomAbout(int32_t Percent, platform::TPoint At);
};

// The zoom one step in (Dir 1) or out (-1) from Now: 25, 33, 50, 67, 75,
// 100, 125, 150, 200, 300, 400.
int32_t ZoomStep(int32_t Now, int Dir);
// The largest zoom at which a form of FormW x FormH shows whole in an area
// of AreaW x AreaH, within MinZoom..MaxZoom.
int32_t FitZoom(int32_t AreaW, int32_t AreaH, int32_t FormW, int32_t FormH);

} // namespace designer
