/*
 * Draws a panel from the outside in and lays it out anew when its look changes. One rectangle runs
 * through the painting: each frame draws its lines and shrinks it, and what remains is filled and
 * takes the caption. The edge of bsSingle is painted separately, over the whole window instead of
 * the client area. The setters store the new value first, then realign and repaint, because both
 * steps read the fields.
 */
#include "platform/Controls/Panel.h"

#include <algorithm>
#include <cstdint>

#include "platform/Reflection.h"

namespace platform {

} // namespace platform

// The names stand in the order of the enumerators in Panel.h; a new value needs its name at the
// same position.
PLATFORM_ENUM(platform::TBevelCut, "bvNone", "bvLowered", "bvRaised", "bvSpace")
PLATFORM_ENUM(platform::TBorderStyle, "bsNone", "bsSingle")

namespace platform {

PLATFORM_IMPLEMENT_CLASS(TCustomPanel)

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque relies on Paint covering the whole client area: the frames take the rim and the
    // fill takes the rest.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                     csOpaque,          csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

namespace {

// Lines of Width pixels: top and left in Top, bottom and right in Bottom; R
// shrinks by Width.
void Frame3D(TCanvas& C, TRect& R, TColor Top, TColor Bottom, int32_t Width) {
    C.Pen()->SetWidth(1);
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetMode(pmCopy);
    for (int32_t I = 0; I < Width; ++I) {
        if (R.Right <= R.Left || R.Bottom <= R.Top) {
            // Nothing is left inside to draw: the rest of the frame covers
            // nothing either (a border billions of pixels wide takes no time).
            R = {R.Left, R.Top, R.Left, R.Top};
            break;
        }
        // Right and Bottom lie just outside the rectangle, so they step back before they can serve
        // as pixel positions. With R = (0, 0, 10, 10), the lines run at 0 and 9, and R ends the
        // pass as (1, 1, 9, 9).
        --R.Right;
        --R.Bottom;
        C.Pen()->SetColor(Top);
        TPoint TopLeft[] = {{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}};
        C.Polyline(TopLeft, 3);
        C.Pen()->SetColor(Bottom);
        // Drawn second and across both shared corners, so the top right and bottom left pixels
        // take the Bottom colour.
        TPoint BottomRight[] = {{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left - 1, R.Bottom}};
        C.Polyline(BottomRight, 3);
        ++R.Top;
        ++R.Left;
    }
}

// Only bvLowered swaps the two colours; bvSpace is drawn with the same ones as bvRaised.
TColor BevelTop(TBevelCut B) { return B == bvLowered ? clBtnShadow : clBtnHighlight; }
TColor BevelBottom(TBevelCut B) { return B == bvLowered ? clBtnHighlight : clBtnShadow; }

} // namespace

void TCustomPanel::PaintNonClient(TCanvas& C) {
    if (FBorderStyle != bsSingle) return;
    TRect R = Rect(0, 0, Width(), Height());
    // Two passes of one pixel each: together they must stay equal to the 2 that EdgeWidth reports
    // for bsSingle.
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, R, cl3DDkShadow, cl3DLight, 1);
}

void TCustomPanel::Paint() {
    TCanvas& C = *Canvas();
    TRect R = ClientRect();
    if (FBevelOuter != bvNone) Frame3D(C, R, BevelTop(FBevelOuter), BevelBottom(FBevelOuter), FBevelWidth);
    // The border is a frame in the panel's own colour, so it looks like background while it moves
    // the inner bevel inwards. In a client area of 185 x 41 with both bevels 1 wide and a border
    // of 3, R reaches the fill as (5, 5, 180, 36).
    Frame3D(C, R, Color(), Color(), FBorderWidth);
    if (FBevelInner != bvNone) Frame3D(C, R, BevelTop(FBevelInner), BevelBottom(FBevelInner), FBevelWidth);
    C.Brush()->SetColor(Color());
    C.Brush()->SetStyle(bsSolid);
    C.FillRect(R);
    if (!Caption().empty()) {
        C.Brush()->SetStyle(bsClear);
        C.Font()->Assign(*Font());
        TRect T = R;
        DrawText(&C, Caption(), T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int32_t Value) {
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int32_t Value) {
    if (FBorderWidth == Value) return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

// EdgeWidth follows FBorderStyle, so the field must change before Realign for the children to be
// placed in the new client area.
void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    Realign();
    Invalidate();
}

} // namespace platform

namespace platform {

// The defaults repeat the initial values of the fields in Panel.h; change the two together.
PLATFORM_IMPLEMENT_CLASS(TPanel,
    PublishControlProperties(C, {"Left", "Top", "Width", "Height", "Align"});
    Property(C, "BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
    Property(C, "BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised);
    Property(C, "BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
    Property(C, "BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle).Default(bsNone);
    Property(C, "BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
    PublishControlProperties(C, {"Caption", "Color", "Font", "ParentFont", "ShowHint", "TabOrder", "Visible", "OnClick"});)

} // namespace platform
