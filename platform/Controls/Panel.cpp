#include "platform/Controls/Panel.h"

#include "platform/Reflection.h"

namespace platform {

} // namespace platform

PLATFORM_ENUM(platform::TBevelCut, "bvNone", "bvLowered", "bvRaised", "bvSpace")
PLATFORM_ENUM(platform::TBorderStyle, "bsNone", "bsSingle")

namespace platform {

PLATFORM_IMPLEMENT_CLASS(TCustomPanel)

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                     csOpaque,          csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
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

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    Realign();
    Invalidate();
}

} // namespace platform

namespace platform {

PLATFORM_IMPLEMENT_CLASS(TPanel,
    PublishControlProperties(C, {"Left", "Top", "Width", "Height", "Align"});
    Property(C, "BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
    Property(C, "BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised);
    Property(C, "BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
    Property(C, "BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle).Default(bsNone);
    Property(C, "BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
    PublishControlProperties(C, {"Caption", "Color", "Font", "ParentFont", "ShowHint", "TabOrder", "Visible", "OnClick"});)

} // namespace platform
