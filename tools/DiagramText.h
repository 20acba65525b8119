#pragma once
// A form's state diagrams as text for other tools (SCXML, Graphviz DOT,
// Mermaid), and flat SCXML back into a form.

#include <string>
#include <vector>

#include "platform/Stream/StoredForm.h"
#include "statmach/Statmach.h"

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

// An SCXML document as a text form (one form, one machine), or raises
// TImportError for anything that does not map to a flat diagram.
std::string ImportScxml(const std::string& Data);

} // namespace diagram_text
