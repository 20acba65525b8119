#pragma once
// Wiring by dragging: stands between the designed form and its form
// designer. A selected state control shows a port off its top right corner; a drag
// from the port (or a Ctrl+drag from inside a state) draws a rubber line, and
// the release over another state control sets the reference the dragged
// kind has for it, one undo step. Everything else passes to the form
// designer untouched; what the machine's own design-time handling takes
// (connector handles) never reaches here.

#include <functional>
#include <string>

#include "platform/Designer.h"

namespace statmach {
class TStateControl;
}

namespace designer {

class TWiring : public platform::TDesigner {
public:
    // Puts itself between Designer's form and Designer; the form gets
    // Designer back when this goes.
    explicit TWiring(platform::TFormDesigner& Designer);
    ~TWiring() override;
    TWiring(const TWiring&) = delete;
    TWiring& operator=(const TWiring&) = delete;

    // Told each wire made: "wire FROM PROPERTY TO" in the trace's words.
    std::function<void(const std::string& From, const std::string& Property, const std::string& To)> OnWired;
    // Told why a release wired nothing.
    std::function<void(const std::string&)> OnRefused;
    // Told before a component of the form is freed.
    std::function<void()> OnRemoving;
    // Paints the session's own marks over the form (Area: what is being
    // painted, form coordinates), under the selection's handles.
    std::function<void(platform::TCanvas&, const platform::TRect&)> OnPaintOver;

    // Starts the gesture from Source without a drag, for Property of it
    // (a decision's "TrueState" or "FalseState"; "" as a drag would choose):
    // the rubber line follows the pointer, and a click over a state wires
    // to it (Escape, or a click over no state, ends it).
    void Begin(statmach::TStateControl* Source, const std::string& Property = {});

    // The port of a selected state control, form coordinates (its centre).
    static platform::TPoint PortOf(const statmach::TStateControl* C);
    bool Wiring() const { return FSource != nullptr; }

    // ---- TDesigner, passed on to the form designer but for the wiring gesture
    void Modified() override { FDesigner.Modified(); }
    void MouseMessage(platform::TControl* Sender, uint32_t Msg, platform::WPARAM Keys, platform::TPoint Pos) override;
    bool KeyMessage(uint32_t Msg, platform::WPARAM Key, platform::TShiftState Shift) override;
    void PaintOver(platform::TCanvas& Canvas, const platform::TRect& Area) override;
    void PaintBackground(platform::TWinControl* Window, platform::TCanvas& Canvas) override {
        FDesigner.PaintBackground(Window, Canvas);
    }
    void ComponentRemoving(platform::TComponent* C) override;
    bool Dragging() const override { return Wiring() || FDesigner.Dragging(); }
    void FormDestroying() override;

private:
    // The single selected state control, or nil.
    statmach::TStateControl* SelectedState() const;
    // What a release at Pos would set: the property and whose it is; "" and the reason when nothing.
    std::string Plan(platform::TPoint Pos, bool Other, platform::TComponent*& Owner, statmach::TStateControl*& Target,
                     std::string& Why) const;
    void Release(platform::TPoint Pos, bool Other);
    void Cancel();
    void Repaint();
    // Repaints where the rubber line was (to OldTo) and where it is now.
    void RepaintLine(platform::TPoint OldTo);

    platform::TFormDesigner& FDesigner;
    platform::TCustomForm* FForm;
    statmach::TStateControl* FSource = nullptr;  // while wiring
    platform::TPoint FFrom, FTo;
    std::string FProperty;  // the reference Begin chose; "" when a drag chooses
    bool FByClick = false;  // begun by Begin: a press ends it
    bool FSwallowUp = false;  // the release of that press is no one else's
};

} // namespace designer
