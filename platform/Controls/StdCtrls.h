#pragma once
// Push buttons and check boxes.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Controls/Control.h"

namespace platform {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A push button: pressed with the mouse or Space, it fires OnClick; the default button also takes
// Enter, the cancel button Escape.
class TButton : public TCustomControl {
    PLATFORM_CLASS(TButton, TCustomControl)

protected:
    ~TButton() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; 75 x 25, a tab stop.
    explicit TButton(TComponent* AOwner);
    // Whether Enter on the form presses this button.
    //@{
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    //@}
    // Whether Escape on the form presses this button.
    //@{
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    //@}
    // What a click answers a modal form with (0: nothing).
    //@{
    int32_t ModalResult() const { return FModalResult; }
    void SetModalResult(int32_t Value) { FModalResult = Value; }
    //@}
    // Also answers a modal form with its ModalResult.
    void Click() override;
    // Whether the button is drawn pressed now (the mouse held on it, or Space).
    bool Pressed() const { return FPressed; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(WPARAM Key, TShiftState Shift) override;
    void KeyUp(WPARAM Key, TShiftState Shift) override;
    // Enter and Escape reach the form's default and cancel button here.
    void CMDialogKey(TMessage& M);

private:
    void SetPressed(bool Value);
    bool FPressed = false;
    bool FDefault = false;
    bool FCancel = false;
    int32_t FModalResult = 0;
};

// A check box with its caption: a click toggles it.
class TCheckBox : public TCustomControl {
    PLATFORM_CLASS(TCheckBox, TCustomControl)

protected:
    ~TCheckBox() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; unchecked, 97 x 17, a tab stop.
    explicit TCheckBox(TComponent* AOwner);
    // Whether the box is checked.
    bool Checked() const { return FState == cbChecked; }
    // A change fires OnClick, from code as from the user.
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    // Checked, unchecked or greyed; a change repaints and fires OnClick.
    //@{
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    //@}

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
