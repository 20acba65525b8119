#pragma once
// Pasting components into a form that may already hold their names: the
// records are renamed before anything is built, so pasting is a function of
// form data alone.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Stream/FormData.h"

namespace platform {

// The form the records go into.
struct TPasteTarget {
    // True when the form holds a component of this name (any case).
    std::function<bool(std::string_view Name)> HasComponent;
    // The form's own name: no pasted component may take it either.
    std::string FormName;
    // True when the property Property of class ClassName refers to a
    // component (it holds a name); nil asks the class registry.
    std::function<bool(std::string_view ClassName, std::string_view Property)> IsReference;
};

// Renames the records (and what they hold) whose names the form or an
// earlier record already has: StateNode1 becomes the lowest free StateNodeN,
// the digits at its end taken off first. References among the records
// follow the new names; a reference to a component neither pasted nor in
// the form is dropped. Everything else is left as it is.
void RenameForPaste(std::vector<TFormObject>& Records, const TPasteTarget& Target);

// The same on text form: the records of Text, renamed, as text form again.
std::string RenameForPaste(std::string_view Text, const TPasteTarget& Target);

} // namespace platform
