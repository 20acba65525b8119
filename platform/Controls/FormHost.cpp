#include "platform/Controls/FormHost.h"

#include <vector>

namespace platform {

namespace {

// A handle is the slot's index + 1 in its low half and the slot's generation
// in its high half, so a handle of a window that is gone never finds the
// window that took its slot.
struct TSlot {
    TWinControl* Control = nullptr;
    uint32_t Generation = 0;
};

struct THandleTable {
    std::vector<TSlot> Slots;
    std::vector<uint32_t> Free;
};

THandleTable& Handles() {
    static THandleTable Table;
    return Table;
}

TControl*& Captured() {
    static TControl* Control = nullptr;
    return Control;
}

TFormHost*& Host() {
    static TFormHost* Installed = nullptr;
    return Installed;
}

} // namespace

HWND AllocateWindowHandle(TWinControl* Control) {
    THandleTable& T = Handles();
    uint32_t Index;
    if (!T.Free.empty()) {
        Index = T.Free.back();
        T.Free.pop_back();
    } else {
        Index = static_cast<uint32_t>(T.Slots.size());
        T.Slots.emplace_back();
    }
    TSlot& Slot = T.Slots[Index];
    Slot.Control = Control;
    ++Slot.Generation;
    return (static_cast<HWND>(Slot.Generation) << 32) | (Index + 1);
}

void ReleaseWindowHandle(HWND Wnd) {
    THandleTable& T = Handles();
    uint32_t Index = static_cast<uint32_t>(Wnd & 0xFFFFFFFF) - 1;
    if (Index >= T.Slots.size() || T.Slots[Index].Generation != static_cast<uint32_t>(Wnd >> 32)) return;
    T.Slots[Index].Control = nullptr;
    T.Free.push_back(Index);
}

TWinControl* FindWindowControl(HWND Wnd) {
    const THandleTable& T = Handles();
    uint32_t Index = static_cast<uint32_t>(Wnd & 0xFFFFFFFF) - 1;
    if (Index >= T.Slots.size()) return nullptr;
    const TSlot& Slot = T.Slots[Index];
    return Slot.Generation == static_cast<uint32_t>(Wnd >> 32) ? Slot.Control : nullptr;
}

TControl* CaptureControl() { return Captured(); }

void SetCaptureControl(TControl* Control) {
    if (Control == Captured()) return;
    Captured() = Control;
    if (TFormHost* H = Host()) H->CaptureChanged(Control != nullptr);
}

void ResetCaptureControl() { Captured() = nullptr; }

TFormHost* FormHost() { return Host(); }

void SetFormHost(TFormHost* Value) { Host() = Value; }

} // namespace platform
