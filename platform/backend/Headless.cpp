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

WPARAM KeysOf(TShiftState Shift, TMouseButton Pressed, bool Down) {
    WPARAM Keys = 0;
    if (Shift.Contains(ssShift)) Keys |= MK_SHIFT;
    if (Shift.Contains(ssCtrl)) Keys |= MK_CONTROL;
    if (Shift.Contains(ssAlt)) Keys |= MK_ALT;
    if (Shift.Contains(ssLeft) || (Down && Pressed == mbLeft)) Keys |= MK_LBUTTON;
    if (Shift.Contains(ssRight) || (Down && Pressed == mbRight)) Keys |= MK_RBUTTON;
    if (Shift.Contains(ssMiddle) || (Down && Pressed == mbMiddle)) Keys |= MK_MBUTTON;
    return Keys;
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

void THeadlessWindowSystem::Queue(TCustomForm* Form, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    if (Form && Sink()) Sink()->QueueInput(Form->Handle(), Msg, WParam, LParam);
}

void THeadlessWindowSystem::MouseDown(TCustomForm* Form, int32_t X, int32_t Y, TMouseButton Button,
                                      TShiftState Shift) {
    Queue(Form, DownMessage(Button), KeysOf(Shift, Button, true), MakeLParam(X, Y));
}

void THeadlessWindowSystem::MouseMove(TCustomForm* Form, int32_t X, int32_t Y, TShiftState Shift) {
    Queue(Form, WM_MOUSEMOVE, KeysOf(Shift, mbLeft, false), MakeLParam(X, Y));
}

void THeadlessWindowSystem::MouseUp(TCustomForm* Form, int32_t X, int32_t Y, TMouseButton Button,
                                    TShiftState Shift) {
    Queue(Form, UpMessage(Button), KeysOf(Shift, Button, false), MakeLParam(X, Y));
}

void THeadlessWindowSystem::Click(TCustomForm* Form, int32_t X, int32_t Y) {
    MouseDown(Form, X, Y);
    MouseUp(Form, X, Y);
}

void THeadlessWindowSystem::CloseWindow(TCustomForm* Form) { Queue(Form, WM_CLOSE, 0, 0); }

void THeadlessWindowSystem::KeyDown(TCustomForm* Form, WPARAM Key, TShiftState Shift) {
    Queue(Form, WM_KEYDOWN, Key, static_cast<LPARAM>(KeysOf(Shift, mbLeft, false) & ~MK_LBUTTON));
}

void THeadlessWindowSystem::KeyUp(TCustomForm* Form, WPARAM Key, TShiftState Shift) {
    Queue(Form, WM_KEYUP, Key, static_cast<LPARAM>(KeysOf(Shift, mbLeft, false) & ~MK_LBUTTON));
}

void THeadlessWindowSystem::Key(TCustomForm* Form, WPARAM K, TShiftState Shift) {
    KeyDown(Form, K, Shift);
    KeyUp(Form, K, Shift);
}

} // namespace platform
