/*
 * Converts a tree of form objects to indented text and back. TTextWriter walks the tree
 * recursively and appends to one string, while TTextParser is a recursive-descent reader that
 * moves a position and a line counter over the text. Both rely on the same helpers for strings,
 * numbers and identifiers, and the two sides have to agree: the writer picks digits by reading
 * them back the way the parser would, and marks string types by a count the parser recognises.
 * Input that cannot be represented or parsed raises an exception instead of giving a partial
 * result.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/Stream/FormData.h"
#include "platform/Encoding.h"

namespace platform {

namespace {

using TCodePoints = std::u32string;

// ---------------------------------------------------------------- strings

// Decodes UTF-8; false (and Out unchanged) when the bytes are not valid UTF-8.
bool DecodeUtf8(std::string_view S, TCodePoints& Out) {
    TCodePoints R;
    for (size_t I = 0; I < S.size();) {
        auto B = static_cast<uint8_t>(S[I]);
        // N is the number of continuation bytes the lead byte asks for, or -1 when it cannot start
        // a character. For E2 82 AC, N is 2 and C goes from 0x2 to 0x82 to 0x20AC.
        int N = B < 0x80 ? 0 : (B & 0xE0) == 0xC0 ? 1 : (B & 0xF0) == 0xE0 ? 2 : (B & 0xF8) == 0xF0 ? 3 : -1;
        if (N < 0 || I + N >= S.size()) return false;
        char32_t C = N == 0 ? B : N == 1 ? (B & 0x1F) : N == 2 ? (B & 0x0F) : (B & 0x07);
        for (int K = 1; K <= N; ++K) {
            auto Next = static_cast<uint8_t>(S[I + K]);
            if ((Next & 0xC0) != 0x80) return false;
            C = (C << 6) | (Next & 0x3F);
        }
        // The smallest code point that needs each length. A longer encoding than necessary is
        // refused: C0 80 decodes to 0, which is below 0x80. Surrogates and values past 0x10FFFF
        // are refused too.
        static const char32_t Least[] = {0, 0x80, 0x800, 0x10000};
        if (C < Least[N] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return false;
        R += C;
        I += N + 1;
    }
    Out = std::move(R);
    return true;
}

TCodePoints BytesAsCodePoints(std::string_view S) {
    TCodePoints R;
    // The step through uint8_t keeps bytes above 127 from being sign-extended into huge code
    // points.
    for (char C : S) R += static_cast<char32_t>(static_cast<uint8_t>(C));
    return R;
}

TCodePoints Utf16ToCodePoints(std::string_view Bytes) {
    TCodePoints R;
    auto Unit = [&](size_t I) {
        return static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | (static_cast<uint8_t>(Bytes[2 * I + 1]) << 8));
    };
    size_t N = Bytes.size() / 2;
    for (size_t I = 0; I < N; ++I) {
        char16_t U = Unit(I);
        // A high unit followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. A surrogate without its partner is kept as it is, so that
        // CodePointsToUtf16 can give the same unit back.
        if (U >= 0xD800 && U <= 0xDBFF && I + 1 < N && Unit(I + 1) >= 0xDC00 && Unit(I + 1) <= 0xDFFF) {
            R += 0x10000 + ((static_cast<char32_t>(U) - 0xD800) << 10) + (Unit(I + 1) - 0xDC00);
            ++I;
        } else {
            R += U;
        }
    }
    return R;
}

std::string CodePointsToUtf16(const TCodePoints& S) {
    std::string Out;
    auto Put = [&](char32_t U) {
        // The low byte goes first, matching the order in which Utf16ToCodePoints reads a unit.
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

// The tag the text reader gives a string with these characters.
TValueType CanonicalStringType(const TCodePoints& S) {
    for (char32_t C : S)
        if (C > 127) return vaUTF8String;
    // All characters are ASCII at this point, so the number of characters is also the number of
    // bytes.
    return S.size() <= 255 ? vaString : vaLString;
}

// A string tag that the reader would not choose by itself is marked by this
// many empty '' runs joined to the string with '+'.
int TagHint(TValueType T) {
    switch (T) {
    case vaString: return 1;
    case vaLString: return 2;
    case vaWString: return 3;
    case vaUTF8String: return 4;
    default: return 0;
    }
}
TValueType HintTag(int Hint) {
    // The index is the count that TagHint gives for the type, so the two must be changed together.
    // Zero runs, or more than four, yield vaNull, which StringValue takes as no hint.
    static const TValueType Tags[] = {vaNull, vaString, vaLString, vaWString, vaUTF8String};
    return Hint >= 1 && Hint <= 4 ? Tags[Hint] : vaNull;
}

TCodePoints StringCodePoints(const TFormValue& V) {
    switch (V.Type) {
    case vaWString: return Utf16ToCodePoints(V.Bytes);
    case vaUTF8String: {
        TCodePoints R;
        if (DecodeUtf8(V.Bytes, R)) return R;
        // Bytes that are tagged as UTF-8 but do not decode are taken one character per byte, so
        // writing can go on.
        return BytesAsCodePoints(V.Bytes);
    }
    default: return BytesAsCodePoints(V.Bytes);
    }
}

// ---------------------------------------------------------------- numbers

long double LoadExtended(const std::string& Bytes) {
    long double V = 0;
    static_assert(sizeof(long double) >= 10);
    // The value occupies ten bytes and the rest of a long double is padding, which is zeroed here.
    // Bytes must hold at least ten bytes, as the copy does not check its length.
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

// Significant digits of a decimal number's mantissa, trailing zeros included.
int SignificantDigits(std::string_view Text) {
    int N = 0;
    bool Leading = true;
    for (char C : Text) {
        if (C == 'e' || C == 'E') break;
        if (!std::isdigit(static_cast<unsigned char>(C))) continue;
        // Zeros before the first other digit do not count, on either side of the point: 0.00120
        // has three significant digits, 1, 2 and 0. Exponent digits are left out by the break
        // above.
        if (Leading && C == '0') continue;
        Leading = false;
        ++N;
    }
    return N;
}

// How the reader turns decimal text into an extended: text of up to 15
// significant digits is what a double-precision writer produced (a TDateTime,
// say), so it is read as a double and widened, as the platform's own
// converter does; longer text is read at full extended precision.
long double ParseExtended(const std::string& Text) {
    if (SignificantDigits(Text) <= 15) return static_cast<long double>(std::strtod(Text.c_str(), nullptr));
    return std::strtold(Text.c_str(), nullptr);
}

// The shortest decimal text that reads back as exactly the same number; always
// shows that it is a float (a point or an exponent).
template <class F>
std::string ShortestFloat(F V, int MaxDigits) {
    if (std::isnan(V)) throw Exception("a floating-point value that is not a number cannot be written as text");
    // 1E5000 is beyond the range of every type handled here, so reading it back overflows to
    // infinity again.
    if (std::isinf(V)) return V < 0 ? "-1E5000" : "1E5000";
    char Buf[64];
    // Byte for byte first; a number stored in a form the processor does not
    // make itself (a pseudo-denormal extended) can only be matched by value;
    // one that is no valid number at all (an unnormal) is written as the
    // number printing gives for it, in the shortest form of that.
    for (int Pass = 0; Pass < 3; ++Pass) {
        if (Pass == 2) {
            // Buf still holds the longest text of the previous pass. Taking V from it gives a
            // value that the reader can produce, so the byte comparison can now succeed.
            if constexpr (std::is_same_v<F, long double>) V = ParseExtended(Buf);
        }
        for (int Digits = 1; Digits <= MaxDigits; ++Digits) {
            // ParseExtended chooses its precision by counting digits. If 1.5 at 17 digits were
            // shortened to "1.5", it would be read as a double instead of at full precision.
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
            // Only ten bytes of an extended are compared, since its padding is arbitrary.
            // Comparing bytes also tells -0 from 0, which comparing values would not.
            bool Same = Pass != 1 ? std::memcmp(&Back, &V, std::is_same_v<F, long double> ? 10 : sizeof(F)) == 0
                                  : Back == V;
            if (Same) {
                // Ends the outer loop as well, leaving the matching text in Buf.
                Pass = 3;
                break;
            }
        }
    }
    std::string S = Buf;
    for (char& C : S)
        if (C == 'e') C = 'E';
    // A whole number such as "5" becomes "5.0", because the reader would otherwise take it for an
    // integer.
    if (S.find_first_of(".E") == std::string::npos) S += ".0";
    return S;
}

// A currency written as plain decimals ("-12.5", at most four places, as the
// writer writes it) read without a detour through floating point, so every
// value comes back exactly. False for anything else (an exponent, more places).
bool ExactCurrency(const std::string& Text, int64_t& Scaled) {
    size_t I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) Negative = Text[I++] == '-';
    // The 128-bit type leaves room for the multiplication by 10,000 below. Stopping at 2^70 keeps
    // a long run of digits from wrapping around before the final range check.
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
    // Fills the fraction up to four places. For "-12.5" Fraction goes from 5 to 5000, Magnitude is
    // 125000 and Scaled becomes -125000.
    for (int P = Places; P < 4; ++P) Fraction *= 10;
    unsigned __int128 Magnitude = Whole * 10000 + static_cast<unsigned>(Fraction);
    // The negative range reaches one further than the positive one. The negation below is done
    // unsigned so that the lowest int64_t does not overflow.
    if (Magnitude > (unsigned __int128)INT64_MAX + (Negative ? 1 : 0)) return false;
    Scaled = Negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(Magnitude)) : static_cast<int64_t>(Magnitude);
    return true;
}

std::string CurrencyText(int64_t Scaled) {
    bool Negative = Scaled < 0;
    // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit the
    // signed type.
    uint64_t Abs = Negative ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
    std::string S = std::to_string(Abs / 10000);
    uint64_t Frac = Abs % 10000;
    if (Frac) {
        char Buf[8];
        // The leading zeros carry the place value: 10005 splits into 1 and 5, and "0005" gives
        // 1.0005, not 1.5. Frac is not zero here, so stripping trailing zeros always leaves a
        // digit.
        std::snprintf(Buf, sizeof Buf, "%04llu", static_cast<unsigned long long>(Frac));
        std::string F = Buf;
        while (F.back() == '0') F.pop_back();
        S += "." + F;
    }
    return (Negative ? "-" : "") + S;
}

bool IsIdentChar(char C, bool First) {
    // A point is allowed after the first character, so a dotted name is read and written as a
    // single word.
    return std::isalpha(static_cast<unsigned char>(C)) || C == '_' ||
           (!First && (std::isdigit(static_cast<unsigned char>(C)) || C == '.'));
}

bool IsWritableIdent(const std::string& S) {
    // This is the same character test that the parser's Word uses, so a name that passes is read
    // back as one whole word.
    if (S.empty() || !IsIdentChar(S[0], true)) return false;
    for (char C : S)
        if (!IsIdentChar(C, false)) return false;
    return true;
}

// ---------------------------------------------------------------- the writer

class TTextWriter {
public:
    std::string Out;

    void Object(const TFormObject& O, int Indent) {
        Pad(Indent);
        // When both flags are set, inline wins and the inherited flag is not shown in the text.
        Out += (O.Flags & ffInline) ? "inline " : (O.Flags & ffInherited) ? "inherited " : "object ";
        if (!O.Name.empty()) {
            Ident(O.Name, "component name");
            Out += ": ";
        }
        Ident(O.ClassName, "class name");
        if (O.Flags & ffChildPos) Out += " [" + std::to_string(O.Position) + "]";
        Out += '\n';
        Properties(O.Properties, Indent + 2);
        for (const TFormObject& C : O.Children) Object(C, Indent + 2);
        Pad(Indent);
        Out += "end\n";
    }

private:
    void Pad(int N) { Out.append(static_cast<size_t>(N), ' '); }

    void Ident(const std::string& S, const char* What) {
        // Raising here keeps a name with a space or other odd character from producing text that
        // parses as something else.
        if (!IsWritableIdent(S)) throw Exception(std::string("a ") + What + " that is not an identifier cannot be written as text");
        Out += S;
    }

    void Properties(const std::vector<TFormProperty>& Props, int Indent) {
        for (const TFormProperty& P : Props) {
            Pad(Indent);
            Ident(P.Name, "property name");
            Out += " = ";
            Value(P.Value, Indent);
            Out += '\n';
        }
    }

    void Value(const TFormValue& V, int Indent) {
        switch (V.Type) {
        case vaInt8:
        case vaInt16:
        case vaInt32:
        // The integer's width is not written. The reader derives the type again from the value.
        case vaInt64: Out += std::to_string(V.Int); break;
        case vaExtended: Out += ShortestFloat(LoadExtended(V.Bytes), 21); break;
        case vaDouble: {
            double D;
            std::memcpy(&D, V.Bytes.data(), 8);
            // A number without a suffix is read as an extended, so the double is widened and
            // matched as one. The value survives, but its type comes back as vaExtended. A double
            // 0.1 still gives "0.1", because the reader takes short text as a double.
            Out += ShortestFloat(static_cast<long double>(D), 21);
            break;
        }
        case vaSingle: {
            float F;
            std::memcpy(&F, V.Bytes.data(), 4);
            // Nine significant digits are enough to tell any two singles apart, as 17 are for the
            // doubles below. The suffix tells the reader which type to store.
            Out += ShortestFloat(F, 9) + "s";
            break;
        }
        case vaDate: {
            double D;
            std::memcpy(&D, V.Bytes.data(), 8);
            Out += ShortestFloat(D, 17) + "d";
            break;
        }
        case vaCurrency: Out += CurrencyText(V.Int) + "c"; break;
        case vaIdent: Ident(V.Bytes, "identifier"); break;
        case vaFalse: Out += "False"; break;
        case vaTrue: Out += "True"; break;
        case vaNil: Out += "nil"; break;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String: String(V, Indent); break;
        case vaBinary: Binary(V.Bytes, Indent); break;
        case vaSet: {
            Out += '[';
            for (size_t I = 0; I < V.Items.size(); ++I) {
                if (I) Out += ", ";
                Ident(V.Items[I].Bytes, "set element");
            }
            Out += ']';
            break;
        }
        case vaList: {
            Out += '(';
            for (const TFormValue& Item : V.Items) {
                Out += '\n';
                Pad(Indent + 2);
                Value(Item, Indent + 2);
            }
            Out += ')';
            break;
        }
        case vaCollection: {
            Out += '<';
            for (const auto& Item : V.Collection) {
                Out += '\n';
                Pad(Indent + 2);
                Out += "item";
                if (Item.HasOrder) Out += " [" + std::to_string(Item.Order) + "]";
                Out += '\n';
                // An item's properties sit two columns deeper than its item and end lines, and are
                // written by the same method as an object's.
                Properties(Item.Properties, Indent + 4);
                Pad(Indent + 2);
                Out += "end";
            }
            Out += '>';
            break;
        }
        default: throw Exception("a value of kind " + std::to_string(V.Type) + " cannot be written as text");
        }
    }

    // Quoted runs of printable characters and #nnn codes for the rest; a line
    // holds about 64 characters, longer strings continue with '+'.
    void String(const TFormValue& V, int Indent) {
        TCodePoints S = StringCodePoints(V);
        std::vector<std::string> Lines(1);
        size_t Width = 0;
        bool InQuote = false;
        for (char32_t C : S) {
            // The limit is tested before a character is added, so a string of exactly 64
            // characters does not leave an empty second line. Width counts characters, not
            // columns: a #nnn code counts as one.
            if (Width >= 64) {
                // The quote is closed before the line ends, because the reader refuses a string
                // that runs past its line.
                if (InQuote) Lines.back() += '\'';
                InQuote = false;
                Lines.emplace_back();
                Width = 0;
            }
            std::string& L = Lines.back();
            if (C >= 32 && C < 127) {
                if (!InQuote) L += '\'';
                InQuote = true;
                L += static_cast<char>(C);
                // A quote inside a quoted run is doubled, and the parser turns the pair back into
                // one.
                if (C == '\'') L += '\'';
            } else {
                if (InQuote) L += '\'';
                InQuote = false;
                L += '#' + std::to_string(static_cast<uint32_t>(C));
            }
            ++Width;
        }
        if (InQuote) Lines.back() += '\'';
        // This happens for the empty string alone, as a further line is started only when a
        // character follows to fill it.
        if (Lines.back().empty()) Lines.back() = "''";
        for (size_t I = 0; I < Lines.size(); ++I) {
            if (I) {
                Out += " +\n";
                Pad(Indent + 2);
            }
            Out += Lines[I];
        }
        // The hint is written only where the reader would guess differently. A vaWString holding
        // abc would be read as vaString, so three empty runs follow it: 'abc' + '' + '' + ''.
        if (CanonicalStringType(S) != V.Type)
            for (int I = 0; I < TagHint(V.Type); ++I) Out += " + ''";
    }

    void Binary(const std::string& Data, int Indent) {
        static const char* Hex = "0123456789ABCDEF";
        Out += '{';
        for (size_t I = 0; I < Data.size(); ++I) {
            // Each line holds 32 bytes, that is 64 digits. Empty data is written as {} with no
            // line break.
            if (I % 32 == 0) {
                Out += '\n';
                Pad(Indent + 2);
            }
            auto B = static_cast<uint8_t>(Data[I]);
            Out += Hex[B >> 4];
            Out += Hex[B & 15];
        }
        Out += '}';
    }
};

// ---------------------------------------------------------------- the reader

class TTextParser {
public:
    explicit TTextParser(std::string_view Text) : FText(Text) {
        // A byte-order mark in front of UTF-8 text is not part of the form.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    }

    TFormObject ReadRoot() {
        SkipSpace();
        TFormObject Root = Object(0);
        SkipSpace();
        // White space may follow the root's end, but a second object or any other text is an
        // error.
        if (FPos != FText.size()) Fail("text after the end of the root object");
        return Root;
    }

private:
    [[noreturn]] void Fail(const std::string& What) const { throw EReadError(What, FLine, true); }

    bool AtEnd() const { return FPos >= FText.size(); }
    // At the end this gives a zero character, which matches none of the expected ones. Loops that
    // could otherwise run on must ask AtEnd as well.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }

    void SkipSpace() {
        while (!AtEnd()) {
            char C = FText[FPos];
            if (C == '\n') {
                // Lines are counted here and nowhere else. Code that moves FPos back over white
                // space must therefore restore FLine too, or later errors and positions name the
                // wrong line.
                ++FLine;
            } else if (C != ' ' && C != '\t' && C != '\r' && C != '\f') {
                break;
            }
            ++FPos;
        }
    }

    void Expect(char C, const std::string& What) {
        SkipSpace();
        if (Peek() != C) Fail(std::string("'") + C + "' expected " + What);
        ++FPos;
    }

    std::string Word() {
        SkipSpace();
        size_t Start = FPos;
        if (AtEnd() || !IsIdentChar(FText[FPos], true)) Fail("an identifier was expected");
        while (!AtEnd() && IsIdentChar(FText[FPos], false)) ++FPos;
        return std::string(FText.substr(Start, FPos - Start));
    }

    static bool Same(const std::string& A, const char* B) { return strcasecmp(A.c_str(), B) == 0; }

    void Deeper(int32_t Depth) const {
        // Objects and values share one depth count, which bounds the recursion and so the stack
        // that deeply nested text can use.
        if (Depth > MaxFormNesting) Fail("objects or values nested too deeply");
    }

    TFormObject Object(int32_t Depth) {
        Deeper(Depth);
        TFormObject O;
        O.Where = FLine;
        std::string Kind = Word();
        if (Same(Kind, "inherited"))
            O.Flags |= ffInherited;
        else if (Same(Kind, "inline"))
            O.Flags |= ffInline;
        else if (!Same(Kind, "object"))
            Fail("'object', 'inherited' or 'inline' expected, found '" + Kind + "'");
        // Whether this word is the name or the class is known only after looking for the colon: an
        // unnamed object has just its class here.
        std::string First = Word();
        SkipSpace();
        if (Peek() == ':') {
            ++FPos;
            O.Name = First;
            O.ClassName = Word();
        } else {
            O.ClassName = First;
        }
        SkipSpace();
        if (Peek() == '[') {
            ++FPos;
            O.Flags |= ffChildPos;
            O.Position = IntegerToken();
            Expect(']', "after the child position");
        }
        for (;;) {
            SkipSpace();
            if (AtEnd()) Fail("'end' expected before the end of the text");
            // The start of the word is kept because a nested object reads its own keyword: on
            // object, inherited or inline the parser steps back and lets Object begin there.
            size_t Mark = FPos;
            uint32_t MarkLine = FLine;
            std::string W = Word();
            SkipSpace();
            // A keyword followed by '=' is a property that happens to have that name.
            bool IsProperty = Peek() == '=';
            if (!IsProperty && Same(W, "end")) break;
            if (!IsProperty && (Same(W, "object") || Same(W, "inherited") || Same(W, "inline"))) {
                FPos = Mark;
                FLine = MarkLine;
                O.Children.push_back(Object(Depth + 1));
                continue;
            }
            // The name has already been consumed, so it is passed along with the line it started
            // on. FLine may have moved on while looking for the '='.
            O.Properties.push_back(Property(W, MarkLine, Depth));
        }
        return O;
    }

    TFormProperty Property(std::string Name, uint32_t Line, int32_t Depth) {
        TFormProperty P;
        P.Name = std::move(Name);
        P.Where = Line;
        Expect('=', "after the property name '" + P.Name + "'");
        P.Value = Value(Depth + 1);
        return P;
    }

    int64_t IntegerToken() {
        SkipSpace();
        TFormValue V = Number();
        // Number decides the type, so a hexadecimal position is accepted, while 2.0 or a number
        // with a suffix is refused.
        if (V.Type != vaInt8 && V.Type != vaInt16 && V.Type != vaInt32 && V.Type != vaInt64)
            Fail("an integer was expected");
        return V.Int;
    }

    TFormValue Value(int32_t Depth) {
        Deeper(Depth);
        SkipSpace();
        // The first character decides the kind of value, so no branch below ever has to step back.
        char C = Peek();
        TFormValue V;
        if (C == '\'' || C == '#') return StringValue();
        if (C == '-' || C == '+' || C == '$' || std::isdigit(static_cast<unsigned char>(C))) return Number();
        if (C == '[') {
            ++FPos;
            V.Type = vaSet;
            SkipSpace();
            if (Peek() != ']') {
                for (;;) {
                    TFormValue E;
                    E.Type = vaIdent;
                    E.Bytes = Word();
                    if (E.Bytes.size() > 255) Fail("a set element longer than 255 characters");
                    V.Items.push_back(std::move(E));
                    SkipSpace();
                    if (Peek() == ',') {
                        ++FPos;
                        // After a comma the loop reads another word, so a trailing comma before
                        // the closing bracket is an error.
                        continue;
                    }
                    break;
                }
            }
            Expect(']', "to end the set");
            return V;
        }
        if (C == '(') {
            ++FPos;
            V.Type = vaList;
            for (;;) {
                SkipSpace();
                if (Peek() == ')') break;
                if (AtEnd()) Fail("')' expected before the end of the text");
                // Items are separated by white space alone, and each may itself be a list, a set
                // or a collection.
                V.Items.push_back(Value(Depth + 1));
            }
            ++FPos;
            return V;
        }
        if (C == '{') {
            ++FPos;
            V.Type = vaBinary;
            int Nibbles = 0;
            unsigned Acc = 0;
            for (;;) {
                // White space is skipped before every digit, so data may be broken across lines
                // anywhere, even between the two digits of a byte.
                SkipSpace();
                if (AtEnd()) Fail("'}' expected before the end of the text");
                char H = FText[FPos++];
                if (H == '}') break;
                int D = std::isdigit(static_cast<unsigned char>(H))       ? H - '0'
                        : (H >= 'A' && H <= 'F')                          ? H - 'A' + 10
                        : (H >= 'a' && H <= 'f')                          ? H - 'a' + 10
                                                                          : -1;
                if (D < 0) Fail("a hexadecimal digit was expected in binary data");
                // The first digit becomes the high half: for 4F, Acc is 4 and then 0x4F, which is
                // stored as one byte.
                Acc = (Acc << 4) | static_cast<unsigned>(D);
                if (++Nibbles == 2) {
                    V.Bytes += static_cast<char>(Acc);
                    Nibbles = 0;
                    Acc = 0;
                }
            }
            if (Nibbles) Fail("binary data with an odd number of hexadecimal digits");
            return V;
        }
        if (C == '<') {
            ++FPos;
            V.Type = vaCollection;
            for (;;) {
                SkipSpace();
                if (Peek() == '>') break;
                std::string W = Word();
                if (!Same(W, "item")) Fail("'item' expected in a collection, found '" + W + "'");
                TFormValue::TItem Item;
                SkipSpace();
                if (Peek() == '[') {
                    ++FPos;
                    Item.HasOrder = true;
                    Item.Order = IntegerToken();
                    Expect(']', "after the item's order");
                }
                for (;;) {
                    SkipSpace();
                    uint32_t Line = FLine;
                    std::string Name = Word();
                    SkipSpace();
                    // As in an object, end closes the item only when no '=' follows. Otherwise it
                    // is a property of that name.
                    if (Same(Name, "end") && Peek() != '=') break;
                    Item.Properties.push_back(Property(Name, Line, Depth + 1));
                }
                V.Collection.push_back(std::move(Item));
            }
            ++FPos;
            return V;
        }
        if (IsIdentChar(C, true)) {
            std::string W = Word();
            // These three words are recognised in any case and become types of their own. Any
            // other word is kept as an identifier in the spelling of the text.
            if (Same(W, "True")) {
                V.Type = vaTrue;
            } else if (Same(W, "False")) {
                V.Type = vaFalse;
            } else if (Same(W, "nil")) {
                V.Type = vaNil;
            } else {
                if (W.size() > 255) Fail("an identifier longer than 255 characters");
                V.Type = vaIdent;
                V.Bytes = std::move(W);
            }
            return V;
        }
        Fail(AtEnd() ? "a value was expected before the end of the text" : "a value was expected");
    }

    TFormValue Number() {
        size_t Start = FPos;
        TFormValue V;
        if (Peek() == '-' || Peek() == '+') ++FPos;
        if (Peek() == '$') {
            ++FPos;
            size_t DigitsAt = FPos;
            while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
            // Sixteen digits fill 64 bits, so the conversion below cannot overflow.
            if (FPos == DigitsAt || FPos - DigitsAt > 16) Fail("a hexadecimal number was expected");
            uint64_t U = std::strtoull(std::string(FText.substr(DigitsAt, FPos - DigitsAt)).c_str(), nullptr, 16);
            int64_t S = static_cast<int64_t>(U);
            // A minus sign keeps the number out of the 32-bit rule that follows. $FFFFFFFF gives
            // -1, -$FFFFFFFF gives -4294967295, and $0FFFFFFFF, with nine digits, gives
            // 4294967295.
            if (FText[Start] == '-') S = static_cast<int64_t>(0 - U);
            // $FFFFFFFF and the like are 32-bit patterns, as the platform writes colours.
            if (FPos - DigitsAt <= 8 && FText[Start] != '-') S = static_cast<int32_t>(static_cast<uint32_t>(U));
            V.Int = S;
            V.Type = IntegerType(S);
            return V;
        }
        bool Float = false;
        while (!AtEnd()) {
            char C = FText[FPos];
            if (std::isdigit(static_cast<unsigned char>(C))) {
                ++FPos;
            } else if (C == '.' || C == 'E' || C == 'e') {
                // The scan only collects characters that can belong to a number. Text such as
                // 1.2.3 gets through here and is refused later, when strtold stops before its end.
                Float = true;
                ++FPos;
                if ((C == 'E' || C == 'e') && (Peek() == '-' || Peek() == '+')) ++FPos;
            } else {
                break;
            }
        }
        std::string Text(FText.substr(Start, FPos - Start));
        if (Text.empty() || Text == "-" || Text == "+") Fail("a number was expected");
        char Suffix = Peek();
        if (Suffix == 's' || Suffix == 'S' || Suffix == 'c' || Suffix == 'C' || Suffix == 'd' || Suffix == 'D') {
            ++FPos;
            // A suffix makes a float even without a point, so 5s is a single and not an integer.
            Float = true;
        } else {
            Suffix = 0;
        }
        if (!Float) {
            // strtoll sets errno on overflow but does not clear it on success, so an old value
            // would look like a failure.
            errno = 0;
            char* End = nullptr;
            long long L = std::strtoll(Text.c_str(), &End, 10);
            if (errno == ERANGE || *End) Fail("the integer '" + Text + "' is out of range");
            V.Int = L;
            V.Type = IntegerType(L);
            return V;
        }
        char* End = nullptr;
        long double X = std::strtold(Text.c_str(), &End);
        if (*End) Fail("'" + Text + "' is not a number");
        switch (std::tolower(Suffix)) {
        case 's': {
            float F = static_cast<float>(X);
            V.Type = vaSingle;
            V.Bytes.assign(reinterpret_cast<const char*>(&F), 4);
            break;
        }
        case 'd': {
            double D = static_cast<double>(X);
            V.Type = vaDate;
            V.Bytes.assign(reinterpret_cast<const char*>(&D), 8);
            break;
        }
        case 'c': {
            V.Type = vaCurrency;
            // The exact path comes first. Text with an exponent or more than four places is
            // rounded instead: 1.23456 gives 12345.6 and is stored as 12346.
            if (ExactCurrency(Text, V.Int)) break;
            long double Scaled = std::round(X * 10000.0L);
            // The range is tested before the cast, since converting a value that does not fit
            // int64_t is undefined. An infinite value fails the test as well.
            if (!(Scaled >= -9.2233720368547758e18L && Scaled < 9.2233720368547758e18L))
                Fail("the currency value '" + Text + "' is out of range");
            V.Int = static_cast<int64_t>(Scaled);
            break;
        }
        default:
            V.Type = vaExtended;
            // The text is read again here instead of using X, so that the rule for up to 15 digits
            // applies.
            V.Bytes = StoreExtended(ParseExtended(Text));
        }
        return V;
    }

    // One run: 'quoted' or #code, in any sequence without spaces; segments
    // joined with '+' across lines. Returns the code points.
    TCodePoints Segment() {
        TCodePoints S;
        bool Any = false;
        for (;;) {
            char C = Peek();
            if (C == '\'') {
                ++FPos;
                std::string Raw;
                for (;;) {
                    // A string may not cross a line break. This also keeps the line count right,
                    // as line breaks are counted only in SkipSpace.
                    if (AtEnd() || FText[FPos] == '\n' || FText[FPos] == '\r') Fail("a string is not closed on its line");
                    char Q = FText[FPos++];
                    if (Q == '\'') {
                        if (Peek() == '\'') {
                            Raw += '\'';
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    Raw += Q;
                }
                // Raw bytes above 127 are UTF-8 (Lazarus writes them so) or,
                // failing that, single bytes of a code page.
                TCodePoints Decoded;
                // Each quoted run is decoded on its own, so a run that is not valid UTF-8 does not
                // change how its neighbours are read.
                if (!DecodeUtf8(Raw, Decoded)) Decoded = BytesAsCodePoints(Raw);
                S += Decoded;
                Any = true;
            } else if (C == '#') {
                ++FPos;
                size_t Start = FPos;
                bool Hex = Peek() == '$';
                if (Hex) ++FPos;
                size_t DigitsAt = FPos;
                while (!AtEnd() && (Hex ? std::isxdigit(static_cast<unsigned char>(FText[FPos]))
                                        : std::isdigit(static_cast<unsigned char>(FText[FPos]))))
                    ++FPos;
                // Seven digits are enough for the highest code, 1114111, and keep the conversion
                // from overflowing before the range check.
                if (FPos == DigitsAt || FPos - DigitsAt > 7) Fail("a character code was expected after '#'");
                unsigned long Code = std::strtoul(std::string(FText.substr(DigitsAt, FPos - DigitsAt)).c_str(), nullptr,
                                                  Hex ? 16 : 10);
                if (Code > 0x10FFFF) Fail("the character code #" + std::string(FText.substr(Start, FPos - Start)) + " is too large");
                S += static_cast<char32_t>(Code);
                Any = true;
            } else {
                break;
            }
        }
        // Any separates an empty string, which is valid, from a place where no string stands at
        // all.
        if (!Any) Fail("a string was expected");
        return S;
    }

    TFormValue StringValue() {
        TCodePoints S = Segment();
        int EmptyRuns = 0;
        bool OnlyEmptyAfter = true;
        for (;;) {
            // White space after the string is given back when no '+' follows, together with its
            // line count.
            size_t Mark = FPos;
            uint32_t MarkLine = FLine;
            SkipSpace();
            if (Peek() != '+') {
                FPos = Mark;
                FLine = MarkLine;
                break;
            }
            ++FPos;
            SkipSpace();
            size_t SegmentAt = FPos;
            TCodePoints Next = Segment();
            bool Empty = Next.empty() && FPos - SegmentAt == 2;  // exactly ''
            // Counts the empty runs at the very end. 'abc' + '' + '' + '' ends with three, the
            // hint for vaWString, whereas in 'a' + '' + 'b' the count returns to zero at 'b'.
            if (Empty && OnlyEmptyAfter) {
                ++EmptyRuns;
            } else {
                OnlyEmptyAfter = Empty && OnlyEmptyAfter;
                if (!Empty) {
                    // Empty runs before more text were plain continuation.
                    EmptyRuns = 0;
                    OnlyEmptyAfter = true;
                }
            }
            S += Next;
        }
        TFormValue V;
        TValueType Hinted = HintTag(EmptyRuns);
        // The hint overrides the default type. #233 alone becomes UTF-8 with the bytes C3 A9,
        // while #233 + '' becomes a vaString with the single byte E9.
        V.Type = Hinted != vaNull ? Hinted : CanonicalStringType(S);
        switch (V.Type) {
        case vaString:
        case vaLString:
            for (char32_t C : S) {
                // Only a hint can lead here with such a character, as CanonicalStringType picks
                // the single-byte types for plain ASCII.
                if (C > 255) Fail("a character above #255 in a single-byte string");
                V.Bytes += static_cast<char>(C);
            }
            // A vaString holds at most 255 bytes, so a longer one becomes a vaLString despite the
            // hint.
            if (V.Type == vaString && V.Bytes.size() > 255) V.Type = vaLString;
            break;
        case vaWString: V.Bytes = CodePointsToUtf16(S); break;
        default:
            for (char32_t C : S) AppendUtf8(V.Bytes, C);
        }
        return V;
    }

    // This is a view, so the caller's text has to outlive the parser. ReadTextForm uses the parser
    // up within one call.
    std::string_view FText;
    size_t FPos = 0;
    uint32_t FLine = 1;
};

} // namespace

TFormObject ReadTextForm(std::string_view Text) { return TTextParser(Text).ReadRoot(); }

std::string WriteTextForm(const TFormObject& Root) {
    TTextWriter W;
    W.Object(Root, 0);
    return W.Out;
}

// Both conversions go through the object tree, so the whole input has been read without an error
// before any output is made.
std::string TextFormToBinary(std::string_view Text) { return WriteBinaryForm(ReadTextForm(Text)); }

std::string BinaryFormToText(std::string_view Stream) { return WriteTextForm(ReadBinaryForm(Stream)); }

} // namespace platform
