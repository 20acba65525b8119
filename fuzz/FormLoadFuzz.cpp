// Reading components from any input, at run time and at design time: refused
// with an exception or read, and nothing leaks either way. Whatever was read
// is checked as statmach-check checks it (the checks raise nothing, whatever
// the diagram), and at design time written back as well (nothing in it may
// crash the writer).
#include <cstdint>
#include <string_view>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool Registered = (statmach::RegisterStatmachClasses(), true);
    (void)Registered;
    std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    auto* Form = new platform::TForm(nullptr);
    bool Read = false;
    try {
        platform::ReadComponentFromData(Form, Input);
        Read = true;
    } catch (const platform::Exception&) {
    }
    if (Read) (void)statmach::CheckForm(Form);
    platform::TObject::Free(Form);

    auto* Designed = new platform::TForm(nullptr);
    {
        platform::TFormDesigner Designer(Designed);
        Read = false;
        try {
            Designer.Open(Input);
            Read = true;
        } catch (const platform::Exception&) {
        }
        if (Read) {
            (void)statmach::CheckForm(Designed, &Designer.Stored());
            try {
                std::string Text = platform::WriteComponentToText(Designed, &Designer.Stored());
                (void)Text;
            } catch (const platform::Exception&) {
            }
        }
    }
    platform::TObject::Free(Designed);
    platform::Application->Reset();
    return 0;
}
