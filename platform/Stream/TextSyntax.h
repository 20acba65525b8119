#pragma once
// What the text form's writer and parser agree on: which tag a string gets,
// how a tag the parser would not choose is marked, and which names may stand
// without quotes.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <cctype>
#include <string>

#include "platform/Encoding.h"
#include "platform/Stream/FormData.h"

namespace platform::textform {

// The tag the text reader gives a string with these characters.
inline TValueType CanonicalStringType(const TCodePoints& S) {
    for (char32_t C : S)
        if (C > 127) return vaUTF8String;
    return S.size() <= 255 ? vaString : vaLString;
}

// A string tag that the reader would not choose by itself is marked by this
// many empty '' runs joined to the string with '+'.
inline int TagHint(TValueType T) {
    switch (T) {
    case vaString: return 1;
    case vaLString: return 2;
    case vaWString: return 3;
    case vaUTF8String: return 4;
    default: return 0;
    }
}
inline TValueType HintTag(int Hint) {
    static const TValueType Tags[] = {vaNull, vaString, vaLString, vaWString, vaUTF8String};
    return Hint >= 1 && Hint <= 4 ? Tags[Hint] : vaNull;
}

inline TCodePoints StringCodePoints(const TFormValue& V) {
    switch (V.Type) {
    case vaWString: return Utf16ToCodePoints(V.Bytes);
    case vaUTF8String: {
        TCodePoints R;
        if (DecodeUtf8(V.Bytes, R)) return R;
        return BytesAsCodePoints(V.Bytes);
    }
    default: return BytesAsCodePoints(V.Bytes);
    }
}

inline bool IsIdentChar(char C, bool First) {
    return std::isalpha(static_cast<unsigned char>(C)) || C == '_' ||
           (!First && (std::isdigit(static_cast<unsigned char>(C)) || C == '.'));
}

inline bool IsWritableIdent(const std::string& S) {
    if (S.empty() || !IsIdentChar(S[0], true)) return false;
    for (char C : S)
        if (!IsIdentChar(C, false)) return false;
    return true;
}

} // namespace platform::textform
