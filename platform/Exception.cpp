/*
 * Builds a message in one pass over the format string, taking arguments strictly in order. Any
 * mismatch between specifiers and arguments, in count or in kind, ends in EConvertError, so no
 * half-filled text is returned.
 */
#include "platform/Exception.h"

#include <cstdio>

namespace platform::detail {

namespace {
[[noreturn]] void BadFormat(std::string_view Fmt) {
    throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}
} // namespace

std::string FormatArgs(std::string_view Fmt, const std::vector<TFormatArg>& Args) {
    std::string Out;
    Out.reserve(Fmt.size() + 32);
    size_t Next = 0;
    for (size_t I = 0; I < Fmt.size(); ++I) {
        char C = Fmt[I];
        if (C != '%') {
            Out += C;
            continue;
        }
        // Steps onto the specifier; a lone % at the end of the format raises.
        if (++I >= Fmt.size()) BadFormat(Fmt);
        char Kind = Fmt[I];
        if (Kind == '%') {
            Out += '%';
            continue;
        }
        if (Next >= Args.size()) BadFormat(Fmt);
        const TFormatArg& A = Args[Next++];
        switch (Kind) {
        case 's':
            if (A.Kind != TFormatArg::akString) BadFormat(Fmt);
            Out += A.Text;
            break;
        case 'd':
        case 'x': {
            if (A.Kind != TFormatArg::akInteger) BadFormat(Fmt);
            char Buf[32];
            // Hex is upper case over all 64 bits, without prefix: 255 gives FF, -1 gives
            // FFFFFFFFFFFFFFFF.
            std::snprintf(Buf, sizeof Buf, Kind == 'd' ? "%lld" : "%llX", static_cast<long long>(A.Value));
            Out += Buf;
            break;
        }
        default:
            BadFormat(Fmt);
        }
    }
    if (Next != Args.size()) BadFormat(Fmt);
    return Out;
}

} // namespace platform::detail
