#pragma once
// Push buttons and check boxes.

#include "platform/Controls/Control.h"

namespace platform {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TButton : public TCustomControl {
    PLATFORM_CLASS(TButton, TCustomControl)

public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    int32_t ModalResult() const { return FModalResult; }
    void SetModalResult(int32_t Value) { FModalResult = Value; }

private:
    bool FDefault = false;
    bool FCancel = false;
    int32_t FModalResult = 0;
};

class TCheckBox : public TCustomControl {
    PLATFORM_CLASS(TCheckBox, TCustomControl)

public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FState == cbChecked; }
    // A change fires OnClick, from code as from the user.
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);

protected:
    void UserClick() override { SetChecked(!Checked()); }

private:
    TCheckBoxState FState = cbUnchecked;
};

} // namespace platform
