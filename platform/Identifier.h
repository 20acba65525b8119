#pragma once
// The one rule for what a component, a handler or a form class may be called
// in the program a form becomes. Renaming in the designer, the diagram
// checks, the form compiler and the SCXML import all ask it, so that a name
// one of them takes none of the others refuses.
// A form file may hold names outside it: the reader takes any name of the
// identifier's shape (IsValidIdent), so that old forms still open; the checks
// tell such names and the form compiler refuses them.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <string>
#include <string_view>

namespace platform {

enum TIdentFault {
    ifNone,
    ifNotIdent,  // not a letter or underscore, then letters, digits or underscores (ASCII)
    ifKeyword,   // a C++ keyword
    ifReserved,  // two underscores anywhere, or an underscore and a capital first
};

// What is wrong with Name as a name in the program; ifNone when nothing.
TIdentFault IdentFault(std::string_view Name);
inline bool IsProgramIdent(std::string_view Name) { return IdentFault(Name) == ifNone; }
// For messages after the name: "is not a C++ identifier", "is a C++
// keyword", "is a name C++ reserves"; "" for ifNone.
const char* IdentFaultText(TIdentFault Fault);
// Whether Name is a C++ keyword (alternative tokens included).
bool IsCppKeyword(std::string_view Name);

} // namespace platform
