/*
 * Hands out window handles from a table of slots and holds the one mouse capture and the one
 * installed host. A released slot goes on a free list, and the next allocation takes the slot
 * freed last before the table grows. Releasing a handle and changing the capture both update the
 * state here first and then tell the host, if there is one.
 */
#include "platform/Controls/FormHost.h"

#include <vector>

namespace platform {

std::vector<TWindowSlot> WindowSlots;

namespace {

std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> Free;
    return Free;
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
    uint32_t Index;
    if (!FreeSlots().empty()) {
        Index = FreeSlots().back();
        FreeSlots().pop_back();
    } else {
        Index = static_cast<uint32_t>(WindowSlots.size());
        WindowSlots.emplace_back();
    }
    TWindowSlot& Slot = WindowSlots[Index];
    Slot.Control = Control;
    ++Slot.Generation;
    // The first slot's first window gets 0x100000001; after release and reuse, the same slot gives
    // 0x200000001. Adding 1 to the index keeps the low half from being 0 for slot 0.
    return (static_cast<HWND>(Slot.Generation) << 32) | (Index + 1);
}

void ReleaseWindowHandle(HWND Wnd) {
    const uint32_t Index = static_cast<uint32_t>(Wnd & 0xFFFFFFFF) - 1;
    // Handle 0 wraps to index 0xFFFFFFFF and fails the size test; a handle from before the slot
    // was reused fails the generation test.
    if (Index >= WindowSlots.size() || WindowSlots[Index].Generation != static_cast<uint32_t>(Wnd >> 32)) return;
    WindowSlots[Index].Control = nullptr;
    FreeSlots().push_back(Index);
    if (TFormHost* H = Host()) H->WindowReleased(Wnd);
}

TControl* CaptureControl() { return Captured(); }

void SetCaptureControl(TControl* Control) {
    if (Control == Captured()) return;
    Captured() = Control;
    // Passing the capture straight from one control to another reports true again, with no false
    // in between.
    if (TFormHost* H = Host()) H->CaptureChanged(Control != nullptr);
}

void ResetCaptureControl() { Captured() = nullptr; }

TFormHost* FormHost() { return Host(); }

void SetFormHost(TFormHost* Value) { Host() = Value; }

} // namespace platform
