#include "platform/Register.h"

#include "platform/Controls/Form.h"
#include "platform/Controls/Panel.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Reflection.h"

namespace platform {

void RegisterPlatformClasses() {
    for (const TClassInfo* C : {&TForm::StaticClass(), &TPanel::StaticClass(), &TButton::StaticClass(),
                                &TCheckBox::StaticClass(), &TFont::StaticClass()})
        RegisterClass(*C);
}

} // namespace platform
