/*
 * Lists the platform's form, panel, button, check box and font classes once, and enters each of
 * them in the class registry, so that FindClass can look them up by name.
 */
#include "platform/Register.h"

#include "platform/Controls/Form.h"
#include "platform/Controls/Panel.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Reflection.h"

namespace platform {

const std::vector<const TClassInfo*>& PlatformClasses() {
    static const std::vector<const TClassInfo*> Classes = {&TForm::StaticClass(), &TPanel::StaticClass(),
                                                           &TButton::StaticClass(), &TCheckBox::StaticClass(),
                                                           &TFont::StaticClass()};
    return Classes;
}

void RegisterPlatformClasses() {
    for (const TClassInfo* C : PlatformClasses())
        RegisterClass(*C);
}

} // namespace platform
