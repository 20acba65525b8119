#include "platform/backend/Headless.h"

#include "platform/Controls/Form.h"

namespace platform {

namespace {

class THeadlessWindow : public TNativeWindow {
public:
    explicit THeadlessWindow(const TNativeWindowParams& Params)
        : FSurface(WindowSide(Params.Width), WindowSide(Params.Height), clBtnFace) {}
    void SetCaption(const std::string&) override {}
    void SetClientSize(int32_t Width, int32_t Height) override {
        Width = WindowSide(Width);
        Height = WindowSide(Height);
        if (Width != FSurface.Width() || Height != FSurface.Height()) FSurface.Resize(Width, Height, clBtnFace);
    }
    void SetVisible(bool) override {}
    TSurface& Surface() override { return FSurface; }
    void Present(const TRect&) override {}

private:
    TSurface FSurface;
};

// The buttons held during a press include the one pressed.
TShiftState Pressing(TShiftState Shift, TMouseButton Button) {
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
    FClipped = Area != nullptr;
    FClip = Area ? *Area : TRect{};
}

bool THeadlessWindowSystem::MessageBox(const std::string&, const std::string& Text) {
    FMessages.push_back(Text);
    return true;
}

void THeadlessWindowSystem::Queue(TCustomForm* Form, const TInputMessage& Input) {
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
    Queue(Form, {UpMessage(Button), 0, {X, Y}, Shift});
}

void THeadlessWindowSystem::Click(TCustomForm* Form, int32_t X, int32_t Y) {
    MouseDown(Form, X, Y);
    MouseUp(Form, X, Y);
}

void THeadlessWindowSystem::CloseWindow(TCustomForm* Form) { Queue(Form, {WM_CLOSE, 0, {}, {}}); }

// Keys carry the modifiers only: a held button is no key's business.
void THeadlessWindowSystem::KeyDown(TCustomForm* Form, WPARAM Key, TShiftState Shift) {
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
