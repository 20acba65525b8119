#pragma once
// Design time: how a form designer meets the forms it designs. A designed
// form (csDesigning) runs nothing. Before a mouse message reaches one of its
// controls, the platform asks that control with CM_DESIGNHITTEST whether it
// wants the message; what the control leaves goes to the form's designer.
// Components reach the palette through RegisterComponents.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Controls/Control.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

namespace platform {

class TCustomForm;
class TCanvas;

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
    // Draws the designer's marks (grid, selection) over the painted Area of
    // the form; Canvas is over the whole form.
    virtual void PaintOver(TCanvas&, const TRect&) {}
    // A component of the designed form is being removed, still whole.
    virtual void ComponentRemoving(TComponent*) {}
};

// The form a control sits on (the top-level one), or nil.
TCustomForm* GetParentForm(const TControl* Control);

// The platform's component error.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// What a form designer does with the classes a unit registers for its palette.
using TRegisterComponentsProc = std::function<void(const std::string& Page, const std::vector<const TClassInfo*>& Classes)>;
// A form designer installs its handler (nil takes it away again).
void SetRegisterComponentsProc(TRegisterComponentsProc Proc);
// Hands the classes, in this order, to the installed handler under Page and
// makes them known to the form reader. Without a handler the call is refused
// with an EComponentError.
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes);
// The platform's own palette page "Standard": TButton, TCheckBox, TPanel.
void RegisterStandardComponents();

} // namespace platform
