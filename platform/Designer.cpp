#include "platform/Designer.h"

#include "platform/Controls/Form.h"
#include "platform/Controls/Panel.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Reflection.h"

namespace platform {

namespace {
TRegisterComponentsProc& RegisterProc() {
    static TRegisterComponentsProc Proc;
    return Proc;
}
} // namespace

TCustomForm* GetParentForm(const TControl* Control) { return Control ? Control->TopLevelForm() : nullptr; }

void SetRegisterComponentsProc(TRegisterComponentsProc Proc) { RegisterProc() = std::move(Proc); }

void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes) {
    if (!RegisterProc())
        throw EComponentError("Cannot register components on page '" + Page +
                              "': no form designer has installed its registration handler");
    for (const TClassInfo* C : Classes) RegisterClass(*C);
    RegisterProc()(Page, Classes);
}

void RegisterStandardComponents() {
    RegisterComponents("Standard", {&TButton::StaticClass(), &TCheckBox::StaticClass(), &TPanel::StaticClass()});
}

} // namespace platform
