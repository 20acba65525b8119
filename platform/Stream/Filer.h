#pragma once
// Reading components from and writing them to form files: TFiler, TReader,
// TWriter. Properties go through the registered published properties and the
// properties a class defines itself (DefineProperties).
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/File.h"
#include "platform/Stream/StoredForm.h"

namespace platform {

class TReader;
class TWriter;
class TPropInfo;
struct TPropertyKinds;

// What readers and writers of form files have in common: the root component of the form, and
// DefineProperty for properties a component stores itself.
class TFiler {
public:
    virtual ~TFiler() = default;
    // Declares a property that a component stores itself. The reader calls
    // ReadData when the form file holds a property of that name (any case);
    // the writer writes the property, through WriteData, only when HasData.
    virtual void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                                const std::function<void(TWriter&)>& WriteData, bool HasData) = 0;
    // The form's root component.
    TComponent* Root() const { return FRoot; }

protected:
    // The form's root component, set by the reader or writer.
    TComponent* FRoot = nullptr;
};

// Reads a form file (as data: TFormObject) into components: creates each by class name, sets its
// properties by name through their writers, resolves references by name after the whole form, and
// calls Loaded. A fault raises EReadError with its place.
class TReader : public TFiler {
public:
    // Data's places are lines (text) or byte offsets (binary), for messages.
    // With a context the form is read as a designer reads it: nothing is
    // bound to code, what cannot be built or set is kept in Context, and
    // Context's records say how to write each component back. The records
    // point into Data: it must outlive them, or be handed over (below).
    TReader(const TFormObject& Data, bool PlacesAreLines, TStoredForm* Context = nullptr)
        : FData(Data), FLines(PlacesAreLines), FContext(Context) {}
    // The same with Data kept by the records that point into it, as long as
    // one of them is there.
    TReader(std::shared_ptr<const TFormObject> Data, bool PlacesAreLines, TStoredForm* Context)
        : FData(*Data), FKeep(std::move(Data)), FLines(PlacesAreLines), FContext(Context) {}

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
    // reference bound by name at once; with a context (a designed form) an
    // event is kept as the method name it gives. Raises, changing nothing,
    // when it is refused.
    static void SetProperty(TComponent* Root, TComponent* Instance, const TFormProperty& Property,
                            TStoredForm* Context = nullptr);

    // The value of the property being read, for DefineProperties readers.
    TValueType NextValue() const;
    // A list value: its start, whether the end is next, its end.
    //@{
    void ReadListBegin();
    bool EndOfList() const;
    void ReadListEnd();
    //@}
    // Integers of 1, 2 or 4 bytes; anything else is "Invalid property value".
    int32_t ReadInteger();
    // A string, an identifier, a Boolean value, or the next value skipped, whatever it is; a value
    // of another type raises.
    //@{
    std::string ReadString();
    std::string ReadIdent();
    bool ReadBoolean();
    void SkipValue();
    //@}

    void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;

private:
    friend struct TPropertyKinds;
    // Where a property is, as messages name it ("StateNode1.DefaultTransition"):
    // put into words only when a message needs it.
    struct TWhere {
        const TComponent* Owner;
        const std::string* Property;
        std::string Text() const;
    };
    struct TFixup {
        TObject* Instance;
        const TPropInfo* Property;
        std::string Name;
        TWhere Where;
        uint32_t Place;
        TStoredComponent::TEntry* Entry;  // with a context: the stored property it came from
    };
    struct TCursor {
        const TFormValue* List;
        size_t Index;
    };

    void ReadComponent(TComponent* Parent, const TFormObject& Record);
    // With a context: what the writer writes for each component, right after reading.
    void TakeBaselines();
    void ReadProperties(TComponent* Instance, const TFormObject& Record);
    void ReadProperty(TComponent* Instance, const TFormProperty& P);
    void SetValue(TObject* Target, const TPropInfo& Prop, const TFormValue& V, const TWhere& Where, uint32_t Place);
    void AddFixup(TObject* Instance, const TPropInfo& Property, const std::string& Name, const TWhere& Where,
                  uint32_t Place);
    const TFormValue& Take();
    const TFormValue& Peek() const;
    [[noreturn]] void Fail(const std::string& What, uint32_t Place) const;
    void ResolveFixups();
    void FreeCreated();

    const TFormObject& FData;
    std::shared_ptr<const TFormObject> FKeep;  // handed over: the records keep it
    bool FLines;
    TStoredForm* FContext;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoading;
    std::vector<TFixup> FFixups;
    TStoredComponent::TEntry* FEntry = nullptr;  // the stored property being read, with a context
    // The property being read by a component's own reader.
    const TFormValue* FValue = nullptr;
    bool FValueTaken = false;
    std::vector<TCursor> FLists;
    const std::string* FDefinedName = nullptr;
    bool FDefinedFound = false;
    uint32_t FPlace = 0;
};

// Writes components as form data (TFormObject): published properties that differ from their
// defaults, defined properties, and the components inside.
class TWriter : public TFiler {
public:
    // With the context a designed form was read with, each component is
    // written as its stored record says (TStoredForm::Merge).
    explicit TWriter(const TStoredForm* Stored = nullptr) : FStored(Stored) {}

    // The form of Root and everything it owns, as data: published properties
    // that differ from their defaults, then the defined ones.
    TFormObject WriteRootComponent(TComponent* Root);
    // One component of Root (and what sits in it), as Root's form holds it.
    TFormObject WriteComponentOf(TComponent* Root, TComponent* Component);

    // A list value's start and end.
    //@{
    void WriteListBegin();
    void WriteListEnd();
    //@}
    // In the smallest encoding that holds the value.
    void WriteInteger(int64_t Value);
    // A string, an identifier, a Boolean value.
    //@{
    void WriteString(const std::string& Value);
    void WriteIdent(const std::string& Value);
    void WriteBoolean(bool Value);
    //@}

    void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;

    // The properties Instance would be written with, in the writer's order.
    std::vector<TFormProperty> CurrentProperties(TComponent* Root, TComponent* Instance);
    // The same into Out (emptied first), whose room is used again.
    void CurrentProperties(TComponent* Root, TComponent* Instance, std::vector<TFormProperty>& Out);

private:
    TFormObject WriteComponent(TComponent* Instance);
    void WriteProperties(TObject* Instance, const std::string& Prefix, std::vector<TFormProperty>& Out);
    void Put(TFormValue V);

    const TStoredForm* FStored;
    std::vector<TFormProperty>* FOut = nullptr;
    std::vector<TFormValue*> FStack;  // open lists
};

// Reads a form file, text or binary (with or without resource header), into
// Root; with a context as a designer reads it (TReader).
void ReadComponentFromData(TComponent* Root, std::string_view Data, TStoredForm* Context = nullptr);
// Root as a form file; with the context it was read with, as that file was.
std::string WriteComponentToBinary(TComponent* Root, const TStoredForm* Stored = nullptr);
std::string WriteComponentToText(TComponent* Root, const TStoredForm* Stored = nullptr);


// Form resources linked into a program, found by the form's class name.
void RegisterFormResource(const std::string& ClassName, std::string_view Stream);
const std::string_view* FindFormResource(std::string_view ClassName);

} // namespace platform
