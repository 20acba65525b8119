#pragma once
// Window messages: the record a handler receives and the numbers the
// platform and the components use.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <cstdint>

#include "platform/Types.h"

namespace platform {

// A window handle. Handles are never reused, so a message addressed to a
// window that is gone finds nothing instead of a stranger.
using HWND = uint64_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A window message as handlers get it: its number, its two parameters, and the result the handler
// gives back.
struct TMessage {
    // The message's number (WM_*, CM_*, SM_*), its parameters, and the handler's result.
    //@{
    uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
    //@}
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_USER = 0x0400;

// Control messages: sent between controls by the platform itself.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
// Sent by a form designer to a component it has just made from its palette,
// placed and named: the component takes what a designer gives a new one
// beyond its constructor's values (a form read from a file never gets it).
constexpr uint32_t CM_DESIGNDROPPED = CM_BASE + 40;
// Asks a control whether it answers a dialog key (Enter, Escape); Result 1 when it did.
constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;

// Virtual key codes carried in the WParam of key messages.
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;  // Alt
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F1 = 0x70;  // to VK_F12 = 0x7B

// Key state flags carried in the WParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_ALT = 0x0020;  // the platform's own: Alt held with a mouse message

// Which modifier keys and mouse buttons are held. Set once where input
// enters (the window system's edge) and carried with the input from there.
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateFlag>;

// The same state as the key flags of a control's mouse or key message; the
// one place the two are turned into each other.
constexpr WPARAM ShiftToKeys(TShiftState S) {
    return (S.Contains(ssShift) ? MK_SHIFT : 0) | (S.Contains(ssCtrl) ? MK_CONTROL : 0) |
           (S.Contains(ssAlt) ? MK_ALT : 0) | (S.Contains(ssLeft) ? MK_LBUTTON : 0) |
           (S.Contains(ssRight) ? MK_RBUTTON : 0) | (S.Contains(ssMiddle) ? MK_MBUTTON : 0);
}
constexpr TShiftState KeysToShift(WPARAM Keys) {
    TShiftState S;
    if (Keys & MK_SHIFT) S.Include(ssShift);
    if (Keys & MK_CONTROL) S.Include(ssCtrl);
    if (Keys & MK_ALT) S.Include(ssAlt);
    if (Keys & MK_LBUTTON) S.Include(ssLeft);
    if (Keys & MK_RBUTTON) S.Include(ssRight);
    if (Keys & MK_MBUTTON) S.Include(ssMiddle);
    return S;
}

// One input event for a top-level window as the window system gives it:
// a mouse message (Pos in client coordinates) or a key message (Key, a
// virtual key code), with the shift state at that moment.
struct TInputMessage {
    // The message's number, the key (key messages), the position (mouse messages) and the shift
    // state.
    //@{
    uint32_t Msg = 0;
    WPARAM Key = 0;
    TPoint Pos;
    TShiftState Shift;
    //@}
};

// Mouse messages carry the position in the LParam as two signed 16-bit values.
constexpr LPARAM MakeLParam(int32_t X, int32_t Y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(Y)) << 16) |
                               static_cast<uint16_t>(X));
}
constexpr int32_t LParamX(LPARAM L) { return static_cast<int16_t>(static_cast<uint32_t>(L) & 0xFFFF); }
constexpr int32_t LParamY(LPARAM L) { return static_cast<int16_t>((static_cast<uint32_t>(L) >> 16) & 0xFFFF); }

// A mouse message as its handlers read it: the key flags and the pointer's
// position (client coordinates of the control it is for). Also the record of
// the design hit-test question CM_DESIGNHITTEST, whose Result 1 means "I take it".
struct TWMMouse {
    // The message's number, the key flags (MK_*), the pointer's position, and the result (1: "I
    // take it").
    //@{
    uint32_t Msg = 0;
    WPARAM Keys = 0;
    TPoint Pos;
    LRESULT Result = 0;
    //@}

    // Reads a mouse message's fields.
    static TWMMouse FromMessage(const TMessage& M) { return {M.Msg, M.WParam, {LParamX(M.LParam), LParamY(M.LParam)}, M.Result}; }
};

} // namespace platform
