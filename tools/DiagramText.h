#pragma once
// A form's state diagrams as text for other tools (SCXML, Graphviz DOT,
// Mermaid), and flat SCXML back into a form.

#include <functional>
#include <string>
#include <vector>

#include "platform/Stream/StoredForm.h"
#include "statmach/Statmach.h"
#include "tools/DiagramLayout.h"

namespace diagram_text {

enum TFormat { fmScxml, fmDot, fmMermaid };

// Machine's diagram in Format; Warnings gets what could not be carried
// whole (a caption's bytes that are not UTF-8). Stored, the form's read
// context, gives the event handlers' names.
std::string WriteMachine(TFormat Format, statmach::TStateMachine* Machine,
                         const platform::TStoredForm* Stored, std::vector<std::string>& Warnings);

// The state machines of a form, in the form's order.
void FindMachines(platform::TComponent* Root, std::vector<statmach::TStateMachine*>& Out);

// A refusal of SCXML being read: what, and on which line (0: none known).
struct TImportError {
    long Line;
    std::string Message;
};

// Places boxes linked as given (top-left corners from Origin); a state
// diagram's automatic layout (diagram_layout::LayeredLayout).
using TLayout = std::function<std::vector<platform::TPoint>(
    const std::vector<diagram_layout::TBox>&, const std::vector<diagram_layout::TLink>&, platform::TPoint Origin)>;

// An SCXML document as a text form (one form, one machine), or raises
// TImportError for anything that does not map to a flat diagram. States
// without our geometry are placed by Layout when the file has none at all,
// else (or without Layout) on a plain grid. Flat: compound states without
// history are flattened, a line for Notes ("LINE: what") each.
std::string ImportScxml(const std::string& Data, const TLayout& Layout = nullptr, bool Flat = false,
                        std::vector<std::string>* Notes = nullptr);

} // namespace diagram_text
