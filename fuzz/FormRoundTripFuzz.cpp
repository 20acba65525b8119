// Both ways: once a binary stream has been through the text form, further
// passes change nothing, in either form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Stream/FormData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    std::string Text1;
    try {
        Text1 = platform::BinaryFormToText(platform::StripResourceHeader(Input));
    } catch (const platform::Exception&) {
        return 0;  // refused, or holds what text cannot show (a name that is no identifier, a NaN)
    }
    std::string Binary1 = platform::TextFormToBinary(Text1);
    std::string Text2 = platform::BinaryFormToText(Binary1);
    if (Text2 != Text1) std::abort();
    if (platform::TextFormToBinary(Text2) != Binary1) std::abort();
    return 0;
}
