/*
 * Implements a push button and a check box that paint themselves and answer mouse, space bar and,
 * for the button, dialog keys. The input handlers keep a pressed flag, ask for a repaint and then
 * pass the event on to the base class. The space bar clicks on release, through UserClick, and
 * only if the press was seen here. Painting works inwards: each frame shrinks the rectangle that
 * the next step uses.
 */
#include "platform/Controls/StdCtrls.h"

#include <algorithm>

#include "platform/Controls/Form.h"
#include "platform/Reflection.h"

namespace platform {

} // namespace platform

PLATFORM_ENUM(platform::TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed")

namespace platform {

namespace {

// Draws a ring one pixel wide and leaves R as the area inside it: (0, 0, 75, 25) gets lines at 0
// and 74 across, 0 and 24 down, and becomes (1, 1, 74, 24). Bottom is drawn last and wins the two
// shared corners.
void Frame(TCanvas& C, TRect& R, TColor Top, TColor Bottom) {
    C.Pen()->SetWidth(1);
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetMode(pmCopy);
    C.Pen()->SetColor(Top);
    TPoint TL[] = {{R.Left, R.Bottom - 1}, {R.Left, R.Top}, {R.Right - 1, R.Top}};
    C.Polyline(TL, 3);
    C.Pen()->SetColor(Bottom);
    TPoint BR[] = {{R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1}, {R.Left - 1, R.Bottom - 1}};
    C.Polyline(BR, 3);
    InflateRect(R, -1, -1);
}

// A dotted rectangle just inside R, as the focus is shown.
void FocusRect(TCanvas& C, const TRect& R) {
    C.Pen()->SetColor(clBlack);
    C.Pen()->SetStyle(psDot);
    C.Pen()->SetWidth(1);
    // The fifth point repeats the first to close the outline.
    TPoint Around[] = {{R.Left, R.Top}, {R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1}, {R.Left, R.Bottom - 1}, {R.Left, R.Top}};
    C.Polyline(Around, 5);
    // Put back so that later lines on this canvas aren't dotted; the pen's colour stays black.
    C.Pen()->SetStyle(psSolid);
}

} // namespace

PLATFORM_IMPLEMENT_CLASS(TButton,
    C.Message<&TButton::CMDialogKey>(CM_DIALOGKEY);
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
    SetColor(clBtnFace);
}

// The form's result is set before the inherited Click, so that a handler run from there finds it
// set and can still change it. A ModalResult of 0 leaves the form's result alone.
void TButton::Click() {
    if (FModalResult != 0)
        if (TCustomForm* Form = TopLevelForm()) Form->SetModalResult(FModalResult);
    TCustomControl::Click();
}

// Repaints only on a real change, so the many calls from mouse moves and from a repeating space
// key cost nothing.
void TButton::SetPressed(bool Value) {
    if (FPressed == Value) return;
    FPressed = Value;
    Invalidate();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) SetPressed(true);
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Dragging off the held button raises it and dragging back sinks it again; without the capture,
// moves leave the flag alone.
void TButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    // While held, the button looks pressed only with the pointer on it.
    if (MouseCapture()) SetPressed(PtInRect(ClientRect(), {X, Y}));
    TCustomControl::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) SetPressed(false);
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(WPARAM Key, TShiftState Shift) {
    if (Key == VK_SPACE) SetPressed(true);
    TCustomControl::KeyDown(Key, Shift);
}

void TButton::KeyUp(WPARAM Key, TShiftState Shift) {
    // A space bar pressed while another control had the focus and released here clicks nothing.
    // The button is raised before the click, so it doesn't look held down while a handler runs,
    // perhaps for as long as a modal form is open.
    if (Key == VK_SPACE && FPressed) {
        SetPressed(false);
        UserClick();
    }
    TCustomControl::KeyUp(Key, Shift);
}

void TButton::CMDialogKey(TMessage& M) {
    // One button may answer both keys. Result becomes 1 only for a key that was used; otherwise
    // the message is left untouched.
    if ((M.WParam == VK_RETURN && FDefault) || (M.WParam == VK_ESCAPE && FCancel)) {
        UserClick();
        M.Result = 1;
    }
}

// A raised face that sinks while pressed; the default or focused button
// carries a black outline, the focused one a dotted rectangle too.
void TButton::Paint() {
    TCanvas& C = *Canvas();
    TRect R = ClientRect();
    // The outline takes one pixel and pushes the rest inwards. A default button of 75 x 25 at rest
    // fills (3, 3, 72, 22) after its outline and two edges; pressed, it has a single edge and
    // fills (2, 2, 73, 23).
    if (FDefault || Focused()) Frame(C, R, clBlack, clBlack);
    if (FPressed) {
        Frame(C, R, clBtnShadow, clBtnShadow);
    } else {
        Frame(C, R, clBtnHighlight, cl3DDkShadow);
        Frame(C, R, cl3DLight, clBtnShadow);
    }
    C.Brush()->SetColor(clBtnFace);
    C.Brush()->SetStyle(bsSolid);
    C.FillRect(R);
    C.Font()->Assign(*Font());
    // The grey goes on the canvas font only, so the control's own Font keeps its colour for when
    // it is enabled again.
    C.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    C.Brush()->SetStyle(bsClear);
    TRect T = R;
    // The caption moves one pixel right and down with the sinking face.
    if (FPressed) OffsetRect(T, 1, 1);
    DrawText(&C, Caption(), T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
        // Measured from the client area and not from R, which differs between raised and pressed,
        // so the dotted rectangle stays in place.
        TRect F = ClientRect();
        InflateRect(F, -4, -4);
        FocusRect(C, F);
    }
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

// Pressing only changes the colour inside the box; FState is not touched here.
void TCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) {
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) {
        FPressed = false;
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCheckBox::KeyDown(WPARAM Key, TShiftState Shift) {
    if (Key == VK_SPACE) {
        FPressed = true;
        Invalidate();
    }
    TCustomControl::KeyDown(Key, Shift);
}

void TCheckBox::KeyUp(WPARAM Key, TShiftState Shift) {
    if (Key == VK_SPACE && FPressed) {
        // Cleared before the click, so that a repaint started by the click already shows the box
        // released.
        FPressed = false;
        UserClick();
    }
    TCustomControl::KeyUp(Key, Shift);
}

// A sunken 13-pixel box with a tick, the caption to its right.
void TCheckBox::Paint() {
    TCanvas& C = *Canvas();
    // The parent's colour makes the area around the box and caption blend in with what lies
    // behind.
    const TColor Background = Parent() ? Parent()->Color() : clBtnFace;
    C.Brush()->SetColor(Background);
    C.Brush()->SetStyle(bsSolid);
    C.FillRect(ClientRect());
    // Centres the box: at a height of 17 it starts at 2 and ends before 15. The two frames then
    // leave a 9 x 9 inside, (2, 4, 11, 13).
    int32_t Top = (Height() - 13) / 2;
    TRect Box{0, Top, 13, Top + 13};
    Frame(C, Box, clBtnShadow, clBtnHighlight);
    Frame(C, Box, cl3DDkShadow, cl3DLight);
    C.Brush()->SetColor(FPressed ? clBtnFace : clWindow);
    C.FillRect(Box);
    if (FState != cbUnchecked) {
        // cbGrayed has a tick too, told from cbChecked only by its grey colour.
        C.Pen()->SetColor(FState == cbGrayed ? clGrayText : clWindowText);
        C.Pen()->SetWidth(1);
        C.Pen()->SetStyle(psSolid);
        // The tick: three pixels thick, down and then up.
        for (int32_t I = 0; I < 3; ++I) {
            // At a height of 17, the first stroke goes from (3, 7) down to (5, 9) and up to (10,
            // 4), the last column inside the box; the other two lie one and two pixels lower.
            TPoint Tick[] = {{Box.Left + 1, Box.Top + 3 + I}, {Box.Left + 3, Box.Top + 5 + I}, {Box.Left + 8, Box.Top + I}};
            C.Polyline(Tick, 3);
        }
    }
    C.Font()->Assign(*Font());
    C.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    C.Brush()->SetStyle(bsClear);
    int32_t TextW = C.TextWidth(Caption());
    // The caption starts 4 pixels after the box and is cut at the control's edge: in a width of
    // 97, a text of 60 ends at 77 and one of 120 at 97.
    TRect T{17, 0, std::min(17 + TextW, Width()), Height()};
    DrawText(&C, Caption(), T, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
        int32_t H = C.TextHeight(Caption());
        // Fits the text and not the control, with a pixel to spare around it. For a text 60 wide
        // and 13 high in 97 x 17 this is (16, 1, 78, 16).
        TRect F{16, (Height() - H) / 2 - 1, std::min(17 + TextW + 1, Width()), (Height() + H) / 2 + 1};
        FocusRect(C, F);
    }
}

// A change made by the program clicks just as one by the user does. The state is stored before
// Click, so a handler reads the new value, and setting that same value again from the handler ends
// at the first test instead of recursing.
void TCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    Click();
}

} // namespace platform
