#include "platform/Stream/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/Exception.h"

namespace platform {

long double LoadExtended(const std::string& Bytes) {
    long double V = 0;
    static_assert(sizeof(long double) >= 10);
    unsigned char Buf[sizeof(long double)] = {};
    std::memcpy(Buf, Bytes.data(), 10);
    std::memcpy(&V, Buf, sizeof V);
    return V;
}

std::string StoreExtended(long double V) {
    unsigned char Buf[sizeof(long double)];
    std::memcpy(Buf, &V, sizeof V);
    return std::string(reinterpret_cast<char*>(Buf), 10);
}

namespace {

// Significant digits of a decimal number's mantissa, trailing zeros included.
int SignificantDigits(std::string_view Text) {
    int N = 0;
    bool Leading = true;
    for (char C : Text) {
        if (C == 'e' || C == 'E') break;
        if (!std::isdigit(static_cast<unsigned char>(C))) continue;
        if (Leading && C == '0') continue;
        Leading = false;
        ++N;
    }
    return N;
}

} // namespace

// How the reader turns decimal text into an extended: text of up to 15
// significant digits is what a double-precision writer produced (a TDateTime,
// say), so it is read as a double and widened, as the platform's own
// converter does; longer text is read at full extended precision.
long double ParseExtended(const std::string& Text) {
    if (SignificantDigits(Text) <= 15) return static_cast<long double>(std::strtod(Text.c_str(), nullptr));
    return std::strtold(Text.c_str(), nullptr);
}

namespace {

// The shortest decimal text that reads back as exactly the same number; always
// shows that it is a float (a point or an exponent).
template <class F>
std::string ShortestFloat(F V, int MaxDigits) {
    if (std::isnan(V)) throw Exception("a floating-point value that is not a number cannot be written as text");
    if (std::isinf(V)) return V < 0 ? "-1E5000" : "1E5000";
    char Buf[64];
    // Byte for byte first; a number stored in a form the processor does not
    // make itself (a pseudo-denormal extended) can only be matched by value;
    // one that is no valid number at all (an unnormal) is written as the
    // number printing gives for it, in the shortest form of that.
    for (int Pass = 0; Pass < 3; ++Pass) {
        if (Pass == 2) {
            if constexpr (std::is_same_v<F, long double>) V = ParseExtended(Buf);
        }
        for (int Digits = 1; Digits <= MaxDigits; ++Digits) {
            bool Long = std::is_same_v<F, long double> && Digits > 15;
            // Past 15 digits trailing zeros stay, so the reader counts them too.
            std::snprintf(Buf, sizeof Buf, Long ? "%#.*Lg" : "%.*Lg", Digits, static_cast<long double>(V));
            F Back;
            if constexpr (std::is_same_v<F, float>)
                Back = std::strtof(Buf, nullptr);
            else if constexpr (std::is_same_v<F, double>)
                Back = std::strtod(Buf, nullptr);
            else
                Back = ParseExtended(Buf);
            bool Same = Pass != 1 ? std::memcmp(&Back, &V, std::is_same_v<F, long double> ? 10 : sizeof(F)) == 0
                                  : Back == V;
            if (Same) {
                Pass = 3;
                break;
            }
        }
    }
    std::string S = Buf;
    for (char& C : S)
        if (C == 'e') C = 'E';
    if (S.find_first_of(".E") == std::string::npos) S += ".0";
    return S;
}

} // namespace

// A currency written as plain decimals ("-12.5", at most four places, as the
// writer writes it) read without a detour through floating point, so every
// value comes back exactly. False for anything else (an exponent, more places).
bool ExactCurrency(const std::string& Text, int64_t& Scaled) {
    size_t I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) Negative = Text[I++] == '-';
    unsigned __int128 Whole = 0;
    size_t Digits = 0;
    for (; I < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I])); ++I, ++Digits) {
        Whole = Whole * 10 + static_cast<unsigned>(Text[I] - '0');
        if (Whole > (unsigned __int128)1 << 70) return false;
    }
    int64_t Fraction = 0;
    int Places = 0;
    if (I < Text.size() && Text[I] == '.') {
        for (++I; I < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I])); ++I) {
            if (++Places > 4) return false;
            Fraction = Fraction * 10 + (Text[I] - '0');
        }
    }
    if (I != Text.size() || (Digits == 0 && Places == 0)) return false;
    for (int P = Places; P < 4; ++P) Fraction *= 10;
    unsigned __int128 Magnitude = Whole * 10000 + static_cast<unsigned>(Fraction);
    if (Magnitude > (unsigned __int128)INT64_MAX + (Negative ? 1 : 0)) return false;
    Scaled = Negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(Magnitude)) : static_cast<int64_t>(Magnitude);
    return true;
}

std::string CurrencyText(int64_t Scaled) {
    bool Negative = Scaled < 0;
    uint64_t Abs = Negative ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
    std::string S = std::to_string(Abs / 10000);
    uint64_t Frac = Abs % 10000;
    if (Frac) {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, "%04llu", static_cast<unsigned long long>(Frac));
        std::string F = Buf;
        while (F.back() == '0') F.pop_back();
        S += "." + F;
    }
    return (Negative ? "-" : "") + S;
}

std::string FloatText(float V) { return ShortestFloat(V, 9); }
std::string FloatText(double V) { return ShortestFloat(V, 17); }
std::string FloatText(long double V) { return ShortestFloat(V, 21); }

} // namespace platform
