#pragma once
// The headless window system: windows are off-screen surfaces, input is
// injected by code at form coordinates, message boxes are recorded and closed
// at once. What tests, CI and --headless install.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <string>
#include <vector>

#include "platform/Controls/Control.h"
#include "platform/WindowSystem.h"

namespace platform {

// The window system without a display: windows are surfaces in memory, input is given by code
// (MouseDown, Key...), message boxes are recorded and answered at once. Tests, tools and --headless
// use it.
class THeadlessWindowSystem : public TWindowSystem {
public:
    // "headless"; a window is a surface of the form's size.
    //@{
    const char* Name() const override { return "headless"; }
    std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& Params) override;
    //@}
    void PumpEvents() override {}
    bool WaitEvents(int32_t) override { return false; }
    // The cursor shape and the capture are only recorded.
    //@{
    void SetCursor(TCursor Cursor) override { FCursor = Cursor; }
    void CaptureMouse(bool Capture) override { FCaptured = Capture; }
    //@}
    void ClipCursor(HWND Wnd, const TRect* Area) override;
    bool MessageBox(const std::string& Title, const std::string& Text) override;
    TCursor ShownCursor() const override { return FCursor; }
    // The area the cursor is confined to, when it is.
    bool CursorConfined(TRect& Area) const override {
        Area = FClip;
        return FClipped;
    }

    // Input as a person would give it, at form coordinates. Queued in arrival
    // order with posted messages; the next ProcessMessages delivers it.
    void MouseDown(TCustomForm* Form, int32_t X, int32_t Y, TMouseButton Button = mbLeft, TShiftState Shift = {});
    // The mouse moved or released at (X, Y) of Form's client area.
    //@{
    void MouseMove(TCustomForm* Form, int32_t X, int32_t Y, TShiftState Shift = {});
    void MouseUp(TCustomForm* Form, int32_t X, int32_t Y, TMouseButton Button = mbLeft, TShiftState Shift = {});
    //@}
    // A press and a release at the same point.
    void Click(TCustomForm* Form, int32_t X, int32_t Y);
    // The window system's close button.
    void CloseWindow(TCustomForm* Form);
    // A key pressed and released (a virtual key code, VK_TAB, VK_SPACE...).
    void KeyDown(TCustomForm* Form, WPARAM Key, TShiftState Shift = {});
    // A key released; Key presses and releases it.
    //@{
    void KeyUp(TCustomForm* Form, WPARAM Key, TShiftState Shift = {});
    void Key(TCustomForm* Form, WPARAM Key, TShiftState Shift = {});
    //@}

    // Every message box shown, in order (the text only).
    const std::vector<std::string>& Messages() const { return FMessages; }
    // Forgets the message boxes seen; the cursor shape, capture and confinement as the application
    // last set them.
    //@{
    void ClearMessages() { FMessages.clear(); }
    TCursor Cursor() const { return FCursor; }
    bool Captured() const { return FCaptured; }
    bool CursorClipped() const { return FClipped; }
    const TRect& CursorClip() const { return FClip; }
    //@}

private:
    void Queue(TCustomForm* Form, const TInputMessage& Input);

    std::vector<std::string> FMessages;
    TCursor FCursor = crDefault;
    bool FCaptured = false;
    bool FClipped = false;
    TRect FClip;
};

} // namespace platform
