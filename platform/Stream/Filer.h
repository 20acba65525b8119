#pragma once
// Reading components from and writing them to form files: TFiler, TReader,
// TWriter. Properties go through the registered published properties and the
// properties a class defines itself (DefineProperties).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/File.h"

namespace platform {

class TReader;
class TWriter;
class TPropInfo;
struct TPropertyKinds;

// What a component read into a designed form came from, so that writing it
// back loses nothing: every property in the order the file gave it, whether
// the component took it, and what the writer wrote for it right after reading.
struct TStoredForm {
    struct TEntry {
        std::string Name;
        TFormValue Read;             // as the file gave it
        bool Known = false;          // the component took it (and the writer may write it)
        bool Baseline = false;       // the writer wrote it right after reading...
        TFormValue BaselineValue;    // ...as this
        bool Implicit = false;       // not in the file: written only once it changes
    };
    std::vector<TEntry> Entries;
    std::string ClassName;  // as the file spelled it
    uint8_t Flags = 0;
    bool HasPrefix = false;
    int64_t Position = 0;
    TValueType PositionType = vaNull;
};

// A component that stands for a record the program cannot build (a class that
// is not registered): it keeps the record, what it holds included, and is
// written back as that record.
class TRecordHolder {
public:
    virtual ~TRecordHolder() = default;
    virtual TFormObject HeldRecord() const = 0;
};

// Makes the stand-in for a record whose class is not registered, in a designed
// form; the controls layer installs one. Without one such a record is an error.
using TPlaceholderFactory = TComponent* (*)(TComponent* Owner, const TFormObject& Record);
void SetPlaceholderFactory(TPlaceholderFactory Factory);

class TFiler {
public:
    virtual ~TFiler() = default;
    // Declares a property that a component stores itself. The reader calls
    // ReadData when the form file holds a property of that name (any case);
    // the writer writes the property, through WriteData, only when HasData.
    virtual void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                                const std::function<void(TWriter&)>& WriteData, bool HasData) = 0;
    TComponent* Root() const { return FRoot; }

protected:
    TComponent* FRoot = nullptr;
};

class TReader : public TFiler {
public:
    // Data's places are lines (text) or byte offsets (binary), for messages.
    TReader(const TFormObject& Data, bool PlacesAreLines) : FData(Data), FLines(PlacesAreLines) {}

    // Reads the form into Root: its own properties, then every component in
    // it, created by class name with Root as owner and the enclosing control
    // as parent. References and event names are bound once everything is
    // read; then every component's Loaded runs. On any fault the components
    // created so far are freed and an EReadError says what and where.
    void ReadRootComponent(TComponent* Root);
    // Reads only the components of the data (its children, not its own
    // properties) into Root, each top-level one inside Parent, as pasting
    // does; references among them and to Root's components are bound. Returns
    // the top-level components made; on a fault nothing made is left.
    std::vector<TComponent*> ReadChildren(TComponent* Root, TComponent* Parent);
    // Sets one property of Instance (a component of Root) from a form-file
    // value, as an object inspector does: through the property's setter, a
    // reference bound by name at once, an event of a designed form kept as
    // the method name it gives. Raises, changing nothing, when it is refused.
    static void SetProperty(TComponent* Root, TComponent* Instance, const TFormProperty& Property);

    // The value of the property being read, for DefineProperties readers.
    TValueType NextValue() const;
    void ReadListBegin();
    bool EndOfList() const;
    void ReadListEnd();
    // Integers of 1, 2 or 4 bytes; anything else is "Invalid property value".
    int32_t ReadInteger();
    std::string ReadString();
    std::string ReadIdent();
    bool ReadBoolean();
    void SkipValue();

    void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;

private:
    friend struct TPropertyKinds;
    struct TFixup {
        TObject* Instance;
        const TPropInfo* Property;
        std::string Name;
        std::string Where;  // "StateNode1.DefaultTransition"
        uint32_t Place;
        TStoredForm::TEntry* Entry;  // at design time: the stored property it came from
    };
    struct TCursor {
        const TFormValue* List;
        size_t Index;
    };

    void ReadComponent(TComponent* Parent, const TFormObject& Record);
    bool Designing() const;
    // At design time: what the writer writes for each component, right after reading.
    void TakeBaselines();
    void ReadProperties(TComponent* Instance, const TFormObject& Record);
    void ReadProperty(TComponent* Instance, const TFormProperty& P);
    void SetValue(TObject* Target, const TPropInfo& Prop, const TFormValue& V, const std::string& Where,
                  uint32_t Place);
    void AddFixup(TObject* Instance, const TPropInfo& Property, const std::string& Name, const std::string& Where,
                  uint32_t Place);
    const TFormValue& Take();
    const TFormValue& Peek() const;
    [[noreturn]] void Fail(const std::string& What, uint32_t Place) const;
    void ResolveFixups();
    void FreeCreated();

    const TFormObject& FData;
    bool FLines;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoading;
    std::vector<TFixup> FFixups;
    TStoredForm::TEntry* FEntry = nullptr;  // the stored property being read, at design time
    // The property being read by a component's own reader.
    const TFormValue* FValue = nullptr;
    bool FValueTaken = false;
    std::vector<TCursor> FLists;
    const std::string* FDefinedName = nullptr;
    bool FDefinedFound = false;
    uint32_t FPlace = 0;
};

class TWriter : public TFiler {
public:
    // The form of Root and everything it owns, as data: published properties
    // that differ from their defaults, then the defined ones.
    TFormObject WriteRootComponent(TComponent* Root);
    // One component of Root (and what sits in it), as Root's form holds it.
    TFormObject WriteComponentOf(TComponent* Root, TComponent* Component);

    void WriteListBegin();
    void WriteListEnd();
    // In the smallest encoding that holds the value.
    void WriteInteger(int64_t Value);
    void WriteString(const std::string& Value);
    void WriteIdent(const std::string& Value);
    void WriteBoolean(bool Value);

    void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;

    // The properties Instance would be written with, in the writer's order.
    std::vector<TFormProperty> CurrentProperties(TComponent* Root, TComponent* Instance);

private:
    TFormObject WriteComponent(TComponent* Instance);
    void WriteProperties(TObject* Instance, const std::string& Prefix, std::vector<TFormProperty>& Out);
    void Put(TFormValue V);

    std::vector<TFormProperty>* FOut = nullptr;
    std::vector<TFormValue*> FStack;  // open lists
};

// Reads a form file, text or binary (with or without resource header), into Root.
void ReadComponentFromData(TComponent* Root, std::string_view Data);
std::string WriteComponentToBinary(TComponent* Root);
std::string WriteComponentToText(TComponent* Root);


// Form resources linked into a program, found by the form's class name.
void RegisterFormResource(const std::string& ClassName, std::string_view Stream);
const std::string_view* FindFormResource(std::string_view ClassName);

} // namespace platform
