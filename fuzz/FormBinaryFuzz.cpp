// The binary stream reader: any input is refused with an EReadError or read;
// what was read writes back to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Stream/FormData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    try {
        std::string_view Stream = platform::StripResourceHeader(Input);
        platform::TFormObject Form = platform::ReadBinaryForm(Stream);
        if (platform::WriteBinaryForm(Form) != Stream) std::abort();
    } catch (const platform::Exception&) {
    }
    return 0;
}
