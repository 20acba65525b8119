// The text form's writer: the stream as data, written in the layout the
// platform's own writer uses.

#include <cstdio>
#include <cstring>

#include "platform/Stream/FormData.h"
#include "platform/Stream/NumberText.h"
#include "platform/Stream/TextSyntax.h"

namespace platform {

namespace {

using namespace textform;

// Turns a tree of form objects into indented text, appended piece by piece to one string. An
// object writes its header, then its properties, then its children one step deeper; values recurse
// in the same way through lists and collection items. Names, identifiers and set elements are
// checked before they are written. A failed check or a value kind without a text form throws, so
// the string is complete only once the outermost call has returned.
class TTextWriter {
public:
    std::string Out;

    void Object(const TFormObject& O, int Indent) {
        Pad(Indent);
        // Inline wins when both flags are set. An object without a name gets its class alone, with
        // no colon.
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
    // Indents start at 0 and only grow; a negative one would turn into a huge count in the cast.
    void Pad(int N) { Out.append(static_cast<size_t>(N), ' '); }

    // Throws on an empty name or one like "2nd"; "Font.Size" passes, since dots may follow the
    // first character.
    void Ident(const std::string& S, const char* What) {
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
        // The four widths give the same decimal text, so the width itself is not written.
        case vaInt64: Out += std::to_string(V.Int); break;
        case vaExtended: Out += FloatText(LoadExtended(V.Bytes)); break;
        case vaDouble: {
            double D;
            // Copied out because the value is held as raw bytes in a string, which must have at
            // least eight of them here.
            std::memcpy(&D, V.Bytes.data(), 8);
            Out += FloatText(static_cast<long double>(D));
            break;
        }
        case vaSingle: {
            float F;
            std::memcpy(&F, V.Bytes.data(), 4);
            Out += FloatText(F) + "s";
            break;
        }
        case vaDate: {
            double D;
            std::memcpy(&D, V.Bytes.data(), 8);
            Out += FloatText(D) + "d";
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
            // An empty list gives "()"; otherwise the bracket closes on the last item's line.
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
            // Tested before a character is added, so 64 characters stay on one line and a 65th
            // opens the next. Width counts characters of the string, not of the output: a #nnn
            // code counts as one.
            if (Width >= 64) {
                if (InQuote) Lines.back() += '\'';
                InQuote = false;
                Lines.emplace_back();
                Width = 0;
            }
            // Taken anew for each character, because adding a line may move the strings.
            std::string& L = Lines.back();
            if (C >= 32 && C < 127) {
                if (!InQuote) L += '\'';
                InQuote = true;
                L += static_cast<char>(C);
                // A quote inside a run is doubled: it's becomes 'it''s'.
                if (C == '\'') L += '\'';
            } else {
                if (InQuote) L += '\'';
                InQuote = false;
                if (C > 0xFFFF && C <= 0x10FFFF) {
                    // As its two surrogates, the way form files hold such characters.
                    const uint32_t U = static_cast<uint32_t>(C) - 0x10000;
                    // U+1F600 leaves U = 0xF600, which gives #55357#56832.
                    L += '#' + std::to_string(0xD800 + (U >> 10)) + '#' + std::to_string(0xDC00 + (U & 0x3FF));
                } else {
                    L += '#' + std::to_string(static_cast<uint32_t>(C));
                }
            }
            ++Width;
        }
        if (InQuote) Lines.back() += '\'';
        // Happens only for an empty string, since a new line is opened only when a character
        // follows.
        if (Lines.back().empty()) Lines.back() = "''";
        for (size_t I = 0; I < Lines.size(); ++I) {
            if (I) {
                Out += " +\n";
                Pad(Indent + 2);
            }
            Out += Lines[I];
        }
        // "abc" held as vaWString would be read as vaString, so it becomes 'abc' + '' + '' + ''.
        if (CanonicalStringType(S) != V.Type)
            for (int I = 0; I < TagHint(V.Type); ++I) Out += " + ''";
    }

    void Binary(const std::string& Data, int Indent) {
        static const char* Hex = "0123456789ABCDEF";
        Out += '{';
        for (size_t I = 0; I < Data.size(); ++I) {
            // 32 bytes, or 64 digits, to a line. The first byte also starts a new line, while
            // empty data gives "{}".
            if (I % 32 == 0) {
                Out += '\n';
                Pad(Indent + 2);
            }
            // Made unsigned first: a negative char would index outside the digit table.
            auto B = static_cast<uint8_t>(Data[I]);
            Out += Hex[B >> 4];
            Out += Hex[B & 15];
        }
        Out += '}';
    }
};

} // namespace

std::string WriteTextForm(const TFormObject& Root) {
    // A fresh writer for each call, so text left by a run that threw is dropped with it.
    TTextWriter W;
    W.Object(Root, 0);
    return W.Out;
}

std::string BinaryFormToText(std::string_view Stream) { return WriteTextForm(ReadBinaryForm(Stream)); }

} // namespace platform
