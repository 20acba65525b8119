#include "Panels.h"

#include <imgui.h>

#include <algorithm>

#include "platform/Exception.h"

namespace designer {

namespace {

// The layout the panels' places are given in: a window of 1280 x 800, the
// menu bar above and the status line below, a left column of 240 and a
// right one of 380 around the form area.
constexpr float RefW = 1280, RefH = 800, RefLeft = 240, RefRight = 380, Top = 20, Bottom = 24;

float FrameW = RefW, FrameH = RefH;
bool PlaceNow = false;

// A reference X in the window as it is: the side columns keep their width
// (narrower in a narrow window), the middle takes what is left.
float MapX(float X) {
    const float S = std::min(1.0f, FrameW / RefW);
    const float Left = RefLeft * S, Right = RefRight * S;
    if (X <= RefLeft) return X * Left / RefLeft;
    if (X >= RefW - RefRight) return FrameW - (RefW - X) * Right / RefRight;
    return Left + (X - RefLeft) * (FrameW - Left - Right) / (RefW - RefLeft - RefRight);
}

// A reference Y: everything between the menu bar and the status line scales.
float MapY(float Y) { return Top + (Y - Top) * (FrameH - Top - Bottom) / (RefH - Top - Bottom); }

} // namespace

void SetLayoutFrame(float W, float H, bool Replace) {
    FrameW = std::max(W, MinWindowWidth);
    FrameH = std::max(H, MinWindowHeight);
    PlaceNow = Replace;
}

void FirstPlace(float X, float Y, float W, float H) {
    const ImGuiCond When = PlaceNow ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    const float L = MapX(X), T = MapY(Y);
    ImGui::SetNextWindowPos(ImVec2(L, T), When);
    ImGui::SetNextWindowSize(ImVec2(MapX(X + W) - L, MapY(Y + H) - T), When);
}

void Guarded(TSession& Session, const std::function<void()>& Action) {
    try {
        Action();
    } catch (const platform::Exception& E) {
        Session.Error(E.Message());
    }
}

} // namespace designer
