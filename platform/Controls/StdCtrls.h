#pragma once
// Push buttons and check boxes.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Controls/Control.h"

namespace platform {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TButton : public TCustomControl {
    PLATFORM_CLASS(TButton, TCustomControl)

protected:
    ~TButton() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    int32_t ModalResult() const { return FModalResult; }
    void SetModalResult(int32_t Value) { FModalResult = Value; }
    // Also answers a modal form with its ModalResult.
    void Click() override;
    bool Pressed() const { return FPressed; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(WPARAM Key, TShiftState Shift) override;
    void KeyUp(WPARAM Key, TShiftState Shift) override;
    void CMDialogKey(TMessage& M);

private:
    void SetPressed(bool Value);
    bool FPressed = false;
    bool FDefault = false;
    bool FCancel = false;
    int32_t FModalResult = 0;
};

class TCheckBox : public TCustomControl {
    PLATFORM_CLASS(TCheckBox, TCustomControl)

protected:
    ~TCheckBox() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FState == cbChecked; }
    // A change fires OnClick, from code as from the user.
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);

protected:
    void UserClick() override { SetChecked(!Checked()); }
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(WPARAM Key, TShiftState Shift) override;
    void KeyUp(WPARAM Key, TShiftState Shift) override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FPressed = false;
};

} // namespace platform
