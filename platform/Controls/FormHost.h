#pragma once
// What the controls keep for themselves and what they ask of the program
// that runs them. Window handles and the mouse capture belong to the
// controls; the loop that delivers messages, the window system and the
// exception display belong to the application, which installs itself as the
// forms' host. A form reaches the application only through TFormHost.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Messages.h"

namespace platform {

class TControl;
class TCustomForm;
class TObject;
class TWinControl;
class TWindowSystem;

// ---- window handles: one per windowed control, never reused

HWND AllocateWindowHandle(TWinControl* Control);
void ReleaseWindowHandle(HWND Wnd);

// A handle is its slot's index + 1 in the low half and the slot's generation
// in the high half, so the handle of a window that is gone never finds the
// window that took its slot. The table is here for the lookup on every
// delivered message; only the functions above change it.
struct TWindowSlot {
    // The window in the slot (nil when free), and how many windows the slot has had.
    //@{
    TWinControl* Control = nullptr;
    uint32_t Generation = 0;
    //@}
};
extern std::vector<TWindowSlot> WindowSlots;

// The control with handle Wnd; nil for a handle that names no window (any more).
inline TWinControl* FindWindowControl(HWND Wnd) {
    const uint32_t Index = static_cast<uint32_t>(Wnd & 0xFFFFFFFF) - 1;
    if (Index >= WindowSlots.size()) return nullptr;
    const TWindowSlot& Slot = WindowSlots[Index];
    return Slot.Generation == static_cast<uint32_t>(Wnd >> 32) ? Slot.Control : nullptr;
}

// ---- the mouse capture: the control that gets every mouse message

TControl* CaptureControl();
// Tells the host's window system when the capture is taken or given back.
void SetCaptureControl(TControl* Control);
// Forgets the capture without telling anyone (a test's fresh start).
void ResetCaptureControl();

// What a form needs of the program's loop (TApplication is the one host).
class TFormHost {
public:
    virtual ~TFormHost() = default;
    // A form was made or freed.
    //@{
    virtual void FormCreated(TCustomForm* Form) = 0;
    virtual void FormDestroyed(TCustomForm* Form) = 0;
    //@}
    // Raises when the program has chosen no window system yet.
    virtual TWindowSystem& FormWindowSystem() = 0;
    // Whether the program has chosen a window system.
    virtual bool HasFormWindowSystem() const = 0;
    // The main form has closed: the program ends.
    virtual bool IsMainForm(const TCustomForm* Form) const = 0;
    // Ends the program's loop.
    virtual void Terminate() = 0;
    // Posts a message to the window Wnd (see TApplication::PostMessage).
    virtual bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) = 0;
    // A modal form's loop: handles messages and paints until Done() is
    // true, the program is ending, or nothing more can arrive.
    virtual void RunModal(const std::function<bool()>& Done) = 0;
    // From inside a catch block: shows the exception as the program does.
    virtual void HandleException(TObject* Sender) = 0;
    // The capture was taken (true) or given back.
    virtual void CaptureChanged(bool Captured) = 0;
    // The window with handle Wnd is gone (its handle released): whatever the
    // host still holds for it directly, not by handle, is dropped here.
    virtual void WindowReleased(HWND /*Wnd*/) {}
};

// The installed host, or nil (before the application exists, after it went).
TFormHost* FormHost();
void SetFormHost(TFormHost* Host);

} // namespace platform
