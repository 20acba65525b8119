#pragma once
// Bytes as "0A 43 6F", for comparing stream contents in tests.

#include <cstdint>
#include <string>
#include <string_view>

inline std::string Hex(std::string_view S) {
    static const char* Digits = "0123456789ABCDEF";
    std::string Out;
    for (char C : S) {
        if (!Out.empty()) Out += ' ';
        Out += Digits[static_cast<uint8_t>(C) >> 4];
        Out += Digits[static_cast<uint8_t>(C) & 15];
    }
    return Out;
}
