/*
 * Turns a binary form stream into a tree of TFormObject and back, and unwraps the resource header
 * that may surround it. Input goes through StripResourceHeader, then ReadBinaryForm, whose parser
 * moves one position through the data and recurses into children and nested values. Writing
 * appends to one string in the same order. The tree keeps integer widths and empty prefixes, so
 * that an unchanged form can be written back as it was read. Bad input raises EReadError with the
 * offset; values too long to store raise Exception.
 */
#include <cstring>

#include "platform/Encoding.h"
#include "platform/Stream/FormData.h"

namespace platform {

namespace {

// Reads the binary stream with every length checked against what is left.
class TBinaryParser {
public:
    explicit TBinaryParser(std::string_view Data) : FData(Data) {}

    TFormObject ReadRoot() {
        // On data shorter than four bytes substr gives what there is, so the comparison simply
        // fails.
        if (FData.substr(0, 4) != "TPF0") Fail("the stream does not begin with the signature TPF0");
        FPos = 4;
        TFormObject Root = ReadObject(0);
        if (FPos != FData.size()) Fail("data after the end of the root component");
        return Root;
    }

private:
    // Reports the current position; FailAt serves errors whose cause lies before it, such as a tag
    // already consumed.
    [[noreturn]] void Fail(const std::string& What) const { FailAt(What, static_cast<uint32_t>(FPos)); }
    [[noreturn]] static void FailAt(const std::string& What, uint32_t At) {
        throw EReadError(What, At, false);
    }

    void Need(size_t N) const {
        // FPos never passes the end, so the subtraction cannot wrap, whereas FPos + N could for a
        // huge N. With 10 bytes, FPos 8 and N 3, 3 > 2 fails.
        if (N > FData.size() - FPos) Fail("unexpected end of stream");
    }
    uint8_t Byte() {
        Need(1);
        return static_cast<uint8_t>(FData[FPos++]);
    }
    uint8_t PeekByte() const {
        Need(1);
        return static_cast<uint8_t>(FData[FPos]);
    }
    uint32_t UInt32() {
        Need(4);
        uint32_t V = 0;
        std::memcpy(&V, FData.data() + FPos, 4);
        FPos += 4;
        return V;
    }
    std::string Bytes(size_t N) {
        Need(N);
        std::string S(FData.substr(FPos, N));
        FPos += N;
        return S;
    }
    std::string ShortString() { return Bytes(Byte()); }
    // Reads N bytes as a signed number and widens it with its sign, so the single byte 0xFF gives
    // -1. N must be 1, 2, 4 or 8; memcpy is used because the data need not be aligned.
    int64_t SignedOf(size_t N) {
        Need(N);
        int64_t V = 0;
        switch (N) {
        case 1: V = static_cast<int8_t>(FData[FPos]); break;
        case 2: {
            int16_t X;
            std::memcpy(&X, FData.data() + FPos, 2);
            V = X;
            break;
        }
        case 4: {
            int32_t X;
            std::memcpy(&X, FData.data() + FPos, 4);
            V = X;
            break;
        }
        default: std::memcpy(&V, FData.data() + FPos, 8); break;
        }
        FPos += N;
        return V;
    }

    // Bounds the recursion of ReadObject and ReadValue, so that crafted or damaged nesting ends in
    // an error and not in a stack overflow.
    void Deeper(int32_t Depth) const {
        if (Depth > MaxFormNesting) Fail("components or values nested too deeply");
    }

    // Reads a tagged integer and hands its tag back through Stored, which lets the writer keep the
    // original width.
    int64_t Integer(TValueType* Stored = nullptr) {
        uint8_t Tag = Byte();
        if (Stored) *Stored = static_cast<TValueType>(Tag);
        switch (Tag) {
        case vaInt8: return SignedOf(1);
        case vaInt16: return SignedOf(2);
        case vaInt32: return SignedOf(4);
        case vaInt64: return SignedOf(8);
        default: FailAt("an integer was expected", static_cast<uint32_t>(FPos - 1));
        }
    }

    TFormObject ReadObject(int32_t Depth) {
        Deeper(Depth);
        TFormObject O;
        O.Where = static_cast<uint32_t>(FPos);
        uint8_t First = PeekByte();
        // A first byte of 0xF0 or more is a prefix, not the length of the class name; its low four
        // bits are the flags. 0xF2 gives Flags 2. HasPrefix records a prefix even when the flags
        // are 0, so that it is written again.
        if ((First & 0xF0) == 0xF0) {
            O.Flags = First & 0x0F;
            O.HasPrefix = true;
            ++FPos;
            if (O.Flags & ffChildPos) O.Position = Integer(&O.PositionType);
        }
        O.ClassName = ShortString();
        if (O.ClassName.empty()) FailAt("a component without a class name", O.Where);
        // Properties follow the name, then children, each list closed by a zero byte. Zero is free
        // for this because it would otherwise be the length of an empty property or class name.
        O.Name = ShortString();
        while (PeekByte() != 0) O.Properties.push_back(ReadProperty(Depth));
        ++FPos;
        while (PeekByte() != 0) O.Children.push_back(ReadObject(Depth + 1));
        ++FPos;
        return O;
    }

    TFormProperty ReadProperty(int32_t Depth) {
        TFormProperty P;
        P.Where = static_cast<uint32_t>(FPos);
        P.Name = ShortString();
        // Values count one level below their component, so components and values share one nesting
        // limit.
        P.Value = ReadValue(Depth + 1);
        return P;
    }

    TFormValue ReadValue(int32_t Depth) {
        Deeper(Depth);
        TFormValue V;
        // Kept because Byte moves past the tag, and an unknown tag is reported where it stands.
        size_t TagAt = FPos;
        V.Type = static_cast<TValueType>(Byte());
        switch (V.Type) {
        case vaInt8: V.Int = SignedOf(1); break;
        case vaInt16: V.Int = SignedOf(2); break;
        case vaInt32: V.Int = SignedOf(4); break;
        case vaInt64:
        case vaCurrency: V.Int = SignedOf(8); break;
        case vaExtended: V.Bytes = Bytes(10); break;
        case vaSingle: V.Bytes = Bytes(4); break;
        case vaDate:
        case vaDouble: V.Bytes = Bytes(8); break;
        case vaString:
        case vaIdent: V.Bytes = ShortString(); break;
        case vaLString:
        case vaBinary:
        case vaUTF8String: V.Bytes = Bytes(UInt32()); break;
        case vaWString: {
            uint32_t Count = UInt32();
            // The count is in two-byte units. Dividing what is left avoids an overflow in doubling
            // the count: with 5 bytes left, 2 units pass and 3 are refused.
            if (Count > (FData.size() - FPos) / 2) Fail("unexpected end of stream");
            V.Bytes = Bytes(size_t{Count} * 2);
            break;
        }
        // The tag is the whole value; no bytes follow.
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        case vaList:
            while (PeekByte() != vaNull) V.Items.push_back(ReadValue(Depth + 1));
            ++FPos;
            break;
        // Element names run up to an empty one and become vaIdent items.
        case vaSet:
            for (;;) {
                std::string Element = ShortString();
                if (Element.empty()) break;
                TFormValue E;
                E.Type = vaIdent;
                E.Bytes = std::move(Element);
                V.Items.push_back(std::move(E));
            }
            break;
        case vaCollection:
            while (PeekByte() != vaNull) {
                TFormValue::TItem Item;
                uint8_t Next = PeekByte();
                // An item may carry an order number before its list marker; without one it starts
                // with vaList directly.
                if (Next == vaInt8 || Next == vaInt16 || Next == vaInt32) {
                    Item.HasOrder = true;
                    Item.Order = Integer(&Item.OrderType);
                }
                if (Byte() != vaList) FailAt("a collection item must begin with a list marker", static_cast<uint32_t>(FPos - 1));
                while (PeekByte() != 0) Item.Properties.push_back(ReadProperty(Depth + 1));
                ++FPos;
                V.Collection.push_back(std::move(Item));
            }
            ++FPos;
            break;
        // Nothing tells how long an unknown value is, so it cannot be skipped and reading stops.
        default: {
            char Buf[48];
            std::snprintf(Buf, sizeof Buf, "unknown value tag 0x%02X", static_cast<unsigned>(V.Type));
            FailAt(Buf, static_cast<uint32_t>(TagAt));
        }
        }
        return V;
    }

    std::string_view FData;
    size_t FPos = 0;
};

void PutShort(std::string& Out, const std::string& S) {
    // The length is stored in a single byte, hence the limit of 255.
    if (S.size() > 255) throw Exception("a name or short string longer than 255 bytes: " + S.substr(0, 40) + "...");
    Out += static_cast<char>(S.size());
    Out += S;
}

// Appends the low N bytes of V, lowest first: -2 in two bytes becomes FE FF.
void PutInt(std::string& Out, int64_t V, size_t N) {
    char Buf[8];
    std::memcpy(Buf, &V, 8);  // little-endian machine
    Out.append(Buf, N);
}

void PutUInt32(std::string& Out, size_t V) {
    if (V > 0xFFFFFFFFu) throw Exception("a value longer than 4 GiB cannot be stored");
    PutInt(Out, static_cast<int64_t>(V), 4);
}

void WriteProperties(std::string& Out, const std::vector<TFormProperty>& Properties) {
    for (const TFormProperty& P : Properties) {
        PutShort(Out, P.Name);
        WriteBinaryValue(Out, P.Value);
    }
    // The zero stands where the next name's length would be and ends the list for the reader.
    Out += '\0';
}

// An integer in the width it was stored with, when it was read from a binary
// form and still fits; the smallest width otherwise. Writing back what was
// read gives the same bytes.
TFormValue StoredInteger(int64_t V, TValueType Stored) {
    TFormValue Out;
    Out.Int = V;
    Out.Type = IntegerType(V);
    const int Need = Out.Type == vaInt8 ? 1 : Out.Type == vaInt16 ? 2 : Out.Type == vaInt32 ? 4 : 8;
    const int Have = Stored == vaInt8 ? 1 : Stored == vaInt16 ? 2 : Stored == vaInt32 ? 4 : Stored == vaInt64 ? 8 : 0;
    // A 5 read as vaInt16 needs 1 byte and has 2, so it stays vaInt16; a 300 marked vaInt8 needs 2
    // and has 1, so it becomes vaInt16. A tag that is no integer counts as 0 and never wins.
    if (Have >= Need) Out.Type = Stored;
    return Out;
}

void WriteObject(std::string& Out, const TFormObject& O) {
    WriteBinaryRecordHead(Out, O);
    for (const TFormObject& C : O.Children) WriteObject(Out, C);
    // Closes the list of children; the record head has already closed the properties.
    Out += '\0';
}

} // namespace

void WriteBinaryRecordHead(std::string& Out, const TFormObject& O) {
    if (O.Flags || O.HasPrefix) {
        Out += static_cast<char>(0xF0 | O.Flags);
        if (O.Flags & ffChildPos) WriteBinaryValue(Out, StoredInteger(O.Position, O.PositionType));
    }
    PutShort(Out, O.ClassName);
    PutShort(Out, O.Name);
    WriteProperties(Out, O.Properties);
}

// The ranges are signed, so 127 fits vaInt8 but 200 needs vaInt16.
TValueType IntegerType(int64_t V) {
    if (V >= -128 && V <= 127) return vaInt8;
    if (V >= -32768 && V <= 32767) return vaInt16;
    if (V >= INT32_MIN && V <= INT32_MAX) return vaInt32;
    return vaInt64;
}

void WriteBinaryValue(std::string& Out, const TFormValue& V) {
    Out += static_cast<char>(V.Type);
    switch (V.Type) {
    case vaInt8: PutInt(Out, V.Int, 1); break;
    case vaInt16: PutInt(Out, V.Int, 2); break;
    case vaInt32: PutInt(Out, V.Int, 4); break;
    case vaInt64:
    case vaCurrency: PutInt(Out, V.Int, 8); break;
    case vaExtended:
    case vaSingle:
    case vaDate:
    case vaDouble: Out += V.Bytes; break;
    case vaString:
    case vaIdent: PutShort(Out, V.Bytes); break;
    case vaLString:
    case vaBinary:
    case vaUTF8String:
        PutUInt32(Out, V.Bytes.size());
        Out += V.Bytes;
        break;
    case vaWString:
        // The length counts two-byte units, as the reader expects: 6 bytes are stored with the
        // count 3.
        PutUInt32(Out, V.Bytes.size() / 2);
        Out += V.Bytes;
        break;
    case vaList:
        for (const TFormValue& Item : V.Items) WriteBinaryValue(Out, Item);
        Out += '\0';
        break;
    case vaSet:
        for (const TFormValue& Item : V.Items) PutShort(Out, Item.Bytes);
        Out += '\0';
        break;
    case vaCollection:
        for (const auto& Item : V.Collection) {
            if (Item.HasOrder) WriteBinaryValue(Out, StoredInteger(Item.Order, Item.OrderType));
            Out += static_cast<char>(vaList);
            WriteProperties(Out, Item.Properties);
        }
        Out += '\0';
        break;
    default: break;
    }
}

bool IsBinaryForm(std::string_view Data) {
    if (Data.substr(0, 4) == "TPF0") return true;
    // 0xFF begins a resource header and never occurs in UTF-8 text. It also begins a little-endian
    // UTF-16 mark, which StripResourceHeader refuses later.
    return !Data.empty() && static_cast<uint8_t>(Data[0]) == 0xFF;
}

// The 16-bit resource header: FF, type (FF id16 or... here 0A 00), a name
// (zero-terminated, or FF id16), memory flags (2 bytes), data size (4 bytes).
void RefuseWideUnicode(std::string_view Data) {
    const char* Encoding = WideUnicodeEncoding(Data);
    if (!Encoding) return;
    const std::string Name = Encoding;
    // iconv's name of it: UTF-16LE and the like.
    const std::string Iconv = Name.substr(0, 6) + (Name.find("little") != std::string::npos ? "LE" : "BE");
    throw EReadError("the file is text in " + Name +
                         "; forms are read as UTF-8 text or binary: convert it to UTF-8 first (iconv -f " + Iconv +
                         " -t UTF-8)",
                     1, true);
}

// The result is a view into Data, so the caller's buffer must stay alive while it is used.
std::string_view StripResourceHeader(std::string_view Data) {
    if (Data.substr(0, 4) == "TPF0") return Data;
    // UTF-16's byte-order mark begins as a resource header does.
    RefuseWideUnicode(Data);
    // Always throws; the return type only lets callers write it as a return statement.
    auto Bad = [](const char* What, size_t At) -> std::string_view {
        throw EReadError(std::string("invalid resource header: ") + What, static_cast<uint32_t>(At), false);
    };
    size_t P = 0;
    if (Data.size() < 3 || static_cast<uint8_t>(Data[0]) != 0xFF) return Bad("neither TPF0 nor a resource header", 0);
    P = 3;  // FF + 16-bit type
    if (P < Data.size() && static_cast<uint8_t>(Data[P]) == 0xFF) {
        // A numeric name takes three bytes, FF and the 16-bit id.
        P += 3;
    } else {
        size_t End = Data.find('\0', P);
        if (End == std::string_view::npos) return Bad("the resource name is not terminated", P);
        P = End + 1;
    }
    if (Data.size() < P + 6) return Bad("truncated", P);
    uint32_t Size = 0;
    // Skips the two flag bytes. With FF 0A 00 and the name "AB", the name ends at 5, the flags lie
    // at 6, the size at 8 and the stream at 12.
    std::memcpy(&Size, Data.data() + P + 2, 4);
    P += 6;
    if (Size > Data.size() - P) return Bad("the data size runs past the end of the file", P - 4);
    // Bytes after the stated size are left out, so the parser does not see them as trailing data.
    std::string_view Stream = Data.substr(P, Size);
    if (Stream.substr(0, 4) != "TPF0") return Bad("the resource does not hold a TPF0 stream", P);
    return Stream;
}

// Stream must begin at TPF0, with any resource header already removed.
TFormObject ReadBinaryForm(std::string_view Stream) { return TBinaryParser(Stream).ReadRoot(); }

std::string WriteBinaryForm(const TFormObject& Root) {
    std::string Out = "TPF0";
    WriteObject(Out, Root);
    return Out;
}

} // namespace platform
