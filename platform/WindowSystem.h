#pragma once
// The one interface between the platform and a window system. The program
// installs one (TApplication::SetWindowSystem); the headless and SDL2
// backends are the two there are. A window system knows windows by their
// handles and hands input to the sink it was given, never to a global.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <memory>
#include <string>

#include "platform/Graphics/Surface.h"
#include "platform/Messages.h"
#include "platform/Types.h"

namespace platform {

// Where a window system delivers input: the application that installed it.
class TInputSink {
public:
    virtual ~TInputSink() = default;
    // One input message (mouse, key, WM_CLOSE) for the top-level window Wnd,
    // queued in arrival order with posted messages. Its shift state was set
    // where it entered and travels with it unchanged.
    virtual void QueueInput(HWND Wnd, const TInputMessage& Input) = 0;
    // The system asks the whole program to end (its quit request, a signal).
    virtual void QuitRequested() = 0;
};

// Where a new top-level window goes on the screen.
enum TWindowPlacement { wpStored, wpSystem, wpCentered };

// What a window system needs to know to open a top-level window.
struct TNativeWindowParams {
    // The form's window handle.
    HWND Wnd = 0;
    // The title, the place and client size, and how the window is placed.
    //@{
    std::string Caption;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    TWindowPlacement Placement = wpStored;
    //@}
};

// The most a window's surface takes on either side. A form may be larger
// (its properties keep any size); what shows of it is cut there, as a window
// system cuts a window larger than it can hold.
constexpr int32_t MaxWindowSide = 8192;
inline int32_t WindowSide(int32_t Side) { return Side < 0 ? 0 : Side > MaxWindowSide ? MaxWindowSide : Side; }

// A top-level window of the window system, owned by its form.
class TNativeWindow {
public:
    virtual ~TNativeWindow() = default;
    // The window's title.
    virtual void SetCaption(const std::string& Caption) = 0;
    // Resizes the client area; the surface follows.
    virtual void SetClientSize(int32_t Width, int32_t Height) = 0;
    // Shows or hides the window.
    virtual void SetVisible(bool Visible) = 0;
    // What the form paints into.
    virtual TSurface& Surface() = 0;
    // Puts the painted Area of the surface on screen.
    virtual void Present(const TRect& Area) = 0;
};

// Where windows and input come from: the headless system (platform/backend/Headless.h) or SDL2
// (platform/backend/Sdl.h). A program installs one in main (TApplication::SetWindowSystem); nothing
// picks one by default.
class TWindowSystem {
public:
    virtual ~TWindowSystem() = default;
    // The system's name, for messages ("headless", "sdl").
    virtual const char* Name() const = 0;

    // Called by the application that installs this system; input goes there from now on.
    void Install(TInputSink* Sink) { FSink = Sink; }

    // A top-level window for a form, as Params say.
    virtual std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& Params) = 0;

    // Hands every input event that has arrived to the sink; never blocks.
    virtual void PumpEvents() = 0;
    // Blocks until input may have arrived or TimeoutMs has passed. Returns
    // false when no input can ever arrive (a headless run with nothing to play),
    // so a loop waiting for it would wait forever.
    virtual bool WaitEvents(int32_t TimeoutMs) = 0;
    // Makes a WaitEvents that blocks now (or the next one) return soon. Safe
    // from any thread; a system whose WaitEvents never blocks needs nothing.
    virtual void Wake() {}

    // The pointer's shape; whether the mouse is captured (it keeps coming to the window outside
    // it).
    //@{
    virtual void SetCursor(TCursor Cursor) = 0;
    virtual void CaptureMouse(bool Capture) = 0;
    //@}
    // Confines the pointer to Area (client coordinates of the window Wnd); nil frees it.
    virtual void ClipCursor(HWND Wnd, const TRect* Area) = 0;
    // What the last SetCursor and ClipCursor asked for: the pointer's shape,
    // and whether it is confined (Area then holds where).
    virtual TCursor ShownCursor() const = 0;
    // Whether the pointer is confined, and to which area.
    virtual bool CursorConfined(TRect& Area) const = 0;

    // The message box behind ShowMessage: blocks until the user has closed it
    // and returns true; false when this system has no box of its own, and the
    // application shows its own modal form instead.
    virtual bool MessageBox(const std::string& Title, const std::string& Text) = 0;

protected:
    // Nil until installed: input that arrives before then has nowhere to go.
    TInputSink* Sink() const { return FSink; }

private:
    TInputSink* FSink = nullptr;
};

} // namespace platform
