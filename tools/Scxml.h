#pragma once
// SCXML (W3C state charts) for a form's state machine: out with our own
// geometry in a namespace of our own (ScxmlExport.cpp), and flat SCXML back
// into a text form (ScxmlImport.cpp).

#include <functional>
#include <string>
#include <vector>

#include "platform/Stream/StoredForm.h"
#include "statmach/Statmach.h"
#include "tools/DiagramLayout.h"

namespace diagram_text {

// The W3C state-chart namespace, and ours: what a state-chart engine does not
// need but the form does (captions, bounds, connector routes, event handlers,
// the other properties of the machine and its states, the form's name and class).
inline constexpr const char* ScxmlNamespace = "http://www.w3.org/2005/07/scxml";
inline constexpr const char* OurNamespace = "urn:statmach:form:1";

struct TMachineView;

// A property of a kind that SCXML says in an attribute of ours, a word for
// each value of the property (by ordinal): a decision's default branch,
// a link's direction.
struct TWordAttribute {
    const char* Kind;
    const char* Property;
    const char* Attribute;
    std::vector<const char*> Words;
};
const std::vector<TWordAttribute>& WordAttributes();

// The attribute of ours that names the target of a reference leading in
// (a transition element's FromState).
inline constexpr const char* FromAttribute = "from";

// The machine of View as SCXML. Warnings (in View) gets what could not be
// carried whole.
std::string WriteScxml(TMachineView& View);

// A refusal of SCXML being read: what, and on which line (0: none known).
struct TImportError {
    long Line;
    std::string Message;
};

// Places boxes linked as given (top-left corners from Origin); a state
// diagram's automatic layout (diagram_layout::LayeredLayout).
using TLayout = std::function<std::vector<platform::TPoint>(
    const std::vector<diagram_layout::TBox>&, const std::vector<diagram_layout::TLink>&, platform::TPoint Origin)>;

// Past this many states a file without our geometry is not given to Layout
// (its passes grow faster than the states): it is placed in plain layers, a
// note says so.
constexpr size_t MaxLaidOutStates = 1000;

// Sub-diagrams nested deeper than this are refused: a state on each level is
// a machine of the form, and a file 10,000 levels deep is not a diagram.
constexpr size_t MaxNesting = 100;

// An SCXML document as a text form, or raises TImportError for anything that
// does not map to a diagram. The top level is one machine; each compound
// state is a sub-state (TStateSubmachine) running a machine of its own made
// of its states (named by our sm:submachine, else ID + "Machine"), its
// <final> states stop states, its done.state.ID transition the sub-state's
// DefaultTransition, a shallow <history> its History; the machines are
// written on the form level by level, the top one first. States without our
// geometry are placed by Layout when their machine has none at all, else
// (or without Layout) on a plain grid; machines without our geometry stand
// level by level in columns. Flat: compound states without history are
// flattened into the one machine instead. Notes gets a line for each thing worth saying
// ("LINE: what"). A DOCTYPE with an internal subset is refused: no entity
// is expanded and no attribute default applied. Each state is built from
// the description of its kind: the kinds are registered first
// (statmach::RegisterStatmachClasses).
std::string ImportScxml(const std::string& Data, const TLayout& Layout = nullptr, bool Flat = false,
                        std::vector<std::string>* Notes = nullptr);

} // namespace diagram_text
