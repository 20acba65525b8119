#pragma once
// A form file as data: the component records of the stream and their values,
// exactly as stored, without creating any component. Read from and written to
// both forms of the stream: binary (TPF0) and text (object ... end).
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"

namespace platform {

// The value tags of the binary stream.
enum TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// Flags of the prefix byte (0xF0 | flags) of a component record.
constexpr uint8_t ffInherited = 0x01;
constexpr uint8_t ffChildPos = 0x02;
constexpr uint8_t ffInline = 0x04;

struct TFormProperty;

// A property's value as a form file holds it, text and binary alike: its type tag and the part of
// it that type uses.
struct TFormValue {
    // The value's type tag, as the binary form writes it.
    TValueType Type = vaNull;
    // vaInt8/16/32/64: the value; vaCurrency: the value times 10000.
    int64_t Int = 0;
    // vaString, vaLString: the bytes; vaUTF8String: UTF-8; vaWString: UTF-16LE
    // code units as bytes; vaIdent: the name; vaBinary: the data; vaExtended,
    // vaSingle, vaDate, vaDouble: the raw little-endian bytes of the number.
    std::string Bytes;
    // vaList: the values; vaSet: the element names (as vaIdent values).
    std::vector<TFormValue> Items;
    // vaCollection: the items.
    struct TItem {
        // Whether the item carries an order number, and the number.
        //@{
        bool HasOrder = false;
        int64_t Order = 0;
        //@}
        TValueType OrderType = vaNull;  // the integer tag it was stored with (vaNull: the smallest that holds it)
        // The item's properties in file order.
        std::vector<TFormProperty> Properties;
    };
    // vaCollection: the items in file order.
    std::vector<TItem> Collection;
};

// One property of a component record: a name (dotted for a nested object's, "Font.Name") and a
// value.
struct TFormProperty {
    // The property's name as the file spells it, and its value.
    //@{
    std::string Name;
    TFormValue Value;
    //@}
    // Where the property starts in its source: a byte offset (binary) or a line (text).
    uint32_t Where = 0;
};

// One component of a form file: its class and name, its properties in file order and the components
// written inside it.
struct TFormObject {
    // The prefix's flags (ffInherited, ffChildPos, ffInline).
    uint8_t Flags = 0;
    bool HasPrefix = false;  // a prefix byte was there, even one without flags (0xF0)
    int64_t Position = 0;  // with ffChildPos
    TValueType PositionType = vaNull;  // the integer tag it was stored with (vaNull: the smallest that holds it)
    // The class and component names as the file spells them, the properties in file order, and the
    // records inside this one.
    //@{
    std::string ClassName;
    std::string Name;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
    //@}
    // Where the record starts: a line (text) or a byte offset (binary).
    uint32_t Where = 0;
};

// A fault in a form file: what, and where (a byte offset or a line).
class EReadError : public Exception {
public:
    // A fault told as Message at Where, a line (IsLine) or a byte offset.
    EReadError(std::string Message, uint32_t Where, bool IsLine)
        : Exception(std::move(Message)), FWhere(Where), FIsLine(IsLine) {}
    // Where the fault is, and whether that is a line or a byte offset.
    //@{
    uint32_t Where() const { return FWhere; }
    bool IsLine() const { return FIsLine; }
    //@}
    // Where, as messages give it: "line 4" or "byte offset 120".
    std::string PlaceText() const { return (FIsLine ? "line " : "byte offset ") + std::to_string(FWhere); }

private:
    uint32_t FWhere;
    bool FIsLine;
};

// Limits that keep a hostile file from taking unbounded memory or stack.
constexpr int32_t MaxFormNesting = 200;
// The deepest a control may sit in a designed form (the form's own children
// are at 1), leaving room within MaxFormNesting for the lists and collections
// in the deepest control's properties: what the designer makes, the readers read.
constexpr int32_t MaxDesignNesting = MaxFormNesting - 10;

// The bytes of the binary stream without a resource header in front: the
// stream itself when the data starts with TPF0, the part after the 16-bit
// resource header otherwise. Raises EReadError when neither is there.
std::string_view StripResourceHeader(std::string_view Data);
// True when the data looks like a binary stream (with or without header).
bool IsBinaryForm(std::string_view Data);
// Raises EReadError (line 1) saying so when the data is text in UTF-16 or
// UTF-32, which no form is read in (both readers ask first).
void RefuseWideUnicode(std::string_view Data);

TFormObject ReadBinaryForm(std::string_view Stream);  // must start with TPF0
std::string WriteBinaryForm(const TFormObject& Root); // starts with TPF0
TFormObject ReadTextForm(std::string_view Text);
std::string WriteTextForm(const TFormObject& Root);

// Both ways in one step, as the converter and the build use them.
std::string TextFormToBinary(std::string_view Text);
std::string BinaryFormToText(std::string_view Stream);

// Writes a record's own bytes as the binary form has them before the records
// inside it: its prefix, class, name and properties.
void WriteBinaryRecordHead(std::string& Out, const TFormObject& Record);
// Writes one value's binary encoding (tag and data), as the stream writer does.
void WriteBinaryValue(std::string& Out, const TFormValue& Value);
// The smallest integer tag that holds V.
TValueType IntegerType(int64_t V);

} // namespace platform
