#pragma once
// The one interface between the platform and a window system. Two
// implementations: Headless (tests, CI, --headless) and SDL2 (a real window).

#include <memory>
#include <string>

#include "platform/Controls/Control.h"
#include "platform/Graphics/Surface.h"
#include "platform/Types.h"

namespace platform {

class TCustomForm;

// A top-level window of the window system, owned by its form.
class TNativeWindow {
public:
    virtual ~TNativeWindow() = default;
    virtual void SetCaption(const std::string& Caption) = 0;
    // Resizes the client area; the surface follows.
    virtual void SetClientSize(int32_t Width, int32_t Height) = 0;
    virtual void SetVisible(bool Visible) = 0;
    // What the form paints into.
    virtual TSurface& Surface() = 0;
    // Puts the painted Area of the surface on screen.
    virtual void Present(const TRect& Area) = 0;
};

class TWindowSystem {
public:
    virtual ~TWindowSystem() = default;
    virtual const char* Name() const = 0;

    virtual std::unique_ptr<TNativeWindow> CreateNativeWindow(TCustomForm* Form) = 0;

    // Hands every input event that has arrived to the application's queue;
    // never blocks.
    virtual void PumpEvents() = 0;
    // Blocks until input may have arrived or TimeoutMs has passed. Returns
    // false when no input can ever arrive (a headless run with nothing to play),
    // so a loop waiting for it would wait forever.
    virtual bool WaitEvents(int32_t TimeoutMs) = 0;

    virtual void SetCursor(TCursor Cursor) = 0;
    virtual void CaptureMouse(bool Capture) = 0;
    // Confines the pointer to Area (form coordinates of Form); nil frees it.
    virtual void ClipCursor(TCustomForm* Form, const TRect* Area) = 0;

    // The message box behind ShowMessage: blocks until the user closes it.
    virtual void MessageBox(const std::string& Title, const std::string& Text) = 0;
};

} // namespace platform
