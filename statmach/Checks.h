#pragma once
// Diagram checks: what a run of a machine will do that its author most
// likely did not mean, found from the diagram alone. Nothing here runs a
// handler or changes a component. A transition is judged by asking the two
// controls' own CheckTransition, so a refusal predicted here is the very one
// a verified run meets, with the same message.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <string>
#include <vector>

#include "platform/Forward.h"
#include "statmach/Forward.h"

namespace platform {
class TComponent;
}

namespace statmach {

enum TProblemSeverity { psError, psWarning, psNote };

// "error", "warning", "note".
const char* SeverityName(TProblemSeverity Severity);

// One problem the checks found in a diagram.
struct TProblem {
    // Error, warning or note.
    TProblemSeverity Severity = psError;
    // Short and stable, for filters, tests and builds: "missing-branch".
    std::string Code;
    // The components concerned; the first is the one the problem is told on.
    // Plain pointers: a problem is good while the form it was found on lives.
    std::vector<platform::TComponent*> Components;
    // In plain words. A predicted refusal carries the engine's own message,
    // carriage return (13) included.
    std::string Message;
    // The reference property of the first component the problem is about
    // ("TrueState" for a missing true branch); "" when it is about no one reference.
    std::string Property;
};

// Every code the checks use, with its usual severity and what it finds.
struct TProblemKind {
    // The problem's code, its usual severity, and what it finds in plain words.
    //@{
    const char* Code;
    TProblemSeverity Severity;
    const char* Finds;
    //@}
};
const std::vector<TProblemKind>& ProblemKinds();

// The problems of one machine's diagram, in the order of its controls (the
// machine's own first, but the note that it is hidden at run time last). A machine without state controls has none. The cost
// grows linearly with the number of controls.
// Stored is the read context the form was read with, if it was read as a
// designer reads it: what the file gave that the program could not take is
// found there.
std::vector<TProblem> CheckMachine(TStateMachine* Machine, const platform::TStoredForm* Stored = nullptr);

// Every machine Form owns, in component order, and for the components on no
// machine (the form itself included) what their file gave that the program
// cannot take: event names, references.
std::vector<TProblem> CheckForm(platform::TComponent* Form, const platform::TStoredForm* Stored = nullptr);

} // namespace statmach
