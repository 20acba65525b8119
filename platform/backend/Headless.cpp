/*
 * Gives the platform windows that exist only as surfaces in memory, and turns calls made by code
 * into the input messages a real window would send. The mouse, key and close methods build a
 * TInputMessage and go through Queue, which hands it to the sink under the form's handle; nothing
 * is dispatched here, so a form reacts only once the application works off its queue. Cursor
 * confinement and message boxes are kept in members for the caller to read back.
 */
#include "platform/backend/Headless.h"

#include "platform/Controls/Form.h"

namespace platform {

namespace {

class THeadlessWindow : public TNativeWindow {
public:
    explicit THeadlessWindow(const TNativeWindowParams& Params)
        : FWidth(WindowSide(Params.Width)), FHeight(WindowSide(Params.Height)) {}
    void SetCaption(const std::string&) override {}
    void SetClientSize(int32_t Width, int32_t Height) override {
        FWidth = WindowSide(Width);
        FHeight = WindowSide(Height);
        // Until Surface() has made the pixels, a resize only records the new sides. Afterwards an
        // unchanged size is skipped, so what was painted stays.
        if (FMade && (FWidth != FSurface.Width() || FHeight != FSurface.Height()))
            FSurface.Resize(FWidth, FHeight, clBtnFace);
    }
    void SetVisible(bool) override {}
    // The pixels are made when first painted or looked at: a program that
    // reads a shown form and never paints it (a check, an export, a merge)
    // does not pay for a picture of the whole form.
    TSurface& Surface() override {
        if (!FMade) {
            FSurface.Resize(FWidth, FHeight, clBtnFace);
            FMade = true;
        }
        return FSurface;
    }
    void Present(const TRect&) override {}

private:
    int32_t FWidth, FHeight;
    bool FMade = false;
    TSurface FSurface;
};

// The buttons held during a press include the one pressed.
TShiftState Pressing(TShiftState Shift, TMouseButton Button) {
    // Shift is a copy, so the caller's set is untouched: {ssShift} with mbRight gives {ssShift,
    // ssRight}.
    return Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
}

uint32_t DownMessage(TMouseButton B) {
    return B == mbLeft ? WM_LBUTTONDOWN : B == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}
uint32_t UpMessage(TMouseButton B) { return B == mbLeft ? WM_LBUTTONUP : B == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP; }

} // namespace

std::unique_ptr<TNativeWindow> THeadlessWindowSystem::CreateNativeWindow(const TNativeWindowParams& Params) {
    return std::make_unique<THeadlessWindow>(Params);
}

void THeadlessWindowSystem::ClipCursor(HWND, const TRect* Area) {
    // The rectangle is copied, so Area need not outlive the call; null clears it along with the
    // flag.
    FClipped = Area != nullptr;
    FClip = Area ? *Area : TRect{};
}

bool THeadlessWindowSystem::MessageBox(const std::string&, const std::string& Text) {
    FMessages.push_back(Text);
    // True reports the box as dealt with; the SDL window system returns false to have the
    // application show its own.
    return true;
}

void THeadlessWindowSystem::Queue(TCustomForm* Form, const TInputMessage& Input) {
    // Without a form or a sink the input is dropped silently.
    if (Form && Sink()) Sink()->QueueInput(Form->Handle(), Input);
}

void THeadlessWindowSystem::MouseDown(TCustomForm* Form, int32_t X, int32_t Y, TMouseButton Button,
                                      TShiftState Shift) {
    Queue(Form, {DownMessage(Button), 0, {X, Y}, Pressing(Shift, Button)});
}

void THeadlessWindowSystem::MouseMove(TCustomForm* Form, int32_t X, int32_t Y, TShiftState Shift) {
    Queue(Form, {WM_MOUSEMOVE, 0, {X, Y}, Shift});
}

void THeadlessWindowSystem::MouseUp(TCustomForm* Form, int32_t X, int32_t Y, TMouseButton Button,
                                    TShiftState Shift) {
    // Shift goes through as given: on a release it names the buttons still held, not the one let
    // go.
    Queue(Form, {UpMessage(Button), 0, {X, Y}, Shift});
}

void THeadlessWindowSystem::Click(TCustomForm* Form, int32_t X, int32_t Y) {
    MouseDown(Form, X, Y);
    MouseUp(Form, X, Y);
}

void THeadlessWindowSystem::CloseWindow(TCustomForm* Form) { Queue(Form, {WM_CLOSE, 0, {}, {}}); }

// Keys carry the modifiers only: a held button is no key's business.
void THeadlessWindowSystem::KeyDown(TCustomForm* Form, WPARAM Key, TShiftState Shift) {
    // A set difference: {ssCtrl, ssLeft} is sent as {ssCtrl}.
    Queue(Form, {WM_KEYDOWN, Key, {}, Shift - TShiftState{ssLeft, ssRight, ssMiddle}});
}

void THeadlessWindowSystem::KeyUp(TCustomForm* Form, WPARAM Key, TShiftState Shift) {
    Queue(Form, {WM_KEYUP, Key, {}, Shift - TShiftState{ssLeft, ssRight, ssMiddle}});
}

void THeadlessWindowSystem::Key(TCustomForm* Form, WPARAM K, TShiftState Shift) {
    KeyDown(Form, K, Shift);
    KeyUp(Form, K, Shift);
}

} // namespace platform
