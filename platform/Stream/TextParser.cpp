// The text form's parser: text into the stream as data, every fault an
// EReadError with its line.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/NumberText.h"
#include "platform/Stream/TextSyntax.h"

namespace platform {

namespace {

using namespace textform;

// Recursive descent over one view of the text: ReadRoot calls Object, which calls itself for
// children and Property for the rest; Property calls Value, and Value calls itself for list
// elements and Property for collection items. FPos and FLine are the shared state, and each method
// leaves them just past what it consumed. The first fault throws, so there is no recovery and no
// partial result.
class TTextParser {
public:
    explicit TTextParser(std::string_view Text) : FText(Text) {
        // A byte-order mark in front of UTF-8 text is not part of the form.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
        RefuseWideUnicode(FText);
    }

    // Accepts exactly one root object with only white space around it. Empty text fails inside
    // Object, where Word finds no identifier.
    TFormObject ReadRoot() {
        SkipSpace();
        TFormObject Root = Object(0);
        SkipSpace();
        if (FPos != FText.size()) Fail("text after the end of the root object");
        return Root;
    }

private:
    // Reports the line FPos has reached, so a check made after SkipSpace may name a later line
    // than the token before it.
    [[noreturn]] void Fail(const std::string& What) const { throw EReadError(What, FLine, true); }

    bool AtEnd() const { return FPos >= FText.size(); }
    // Returns '\0' at the end, which matches no syntax character, so callers can compare without a
    // bounds check. Where the end needs its own message, they ask AtEnd.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }

    // The only place that counts lines. Any other code that steps over a '\n' without coming
    // through here would make later error lines wrong. Only '\n' counts, so a CR LF pair is one
    // line.
    void SkipSpace() {
        while (!AtEnd()) {
            char C = FText[FPos];
            if (C == '\n') {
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

    // Skips leading space itself, then copies the identifier out. It does not skip what follows,
    // so callers call SkipSpace before they peek at the next character.
    std::string Word() {
        SkipSpace();
        size_t Start = FPos;
        if (AtEnd() || !IsIdentChar(FText[FPos], true)) Fail("an identifier was expected");
        while (!AtEnd() && IsIdentChar(FText[FPos], false)) ++FPos;
        return std::string(FText.substr(Start, FPos - Start));
    }

    static bool Same(const std::string& A, const char* B) { return SameText(A, B); }

    // Bounds the recursion, so deeply nested text ends in an EReadError instead of exhausting the
    // stack. Objects and values share one count; a depth equal to MaxFormNesting still passes.
    void Deeper(int32_t Depth) const {
        if (Depth > MaxFormNesting) Fail("objects or values nested too deeply");
    }

    // Reads the header and then the body up to "end". Properties and children may alternate in the
    // text; each kind keeps its own order, but their order relative to each other is not recorded.
    TFormObject Object(int32_t Depth) {
        Deeper(Depth);
        TFormObject O;
        // Right only because both callers have already skipped the space before the keyword;
        // otherwise this could be the line of an earlier token.
        O.Where = FLine;
        std::string Kind = Word();
        if (Same(Kind, "inherited"))
            O.Flags |= ffInherited;
        else if (Same(Kind, "inline"))
            O.Flags |= ffInline;
        else if (!Same(Kind, "object"))
            Fail("'object', 'inherited' or 'inline' expected, found '" + Excerpt(Kind) + "'");
        // The first word is a name only if a colon follows: "object A: B" gives name A and class
        // B, while "object B" gives class B and leaves the name unset.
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
            // Taken after SkipSpace, so it marks the word's first letter. The line is saved too,
            // because the SkipSpace after the word may cross a line end.
            size_t Mark = FPos;
            uint32_t MarkLine = FLine;
            std::string W = Word();
            SkipSpace();
            // A keyword followed by '=' is a property that happens to have that name.
            bool IsProperty = Peek() == '=';
            if (!IsProperty && Same(W, "end")) break;
            if (!IsProperty && (Same(W, "object") || Same(W, "inherited") || Same(W, "inline"))) {
                // The keyword belongs to the child, whose own Object call reads it again, so both
                // position and line go back to it.
                FPos = Mark;
                FLine = MarkLine;
                O.Children.push_back(Object(Depth + 1));
                continue;
            }
            // A control gives a handful (bounds, caption, a few more): room for
            // them at once instead of growing one by one.
            if (O.Properties.empty()) O.Properties.reserve(8);
            O.Properties.push_back(Property(W, MarkLine, Depth));
        }
        return O;
    }

    // The caller passes the line because it has already skipped past the name, perhaps onto
    // another line, while looking for '='.
    TFormProperty Property(std::string Name, uint32_t Line, int32_t Depth) {
        TFormProperty P;
        P.Name = std::move(Name);
        P.Where = Line;
        Expect('=', "after the property name '" + P.Name + "'");
        P.Value = Value(Depth + 1);
        return P;
    }

    // Number also accepts fractions and suffixed values, so the type is checked afterwards: "12"
    // passes, while "12.0" and "12c" fail.
    int64_t IntegerToken() {
        SkipSpace();
        TFormValue V = Number();
        if (V.Type != vaInt8 && V.Type != vaInt16 && V.Type != vaInt32 && V.Type != vaInt64)
            Fail("an integer was expected");
        return V.Int;
    }

    // The first character alone picks the form of the value. Nested values pass a greater Depth,
    // so the check at the top covers every level.
    TFormValue Value(int32_t Depth) {
        Deeper(Depth);
        SkipSpace();
        char C = Peek();
        TFormValue V;
        if (C == '\'' || C == '#') return StringValue();
        // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can
        // be.
        if (C == '-' || C == '+' || C == '$' || std::isdigit(static_cast<unsigned char>(C))) return Number();
        if (C == '[') {
            ++FPos;
            V.Type = vaSet;
            SkipSpace();
            // "[]" is an empty set. After a comma Word insists on another identifier, so "[a,]"
            // fails.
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
            // List elements have no separator but white space; a comma fails because no value
            // starts with one. A '+' after a string joins the next string to it, so 'a' + 'b' is
            // one element.
            for (;;) {
                SkipSpace();
                if (Peek() == ')') break;
                if (AtEnd()) Fail("')' expected before the end of the text");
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
                // Space is skipped before every digit, so a line break may even fall between the
                // two halves of a byte.
                SkipSpace();
                if (AtEnd()) Fail("'}' expected before the end of the text");
                char H = FText[FPos++];
                if (H == '}') break;
                int D = std::isdigit(static_cast<unsigned char>(H))       ? H - '0'
                        : (H >= 'A' && H <= 'F')                          ? H - 'A' + 10
                        : (H >= 'a' && H <= 'f')                          ? H - 'a' + 10
                                                                          : -1;
                if (D < 0) Fail("a hexadecimal digit was expected in binary data");
                // The high half comes first: "4A" makes Acc 4, then 0x4A, and that byte is
                // appended.
                Acc = (Acc << 4) | static_cast<unsigned>(D);
                if (++Nibbles == 2) {
                    V.Bytes += static_cast<char>(Acc);
                    Nibbles = 0;
                    Acc = 0;
                }
            }
            // A digit is left over, as in "4A5", where 5 has no partner.
            if (Nibbles) Fail("binary data with an odd number of hexadecimal digits");
            return V;
        }
        if (C == '<') {
            ++FPos;
            V.Type = vaCollection;
            // Text that ends inside a collection is caught by Word, which fails when it finds no
            // identifier.
            for (;;) {
                SkipSpace();
                if (Peek() == '>') break;
                std::string W = Word();
                if (!Same(W, "item")) Fail("'item' expected in a collection, found '" + Excerpt(W) + "'");
                TFormValue::TItem Item;
                SkipSpace();
                if (Peek() == '[') {
                    ++FPos;
                    // Records that an order was written at all, which the number alone could not
                    // show.
                    Item.HasOrder = true;
                    Item.Order = IntegerToken();
                    Expect(']', "after the item's order");
                }
                for (;;) {
                    SkipSpace();
                    uint32_t Line = FLine;
                    std::string Name = Word();
                    SkipSpace();
                    // The same rule as in Object: "end" followed by '=' is a property of that
                    // name. Items hold only properties, so "object" has no special meaning here.
                    if (Same(Name, "end") && Peek() != '=') break;
                    // Property adds one more level, so a value inside an item counts as two levels
                    // deeper than its collection.
                    Item.Properties.push_back(Property(Name, Line, Depth + 1));
                }
                V.Collection.push_back(std::move(Item));
            }
            ++FPos;
            return V;
        }
        if (IsIdentChar(C, true)) {
            std::string W = Word();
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

    // Expects FPos on the first character, with space already skipped. After an optional sign, '$'
    // leads to the hexadecimal branch; everything else is collected as decimal text and then
    // converted by type.
    TFormValue Number() {
        size_t Start = FPos;
        TFormValue V;
        if (Peek() == '-' || Peek() == '+') ++FPos;
        if (Peek() == '$') {
            ++FPos;
            size_t DigitsAt = FPos;
            while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
            // Sixteen digits fill 64 bits exactly, so strtoull cannot overflow below.
            if (FPos == DigitsAt || FPos - DigitsAt > 16) Fail("a hexadecimal number was expected");
            uint64_t U = std::strtoull(std::string(FText.substr(DigitsAt, FPos - DigitsAt)).c_str(), nullptr, 16);
            int64_t S = static_cast<int64_t>(U);
            // Negating in unsigned arithmetic avoids signed overflow: -$8000000000000000 yields
            // the lowest 64-bit integer.
            if (FText[Start] == '-') S = static_cast<int64_t>(0 - U);
            // $FFFFFFFF and the like are 32-bit patterns, as the platform writes colours.
            if (FPos - DigitsAt <= 8 && FText[Start] != '-') S = static_cast<int32_t>(static_cast<uint32_t>(U));
            // The number of digits decides, not the value: $FFFFFFFF is now -1, while $0FFFFFFFF,
            // with nine digits, stays 4294967295. A minus sign also keeps the full width, so
            // -$FFFFFFFF is -4294967295.
            V.Int = S;
            V.Type = IntegerType(S);
            return V;
        }
        bool Float = false;
        // Collects loosely and leaves the grammar to strtold: "1.2.3" is taken whole here and
        // refused below because conversion stops early. A sign inside the number is taken only
        // right after an exponent letter.
        while (!AtEnd()) {
            char C = FText[FPos];
            if (std::isdigit(static_cast<unsigned char>(C))) {
                ++FPos;
            } else if (C == '.' || C == 'E' || C == 'e') {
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
            // A suffix makes even whole digits a typed value, so "12c" is currency and not an
            // integer.
            Float = true;
        } else {
            Suffix = 0;
        }
        if (!Float) {
            // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a
            // good number fail.
            errno = 0;
            char* End = nullptr;
            long long L = std::strtoll(Text.c_str(), &End, 10);
            if (errno == ERANGE || *End) Fail("the integer '" + Excerpt(Text) + "' is out of range");
            V.Int = L;
            V.Type = IntegerType(L);
            return V;
        }
        char* End = nullptr;
        long double X = std::strtold(Text.c_str(), &End);
        if (*End) Fail("'" + Excerpt(Text) + "' is not a number");
        switch (std::tolower(Suffix)) {
        // Read straight at the value's own width: rounding through a wider
        // type first can land on the neighbour of the number the writer meant.
        case 's': {
            float F = std::strtof(Text.c_str(), nullptr);
            V.Type = vaSingle;
            V.Bytes.assign(reinterpret_cast<const char*>(&F), 4);
            break;
        }
        case 'd': {
            double D = std::strtod(Text.c_str(), nullptr);
            V.Type = vaDate;
            V.Bytes.assign(reinterpret_cast<const char*>(&D), 8);
            break;
        }
        case 'c': {
            V.Type = vaCurrency;
            // Currency is held as a whole count of ten-thousandths: 1.5c becomes 15000. The
            // rounded product below is used only when ExactCurrency returns false.
            if (ExactCurrency(Text, V.Int)) break;
            long double Scaled = std::round(X * 10000.0L);
            // Checked before the cast, since converting an out-of-range floating value to an
            // integer is undefined. Infinity fails the comparison too.
            if (!(Scaled >= -9.2233720368547758e18L && Scaled < 9.2233720368547758e18L))
                Fail("the currency value '" + Excerpt(Text) + "' is out of range");
            V.Int = static_cast<int64_t>(Scaled);
            break;
        }
        default:
            V.Type = vaExtended;
            V.Bytes = StoreExtended(ParseExtended(Text));
        }
        return V;
    }

    // Writers that think in UTF-16 store a character beyond U+FFFF as its two
    // surrogates, "#55357#56832": one character, as the writer writes it back.
    // A surrogate without its partner stays as it is.
    static void JoinSurrogatePairs(TCodePoints& S) {
        // Works in place: Out never passes I, so no unread element is overwritten.
        size_t Out = 0;
        for (size_t I = 0; I < S.size(); ++I) {
            char32_t C = S[I];
            if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
                // For #55357#56832, that is D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                C = 0x10000 + ((C - 0xD800) << 10) + (S[I + 1] - 0xDC00);
                ++I;
            }
            S[Out++] = C;
        }
        S.resize(Out);
    }

    // One run: 'quoted' or #code, in any sequence without spaces; segments
    // joined with '+' across lines. Returns the code points.
    TCodePoints Segment() {
        TCodePoints S;
        // Tells '' from no string at all; both leave S empty, but only the second is a fault.
        bool Any = false;
        for (;;) {
            char C = Peek();
            if (C == '\'') {
                ++FPos;
                std::string Raw;
                for (;;) {
                    // Stopping at the line end also keeps FLine right, as this loop does not count
                    // lines.
                    if (AtEnd() || FText[FPos] == '\n' || FText[FPos] == '\r') Fail("a string is not closed on its line");
                    char Q = FText[FPos++];
                    if (Q == '\'') {
                        // A doubled quote is one quote character, so 'a''b' reads as a'b and not
                        // as two strings.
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
                // Decided for each quoted run by itself, so one string may mix UTF-8 runs with
                // code page runs.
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
                // Seven digits fit in 32 bits in either base, so strtoul cannot overflow before
                // the range check. Leading zeros count towards the seven.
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
        if (!Any) Fail("a string was expected");
        return S;
    }

    // Joins the segments, then settles the type. Empty '' segments at the very end add no text;
    // their number is passed to HintTag as a type hint.
    TFormValue StringValue() {
        TCodePoints S = Segment();
        int EmptyRuns = 0;
        bool OnlyEmptyAfter = true;
        for (;;) {
            // Finding out whether a '+' follows may cross lines. Without one, position and line go
            // back to the end of the string.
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
            if (Empty && OnlyEmptyAfter) {
                // For 'a' + '' + 'b' + '' + '' the count goes 1, back to 0 at 'b', then 1 and 2,
                // so only the trailing run counts.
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
        // Done after all segments are joined, so a pair split by '+' still becomes one character,
        // and before the type is chosen from the characters.
        JoinSurrogatePairs(S);
        TFormValue V;
        TValueType Hinted = HintTag(EmptyRuns);
        // A hint from the text wins; vaNull means there is none, and the content decides.
        V.Type = Hinted != vaNull ? Hinted : CanonicalStringType(S);
        switch (V.Type) {
        case vaString:
        case vaLString:
            for (char32_t C : S) {
                if (C > 255) Fail("a character above #255 in a single-byte string");
                V.Bytes += static_cast<char>(C);
            }
            // A short string holds at most 255 bytes; from 256 on it becomes the long type, even
            // if the hint asked for the short one.
            if (V.Type == vaString && V.Bytes.size() > 255) V.Type = vaLString;
            break;
        case vaWString: V.Bytes = CodePointsToUtf16(S); break;
        default:
            for (char32_t C : S) AppendUtf8(V.Bytes, C);
        }
        return V;
    }

    // Only a view: the caller's text must outlive the parser. Names and values are copied out of
    // it.
    std::string_view FText;
    size_t FPos = 0;
    // Counts from 1 and belongs with FPos: code that moves FPos back must restore both.
    uint32_t FLine = 1;
};

} // namespace

TFormObject ReadTextForm(std::string_view Text) { return TTextParser(Text).ReadRoot(); }

// The whole text is parsed before writing starts, so a syntax error throws without producing any
// binary output.
std::string TextFormToBinary(std::string_view Text) { return WriteBinaryForm(ReadTextForm(Text)); }

} // namespace platform
