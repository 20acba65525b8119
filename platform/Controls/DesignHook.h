#pragma once
// How a designed form meets its designer, seen from the controls: the form
// holds a TDesigner and tells it of the mouse messages its controls leave,
// the keys, painting and removals. The designer itself lives above the
// controls (platform/Designer.h); controls know it only through this hook.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>

#include "platform/Component.h"
#include "platform/Controls/Control.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

namespace platform {

class TCustomForm;

// What a form designer offers the form it designs (TCustomForm::SetDesigner).
class TDesigner {
public:
    virtual ~TDesigner() = default;
    // The form has changed: a property, a component's bounds, what it holds.
    virtual void Modified() = 0;
    // A mouse message over Sender that Sender left to the designer (its answer
    // to CM_DESIGNHITTEST was 0); Pos in form coordinates.
    virtual void MouseMessage(TControl* Sender, uint32_t Msg, WPARAM Keys, TPoint Pos) = 0;
    // A key of the designed form; true when the designer used it.
    virtual bool KeyMessage(uint32_t, WPARAM, TShiftState) { return false; }
    // Draws the designer's marks (selection, handles) over the painted Area
    // of the form; Canvas is over the whole form.
    virtual void PaintOver(TCanvas&, const TRect&) {}
    // Draws on a window's own background before the controls on it (the
    // design grid); Canvas is the window's, clipped to what is being painted.
    virtual void PaintBackground(TWinControl*, TCanvas&) {}
    // A component of the designed form is being removed, still whole.
    virtual void ComponentRemoving(TComponent*) {}
    // True while the designer follows a drag of its own: then every mouse
    // message goes to it, whatever control is under the pointer.
    virtual bool Dragging() const { return false; }
    // The designed form is going: the designer lets go of it.
    virtual void FormDestroying() {}
};

// The form a control sits on (the top-level one), or nil.
TCustomForm* GetParentForm(const TControl* Control);

// The platform's component error.
class EComponentError : public Exception {
public:
    // An exception that says Message.
    using Exception::Exception;
};

} // namespace platform
