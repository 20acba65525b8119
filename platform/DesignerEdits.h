#pragma once
// Edits a form designer makes beyond moving and sizing: renaming a component
// (its references and default-named handlers follow), the handlers' names,
// aligning and sizing the selection to its first control, and finding
// components by name or caption. Each edit is one user action of the designer
// (one Modified, one undo step); a refusal raises an EComponentError saying
// why and changes nothing.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <string>
#include <typeindex>
#include <vector>

#include "platform/Designer.h"

namespace platform {

// Why NewName cannot be C's name in Form, or "" when it can.
std::string RenameRefusal(TCustomForm* Form, TComponent* C, const std::string& NewName);
// Renames C (a component of the designed form, or the form). References to it
// follow by themselves; the handlers named after the old name by the default
// pattern (StateNode1EnterState for StateNode1's OnEnterState) are renamed
// with it, on every event that names them.
void RenameComponent(TFormDesigner& Designer, TComponent* C, const std::string& NewName);

// The name of the handler the designed form keeps for C's Event; "" for none.
std::string EventMethod(const TStoredForm& Stored, const TComponent* C, const std::string& Event);
// The handler name the designer gives C's Event: "StateNode1" + "EnterState".
std::string DefaultMethodName(const TComponent* C, const std::string& Event);
// The handler names of the designed form used by events of this signature, sorted, once each.
std::vector<std::string> FormMethods(const TStoredForm& Stored, TCustomForm* Form, std::type_index Signature);
// Names C's Event's handler (Method "" clears it); one step.
void SetEventMethod(TFormDesigner& Designer, TComponent* C, const std::string& Event, const std::string& Method);

enum TAlignKind { akLeft, akRight, akTop, akBottom, akHCenter, akVCenter, akAcross, akDown, akWidth, akHeight };
// "left" .. "height"; false for none of them.
bool AlignKindFromName(const std::string& Name, TAlignKind& Out);
const char* AlignKindName(TAlignKind Kind);
// Lines the selected controls up with the first selected one, spaces them
// evenly (across, down: the outermost two stay) or gives them its width or
// height. Refused with fewer than two controls (three to space).
void AlignSelection(TFormDesigner& Designer, TAlignKind Kind);

// The components of Form (the form first) whose name, caption or hint holds
// Text, any case; in the form's order.
std::vector<TComponent*> FindComponents(TCustomForm* Form, const std::string& Text);

} // namespace platform
