#pragma once
// Text encodings and names: UTF-8 (the encoding of the platform's strings),
// UTF-16 and single-byte text as stored in form files, and the
// case-insensitive keys by which names are found.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// Decodes one character at Pos and moves past it; a byte that starts no
// valid sequence comes out as itself (Latin-1), so no text is lost.
inline char32_t NextCodePoint(std::string_view S, size_t& Pos) {
    auto B = static_cast<uint8_t>(S[Pos]);
    int N = B < 0x80 ? 0 : (B & 0xE0) == 0xC0 ? 1 : (B & 0xF0) == 0xE0 ? 2 : (B & 0xF8) == 0xF0 ? 3 : -1;
    if (N <= 0 || Pos + static_cast<size_t>(N) >= S.size()) {
        ++Pos;
        return B;
    }
    char32_t C = N == 1 ? (B & 0x1F) : N == 2 ? (B & 0x0F) : (B & 0x07);
    for (int K = 1; K <= N; ++K) {
        auto Next = static_cast<uint8_t>(S[Pos + K]);
        if ((Next & 0xC0) != 0x80) {
            ++Pos;
            return B;
        }
        C = (C << 6) | (Next & 0x3F);
    }
    Pos += N + 1;
    return C;
}

using TCodePoints = std::u32string;

// Decodes UTF-8 strictly; false (and Out unchanged) when the bytes are not valid UTF-8.
bool DecodeUtf8(std::string_view S, TCodePoints& Out);
// Each byte as the character of that number (Latin-1).
TCodePoints BytesAsCodePoints(std::string_view S);
// Little-endian UTF-16; a surrogate without its partner stands for itself.
TCodePoints Utf16ToCodePoints(std::string_view Bytes);
std::string CodePointsToUtf16(const TCodePoints& S);
std::string CodePointsToUtf8(const TCodePoints& S);
// The same as UTF-8 in one pass, for the reader's strings.
std::string Latin1ToUtf8(std::string_view Bytes);
std::string Utf16ToUtf8(std::string_view Bytes);

// The Unicode encoding other than UTF-8 that a file's bytes are evidently in
// ("UTF-16, little-endian"), told by a byte-order mark or, without one, by
// the zero bytes that ASCII characters carry there in the first four bytes;
// nil for anything else (UTF-8 with or without its mark, binary data).
const char* WideUnicodeEncoding(std::string_view Data);

// Names compare without regard to the case of ASCII letters; other bytes
// compare as they are.
constexpr char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }
// The key of a name in a case-insensitive map.
std::string LowerKey(std::string_view Name);
inline bool SameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (A[I] != B[I] && AsciiLower(A[I]) != AsciiLower(B[I])) return false;
    return true;
}

// True when S ends with Tail, as given (case counts).
inline bool EndsWith(std::string_view S, std::string_view Tail) {
    return S.size() >= Tail.size() && S.substr(S.size() - Tail.size()) == Tail;
}

// Text for one field of a tab-separated trace line (and of a live protocol
// line): line breaks written as \r and \n, a tab as a space, any other
// control character as \xHH.
std::string TraceField(std::string_view S);

} // namespace platform
