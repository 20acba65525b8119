// Reading components from any input: refused with an exception or read, and
// nothing leaks either way.
#include <cstdint>
#include <string_view>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool Registered = (statmach::RegisterStatmachClasses(), true);
    (void)Registered;
    auto* Form = new platform::TForm(nullptr);
    try {
        platform::ReadComponentFromData(Form, std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const platform::Exception&) {
    }
    platform::TObject::Free(Form);
    platform::Application->Reset();
    return 0;
}
