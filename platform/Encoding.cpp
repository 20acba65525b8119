/*
 * Converts between UTF-8, UTF-16 bytes, single-byte text and code points, and prepares text for
 * lookups and trace lines. Both UTF-16 readers run through ForEachUtf16, so they pair surrogates
 * alike and differ only in what they append. DecodeUtf8 is the one conversion that can refuse its
 * input; the others turn whatever they get into some output.
 */
#include "platform/Encoding.h"

#include <cctype>

namespace platform {

// Decodes UTF-8; false (and Out unchanged) when the bytes are not valid UTF-8.
bool DecodeUtf8(std::string_view S, TCodePoints& Out) {
    // Characters gather here and reach Out only after the last byte has passed.
    TCodePoints R;
    for (size_t I = 0; I < S.size();) {
        auto B = static_cast<uint8_t>(S[I]);
        // N is the number of bytes that must follow the lead byte; -1 marks a byte that can't
        // begin a character.
        int N = B < 0x80 ? 0 : (B & 0xE0) == 0xC0 ? 1 : (B & 0xF0) == 0xE0 ? 2 : (B & 0xF8) == 0xF0 ? 3 : -1;
        if (N < 0 || I + N >= S.size()) return false;
        char32_t C = N == 0 ? B : N == 1 ? (B & 0x1F) : N == 2 ? (B & 0x0F) : (B & 0x07);
        for (int K = 1; K <= N; ++K) {
            auto Next = static_cast<uint8_t>(S[I + K]);
            if ((Next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: C3 A9 gives 3 << 6 | 29 hex = E9.
            C = (C << 6) | (Next & 0x3F);
        }
        static const char32_t Least[] = {0, 0x80, 0x800, 0x10000};
        // Refuses characters written longer than necessary, such as C0 80 for zero, as well as
        // surrogates and values past Unicode's end.
        if (C < Least[N] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return false;
        R += C;
        I += N + 1;
    }
    Out = std::move(R);
    return true;
}

TCodePoints BytesAsCodePoints(std::string_view S) {
    TCodePoints R;
    // The step through uint8_t stops a signed char from extending its sign: byte E9 must become
    // E9, not FFFFFFE9.
    for (char C : S) R += static_cast<char32_t>(static_cast<uint8_t>(C));
    return R;
}

namespace {

// Calls Put with each character of little-endian UTF-16; a surrogate without
// its partner stands for itself, an odd last byte is dropped.
template <class F>
void ForEachUtf16(std::string_view Bytes, F&& Put) {
    auto Unit = [&](size_t I) {
        return static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | (static_cast<uint8_t>(Bytes[2 * I + 1]) << 8));
    };
    size_t N = Bytes.size() / 2;
    for (size_t I = 0; I < N; ++I) {
        char16_t U = Unit(I);
        if (U >= 0xD800 && U <= 0xDBFF && I + 1 < N && Unit(I + 1) >= 0xDC00 && Unit(I + 1) <= 0xDFFF) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
            Put(0x10000 + ((static_cast<char32_t>(U) - 0xD800) << 10) + (Unit(I + 1) - 0xDC00));
            ++I;
        } else {
            Put(static_cast<char32_t>(U));
        }
    }
}

} // namespace

TCodePoints Utf16ToCodePoints(std::string_view Bytes) {
    TCodePoints R;
    ForEachUtf16(Bytes, [&](char32_t C) { R += C; });
    return R;
}

// Writes low bytes first and splits characters from 10000 hex up into a pair, 1F600 becoming D83D
// DE00. A lone surrogate goes out as one unit, just as Utf16ToCodePoints reads it.
std::string CodePointsToUtf16(const TCodePoints& S) {
    std::string Out;
    auto Put = [&](char32_t U) {
        Out += static_cast<char>(U & 0xFF);
        Out += static_cast<char>((U >> 8) & 0xFF);
    };
    for (char32_t C : S) {
        if (C >= 0x10000) {
            Put(0xD800 + ((C - 0x10000) >> 10));
            Put(0xDC00 + ((C - 0x10000) & 0x3FF));
        } else {
            Put(C);
        }
    }
    return Out;
}

std::string CodePointsToUtf8(const TCodePoints& S) {
    std::string Out;
    for (char32_t C : S) AppendUtf8(Out, C);
    return Out;
}

std::string Latin1ToUtf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size());
    for (char C : Bytes) AppendUtf8(Out, static_cast<uint8_t>(C));
    return Out;
}

// A lone surrogate comes out as three bytes that DecodeUtf8 would refuse.
std::string Utf16ToUtf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() / 2);
    ForEachUtf16(Bytes, [&](char32_t C) { AppendUtf8(Out, C); });
    return Out;
}

std::string LowerKey(std::string_view Name) {
    std::string K(Name);
    // Bytes outside A to Z stay as they are, so UTF-8 sequences remain whole but accented letters
    // keep their case.
    for (char& C : K) C = AsciiLower(C);
    return K;
}

std::string TraceField(std::string_view S) {
    std::string Out;
    Out.reserve(S.size());
    for (char C : S) {
        if (C == '\r')
            Out += "\\r";
        else if (C == '\n')
            Out += "\\n";
        else if (C == '\t')
            Out += ' ';
        else if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) {
            // Other control characters (ESC, BEL, NUL) would end a line
            // reader's trust in the line, or a terminal's in its screen.
            static const char Hex[] = "0123456789ABCDEF";
            Out += "\\x";
            // High digit first: ESC, 1B hex, is written as \x1B.
            Out += Hex[(static_cast<unsigned char>(C) >> 4) & 15];
            Out += Hex[static_cast<unsigned char>(C) & 15];
        } else
            Out += C;
    }
    return Out;
}

const char* WideUnicodeEncoding(std::string_view Data) {
    auto Starts = [&](std::string_view Mark) { return Data.substr(0, Mark.size()) == Mark; };
    using namespace std::string_view_literals;
    // UTF-32's marks first: the little-endian one begins as UTF-16's does.
    if (Starts("\xFF\xFE\0\0"sv)) return "UTF-32, little-endian";
    if (Starts("\0\0\xFE\xFF"sv)) return "UTF-32, big-endian";
    if (Starts("\xFF\xFE"sv)) return "UTF-16, little-endian";
    if (Starts("\xFE\xFF"sv)) return "UTF-16, big-endian";
    // Without a mark, four bytes are needed to tell the widths apart.
    if (Data.size() < 4) return nullptr;
    const bool Zero[4] = {Data[0] == 0, Data[1] == 0, Data[2] == 0, Data[3] == 0};
    // An ASCII letter shows its width by its zeros: 41 00 00 00 is UTF-32, 41 00 42 00 is UTF-16,
    // both little-endian.
    if (!Zero[0] && Zero[1] && Zero[2] && Zero[3]) return "UTF-32, little-endian";
    if (Zero[0] && Zero[1] && Zero[2] && !Zero[3]) return "UTF-32, big-endian";
    if (!Zero[0] && Zero[1] && !Zero[2] && Zero[3]) return "UTF-16, little-endian";
    if (Zero[0] && !Zero[1] && Zero[2] && !Zero[3]) return "UTF-16, big-endian";
    return nullptr;
}

} // namespace platform
