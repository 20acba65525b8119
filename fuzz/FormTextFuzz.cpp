// The text reader: any input is refused with an EReadError or read; what was
// read is written as text that reads back to the same stream.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Stream/FormData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    std::string Binary;
    try {
        Binary = platform::TextFormToBinary(Input);
    } catch (const platform::Exception&) {
        return 0;
    }
    std::string Text = platform::BinaryFormToText(Binary);
    if (platform::TextFormToBinary(Text) != Binary) std::abort();
    return 0;
}
