#include "platform/Controls/StdCtrls.h"

#include "platform/Reflection.h"

namespace platform {

} // namespace platform

PLATFORM_ENUM(platform::TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed")

namespace platform {

PLATFORM_IMPLEMENT_CLASS(TButton,
    PublishControlProperties(C, {"Left", "Top", "Width", "Height"});
    Property(C, "Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
    PublishControlProperties(C, {"Caption"});
    Property(C, "Default", &TButton::Default, &TButton::SetDefault).Default(false);
    PublishControlProperties(C, {"Enabled", "Font", "ParentFont", "HelpContext", "Hint", "ShowHint"});
    Property(C, "ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
    PublishControlProperties(C, {"TabOrder", "TabStop", "Visible", "OnClick"});)

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks, csCaptureMouse, csClickEvents};
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

PLATFORM_IMPLEMENT_CLASS(TCheckBox,
    PublishControlProperties(C, {"Left", "Top", "Width", "Height", "Caption"});
    Property(C, "Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false);
    PublishControlProperties(C, {"Color", "Enabled", "Font", "ParentFont", "HelpContext", "Hint", "ShowHint"});
    Property(C, "State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
    PublishControlProperties(C, {"TabOrder", "TabStop", "Visible", "OnClick"});)

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks, csCaptureMouse, csClickEvents};
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    Click();
}

} // namespace platform
