#pragma once
// The form compiler: from a form file, the header a program derives its form
// class from (a typed field per named component, a pure virtual member per
// handler with its event's exact signature, the registration that binds both
// by name), the form's bytes as a source to embed, and a first Unit.h/Unit.cpp.

#include <string>
#include <string_view>

namespace formc {

struct TFormOutput {
    std::string Header;          // NAME_form.h
    std::string Source;          // the form's bytes as its form resource (when asked for)
    std::string ScaffoldHeader;  // a first Unit.h
    std::string ScaffoldSource;  // a first Unit.cpp
};

// Compiles the form file Data, read from FormPath (only its file name goes
// into the output). A fault in the form raises an Exception whose message
// begins with its place ("line N: ..." or "byte offset N: ...").
TFormOutput CompileForm(std::string_view Data, const std::string& FormPath, bool WithSource);

// The header's name for a form file, the one rule the designer, the
// compiler's help and statmach_add_forms (cmake/StatmachForms.cmake)
// follow: the file's name without ".dfm" (in any case), then "_form.h";
// another extension stays, so that x.one and x.two give two headers.
// NAME.dfm gives NAME_form.h, cross.walk.dfm cross.walk_form.h, x.one x.one_form.h.
std::string HeaderName(const std::string& FormFile);

// Writes Path only when its bytes would change, so that an unchanged form
// starts no rebuild; true when it wrote.
bool WriteIfChanged(const std::string& Path, const std::string& Text);

} // namespace formc
