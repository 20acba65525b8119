/*
 * Turns parsed form records into live components and live components back into records, guided by
 * the published property tables of their classes. TReader finds or creates the component of a
 * record, sets its properties, queues references by name, and binds them once the whole tree is
 * built; after that it clears the reading flags and calls Loaded. TWriter walks the same tables
 * the other way, with TFormValue as the currency between the two. Properties outside the tables go
 * through DefineProperties, which calls back into the reader or writer at work. With a TStoredForm
 * context, many values that cannot be set are kept as the file gave them instead of ending the
 * read. The root, the queued references and the current value are fields, so a reader or writer
 * serves one root at a time.
 */
#include "platform/Stream/Filer.h"

#include <fstream>

#include <cstring>

#include <cstdio>

#include <cerrno>


#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Encoding.h"

namespace platform {

namespace {

// Thrown without saying where: ReadProperties catches it and puts the component and property in
// front of it, or at design time keeps the entry instead.
const char* const InvalidValue = "Invalid property value";

// The text of a string value as UTF-8, the platform's strings.
bool StringOf(const TFormValue& V, std::string& Out) {
    // A type that is not a string returns false and leaves Out untouched.
    switch (V.Type) {
    case vaUTF8String: Out = V.Bytes; return true;
    case vaString:
    case vaLString: Out = Latin1ToUtf8(V.Bytes); return true;  // a single-byte code page, read as Latin-1
    case vaWString: Out = Utf16ToUtf8(V.Bytes); return true;
    default: return false;
    }
}

// Takes integers up to 64 bits and checks no range; that is left to the caller, as
// TPropertyKinds::ReadInteger does with MinOrd and MaxOrd.
bool IntegerOf(const TFormValue& V, int64_t& Out) {
    switch (V.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: Out = V.Int; return true;
    default: return false;
    }
}

// ASCII text of up to 255 bytes becomes vaString and longer ASCII vaLString; one byte of 128 or
// more makes it vaUTF8String. StringOf reads the first two as Latin-1, so UTF-8 text must not be
// stored under them: the two bytes C3 A9 of one accented letter would come back as two characters.
TFormValue StringValue(const std::string& S) {
    TFormValue V;
    bool Ascii = std::all_of(S.begin(), S.end(), [](char C) { return static_cast<uint8_t>(C) < 128; });
    V.Type = !Ascii ? vaUTF8String : S.size() <= 255 ? vaString : vaLString;
    V.Bytes = S;
    return V;
}

TFormValue IntegerValue(int64_t I) {
    TFormValue V;
    V.Type = IntegerType(I);
    V.Int = I;
    return V;
}

TFormValue IdentValue(const std::string& S) {
    TFormValue V;
    V.Type = vaIdent;
    V.Bytes = S;
    return V;
}

// Used on names that come from a form file, so that a line break or other control character in
// them cannot split a message.
std::string Printable(const std::string& S) {
    if (S.size() > 200) return Excerpt(S, 200);  // a message quotes at most a line
    std::string Out;
    for (char C : S) Out += (static_cast<uint8_t>(C) < 32) ? '?' : C;
    return Out;
}

// Built on first use, so a registration made during static initialisation of another source file
// finds the map ready. The values are views: the map does not own the bytes.
std::unordered_map<std::string, std::string_view>& Resources() {
    static std::unordered_map<std::string, std::string_view> Map;
    return Map;
}

} // namespace

// ---------------------------------------------------------------- property kinds

// Every kind of published property, how it is read and how it is written,
// side by side. Read sets the property from a form-file value and returns
// false when the value does not fit the kind; Write gives the value to store
// and returns false when nothing is stored (the default, an empty string, a
// reference or handler the form cannot name).
struct TPropertyKinds {
    // Where a value came from, carried along for error messages. Where is a reference, so a TPlace
    // must not outlive the call it is passed to.
    struct TPlace {
        const TReader::TWhere& Where;
        uint32_t Place;
    };
    using TRead = bool (*)(TReader&, TObject*, const TPropInfo&, const TFormValue&, const TPlace&);
    using TWrite = bool (*)(TWriter&, TObject*, const TPropInfo&, TFormValue&);
    // One row of the table in For: the two directions of one kind, which must agree on the value
    // types they use.
    struct TKind {
        TRead Read;
        TWrite Write;
    };
    static const TKind& For(TPropKind Kind);

    // Integers, also by the names some of their values have (colours, cursors).
    // A number the property cannot hold is refused even at design time, where
    // other values it cannot take are kept as the file gave them: kept, it
    // would stand in for whatever the control is moved or sized to later.
    static bool ReadInteger(TReader& R, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace& At) {
        int64_t I = 0;
        // Fail raises EReadError, which ReadProperties passes on even at design time. Returning
        // false would become a plain Exception, which design time turns into a kept entry.
        if (V.Type == vaExtended || V.Type == vaDouble || V.Type == vaSingle || V.Type == vaCurrency)
            R.Fail("Error reading " + At.Where.Text() + ": " + P.Name + " holds whole numbers, not a fraction or a number this large",
                   At.Place);
        if (IntegerOf(V, I) || (V.Type == vaIdent && P.Idents && P.Idents->FromIdent(V.Bytes, I))) {
            // Both bounds are allowed values. With MinOrd 0 and MaxOrd 100, 100 is set and 101
            // stops the read with "101 is out of range (0 to 100)".
            if (I < P.MinOrd || I > P.MaxOrd)
                R.Fail("Error reading " + At.Where.Text() + ": " + std::to_string(I) + " is out of range (" +
                           std::to_string(P.MinOrd) + " to " + std::to_string(P.MaxOrd) + ")",
                       At.Place);
            P.SetOrd(T, I);
            return true;
        }
        return false;
    }
    static bool WriteInteger(TWriter&, TObject* O, const TPropInfo& P, TFormValue& Out) {
        int64_t V = P.GetOrd(O);
        // A value equal to the default is left out, so the reader relies on the component starting
        // with it. A property without a DefaultOrd is stored whatever its value.
        if (P.DefaultOrd && *P.DefaultOrd == V) return false;
        // An empty name means the value has none and is stored as a number; ReadInteger takes both
        // forms back.
        std::string Ident = P.Idents ? P.Idents->ToIdent(V) : std::string();
        Out = Ident.empty() ? IntegerValue(V) : IdentValue(Ident);
        return true;
    }

    static bool ReadBool(TReader&, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace&) {
        if (V.Type != vaTrue && V.Type != vaFalse) return false;
        P.SetOrd(T, V.Type == vaTrue);
        return true;
    }
    static bool WriteBool(TWriter&, TObject* O, const TPropInfo& P, TFormValue& Out) {
        int64_t V = P.GetOrd(O);
        if (P.DefaultOrd && *P.DefaultOrd == V) return false;
        Out.Type = V ? vaTrue : vaFalse;
        return true;
    }

    static bool ReadEnum(TReader&, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace&) {
        if (V.Type != vaIdent) return false;
        // Find answers a negative number for a name the enumeration does not have, and the value
        // is then refused without touching the property.
        int32_t Ordinal = P.Enum->Find(V.Bytes);
        if (Ordinal < 0) return false;
        P.SetOrd(T, Ordinal);
        return true;
    }
    static bool WriteEnum(TWriter&, TObject* O, const TPropInfo& P, TFormValue& Out) {
        int64_t V = P.GetOrd(O);
        if (P.DefaultOrd && *P.DefaultOrd == V) return false;
        // Stops the write rather than storing a bare number, which ReadEnum would refuse when the
        // form is read again.
        if (V < 0 || V >= static_cast<int64_t>(P.Enum->Names.size()))
            throw Exception("the value of " + P.Name + " has no name");
        Out = IdentValue(P.Enum->Names[static_cast<size_t>(V)]);
        return true;
    }

    // A set is the list of the names of its members, "[soInteractive, soSingleStep]".
    static bool ReadSet(TReader&, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace&) {
        if (V.Type != vaSet) return false;
        // The bits are gathered first and set once, so one unknown name leaves the whole property
        // as it was. Members with ordinals 0 and 2 give 1 | 4 = 5.
        uint64_t Bits = 0;
        for (const TFormValue& E : V.Items) {
            int32_t Ordinal = P.Enum->Find(E.Bytes);
            // The set is held in 64 bits, and shifting by 64 or more is undefined, so such
            // ordinals are refused before the shift.
            if (Ordinal < 0 || Ordinal >= 64) return false;
            Bits |= uint64_t{1} << Ordinal;
        }
        P.SetOrd(T, static_cast<int64_t>(Bits));
        return true;
    }
    static bool WriteSet(TWriter&, TObject* O, const TPropInfo& P, TFormValue& Out) {
        int64_t V = P.GetOrd(O);
        if (P.DefaultOrd && *P.DefaultOrd == V) return false;
        Out.Type = vaSet;
        // The reverse of ReadSet: 5 gives the names at 0 and 2. A bit that has no name is left
        // out, and an empty set that differs from the default is stored as a set without items.
        for (size_t E = 0; E < P.Enum->Names.size() && E < 64; ++E)
            if (static_cast<uint64_t>(V) & (uint64_t{1} << E)) Out.Items.push_back(IdentValue(P.Enum->Names[E]));
        return true;
    }

    static bool ReadString(TReader&, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace&) {
        std::string S;
        if (!StringOf(V, S)) return false;
        P.SetStr(T, S);
        return true;
    }
    static bool WriteString(TWriter&, TObject* O, const TPropInfo& P, TFormValue& Out) {
        std::string S = P.GetStr(O);
        if (S.empty()) return false;
        Out = StringValue(S);
        return true;
    }

    // A reference is a name, bound once the whole form is read; "Form2.Button1"
    // names a component of another form of the same owner.
    static bool ReadComponent(TReader& R, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace& At) {
        // Nil needs no lookup, so it is set at once instead of being queued.
        if (V.Type == vaNil) {
            P.SetRef(T, nullptr);
            return true;
        }
        if (V.Type != vaIdent) return false;
        // The component named may stand later in the file, so only the name is queued here. True
        // means the value has the right type; whether the name leads anywhere is decided in
        // ResolveFixups.
        R.AddFixup(T, P, V.Bytes, At.Where, At.Place);
        return true;
    }
    static bool WriteComponent(TWriter& W, TObject* O, const TPropInfo& P, TFormValue& Out) {
        TComponent* C = P.GetRef(O);
        if (!C || C->Name().empty()) return false;
        std::string Name = C->Name();
        // A component the root owns, or the root itself, is written by its plain name, "Button1".
        // One owned by another form gets that form's name in front, "Form2.Button1", and is not
        // stored when that owner is missing or unnamed, since the text could not lead back to it.
        if (C->Owner() != W.Root() && C != W.Root()) {
            if (!C->Owner() || C->Owner()->Name().empty()) return false;
            Name = C->Owner()->Name() + "." + Name;
        }
        Out = IdentValue(Name);
        return true;
    }

    // An event names a method the form publishes.
    static bool ReadMethod(TReader& R, TObject* T, const TPropInfo& P, const TFormValue& V, const TPlace&) {
        if (R.FContext) {
            // A designed form runs no code: the event keeps the name the file gives.
            if (R.FEntry) R.FEntry->Known = false;
            // Only the type of the value is checked here; a name the form's class does not publish
            // is accepted and kept.
            return V.Type == vaNil || V.Type == vaIdent;
        }
        // Accepted without touching the handler the event has.
        if (V.Type == vaNil) return true;
        if (V.Type != vaIdent) return false;
        // The method is looked for in the root's class, not in the class of the object whose event
        // it is, because handlers belong to the form.
        const TPublishedMethod* M = R.Root()->ClassType().FindMethod(V.Bytes);
        if (!M)
            throw Exception("the method " + Printable(V.Bytes) + " is not published by " +
                            std::string(R.Root()->ClassName()));
        if (!P.SetMethod(T, R.Root(), *M)) throw Exception("the method " + M->Name + " does not fit the event " + P.Name);
        return true;
    }
    static bool WriteMethod(TWriter& W, TObject* O, const TPropInfo& P, TFormValue& Out) {
        TMethodRef M = P.GetMethod(O);
        // The handler must be bound to the root being written, since reading binds it to the root
        // again.
        if (!M.Assigned || M.Data != W.Root()) return false;  // a handler without a name in the form is not stored
        const TPublishedMethod* Named = W.Root()->ClassType().FindMethodByCode(M.Code, M.Thunk);
        if (!Named) return false;
        Out = IdentValue(Named->Name);
        return true;
    }

    // An owned object is written as its own properties (TWriter::WriteProperties)
    // and read through dotted names; it has no value of its own.
    static bool ReadClass(TReader&, TObject*, const TPropInfo&, const TFormValue&, const TPlace&) { return false; }
    static bool WriteClass(TWriter&, TObject*, const TPropInfo&, TFormValue&) { return false; }
};

// The kind is the index, so the rows must stand in the order of TPropKind. The assertion checks
// only their number: two swapped rows would still compile, and each kind would then be read and
// written as the other.
const TPropertyKinds::TKind& TPropertyKinds::For(TPropKind Kind) {
    static const TKind Kinds[] = {
        {ReadInteger, WriteInteger},     // pkInteger
        {ReadBool, WriteBool},           // pkBool
        {ReadEnum, WriteEnum},           // pkEnum
        {ReadSet, WriteSet},             // pkSet
        {ReadString, WriteString},       // pkString
        {ReadComponent, WriteComponent}, // pkComponent
        {ReadMethod, WriteMethod},       // pkMethod
        {ReadClass, WriteClass},         // pkClass
    };
    static_assert(std::size(Kinds) == pkClass + 1);
    return Kinds[Kind];
}

// ---------------------------------------------------------------- TReader

void TReader::Fail(const std::string& What, uint32_t Place) const { throw EReadError(What, Place, FLines); }

namespace {
// What a program forgot when a form names a class nobody registered.
const char* const UnregisteredHint =
    "no class of that name is registered (statmach::RegisterStatmachClasses() registers the components "
    "and the platform's classes; a class of your own, platform::RegisterClass)";
} // namespace

// Fills a Root that the caller made and keeps. When the read fails, the components created on the
// way are freed, but Root itself stays, with whatever properties were already set on it.
void TReader::ReadRootComponent(TComponent* Root) {
    FRoot = Root;
    const TClassInfo* Stored = FindClass(FData.ClassName);
    // The names may differ when the stored class is a registered ancestor of Root's class, so a
    // form saved for a base class loads into one derived from it. With a context any class name is
    // accepted.
    bool Fits = SameText(FData.ClassName, Root->ClassName()) ||
                (Stored && Root->InheritsFrom(*Stored)) || FContext;
    if (!Fits && !Stored)
        Fail("the form file holds a " + Printable(FData.ClassName) + ", not a " + std::string(Root->ClassName()) +
                 ", and " + UnregisteredHint,
             FData.Where);
    if (!Fits)
        Fail("the form file holds a " + Printable(FData.ClassName) + ", not a " + std::string(Root->ClassName()),
             FData.Where);
    // Set before the first property, so that setters can tell a load from an ordinary change.
    Root->SetComponentStateFlag(csLoading, true);
    Root->SetComponentStateFlag(csReading, true);
    FLoading.push_back(Root);
    size_t Records = 0;
    // Counts the records below the root with a list of its own instead of recursion. A root with
    // two children, one of which has three, gives 5; the places that also hold the root reserve
    // one more.
    std::vector<const TFormObject*> Pending{&FData};
    while (!Pending.empty()) {
        const TFormObject* O = Pending.back();
        Pending.pop_back();
        Records += O->Children.size();
        for (const TFormObject& C : O->Children) Pending.push_back(&C);
    }
    Root->ReserveComponents(Records);
    if (FContext) FContext->Reserve(Records + 1);
    FCreated.reserve(Records);
    FLoading.reserve(Records + 1);
    try {
        // The file's name is taken only by an unnamed root, and only when its owner has no
        // component of that name yet. A second copy of a form under the same owner therefore stays
        // unnamed instead of clashing with the first.
        if (!FData.Name.empty() && Root->Name().empty() &&
            !(Root->Owner() && Root->Owner()->FindComponent(FData.Name)))
            Root->SetName(FData.Name);
        // The order matters: the root's own properties, then the children depth first, then the
        // references, which may name any component of the finished tree.
        ReadProperties(Root, FData);
        for (const TFormObject& Child : FData.Children) ReadComponent(Root, Child);
        ResolveFixups();
        // A field the form class publishes is a promise that the form has
        // such a component: a misspelt one would stay nil until it is used.
        if (!FContext)
            for (const TPublishedField& Field : Root->ClassType().Fields())
                if (!Root->FindComponent(Field.Name))
                    Fail("the form has no component " + Field.Name + " for the field " + Field.Name + " of " +
                             std::string(Root->ClassName()),
                         FData.Where);
    } catch (...) {
        // Freeing first means the components go while Root is still marked as loading. FreeCreated
        // also empties FLoading, so Root's two flags have to be cleared by hand.
        FreeCreated();
        Root->SetComponentStateFlag(csReading, false);
        Root->SetComponentStateFlag(csLoading, false);
        throw;
    }
    // Two separate loops, so that no component in the list is still marked as reading when the
    // first Loaded runs. The root comes first, then the others in the order they were created, a
    // parent before its children.
    for (TComponent* C : FLoading) C->SetComponentStateFlag(csReading, false);
    for (TComponent* C : FLoading) C->Loaded();
    // Taken after the last Loaded, so that what Loaded changed belongs to the baseline and does
    // not look like a later edit.
    if (FContext && FContext->Writable()) TakeBaselines();
}

// Uses FData only as a holder of children: its own class, name and properties are not read. The
// result holds one entry for a child made directly on Parent and none for what sits inside it; on
// failure everything created is freed.
std::vector<TComponent*> TReader::ReadChildren(TComponent* Root, TComponent* Parent) {
    FRoot = Root;
    std::vector<TComponent*> Made;
    Root->ReserveComponents(FData.Children.size());
    try {
        for (const TFormObject& Child : FData.Children) {
            // ReadComponent enters a new component in FCreated before it reads its children. If 4
            // were there before and a child with two nested controls brings the count to 7, entry
            // 4 is the child itself.
            size_t Before = FCreated.size();
            ReadComponent(Parent, Child);
            if (FCreated.size() > Before) Made.push_back(FCreated[Before]);
        }
        ResolveFixups();
    } catch (...) {
        FreeCreated();
        throw;
    }
    for (TComponent* C : FLoading) C->SetComponentStateFlag(csReading, false);
    for (TComponent* C : FLoading) C->Loaded();
    if (FContext && FContext->Writable()) TakeBaselines();
    return Made;
}

void TReader::FreeCreated() {
    // The newest first, so a control goes before the window it sits on.
    while (!FCreated.empty()) {
        TComponent* C = FCreated.back();
        FCreated.pop_back();
        // The context must drop its record while the component still exists, or it would be left
        // with a pointer to a freed one.
        if (FContext) FContext->Forget(C);
        TObject::Free(C);
    }
    // May also hold the root, which is not freed here.
    FLoading.clear();
}

// Handles a record in one of three ways: it changes a component the root already has, puts a
// placeholder for one that cannot be built, or creates a new one. Except for a placeholder, the
// properties and then the children follow, recursively.
void TReader::ReadComponent(TComponent* Parent, const TFormObject& Record) {
    std::string Label = Record.Name.empty() ? Printable(Record.ClassName) : Printable(Record.Name);
    TComponent* Instance = nullptr;
    // Such a record describes changes to a component that already exists, so it is found by name
    // and not created. It does not enter FCreated or FLoading, so a failed read does not free it
    // and Loaded is not called on it here.
    const bool Inherited = Record.Flags & (ffInherited | ffInline);
    const TClassInfo* Class = Inherited ? nullptr : FindClass(Record.ClassName);
    if (Inherited) Instance = FRoot->FindComponent(Record.Name);
    // At design time what cannot be built is kept as it is, in its place.
    const bool Buildable = Inherited ? Instance != nullptr : Class && Class->Factory();
    if (!Buildable && FContext && FContext->Placeholders) {
        TComponent* Holder = nullptr;
        try {
            // The placeholder gets the whole record, so neither its properties nor its children
            // are read here; TWriter::WriteComponent gives the held record back. It is not added
            // to FLoading and so gets no Loaded call and no baseline.
            Holder = FContext->Placeholders(FRoot, Record);
            // Entered before the name and parent are set, so that a failure in either still frees
            // it.
            FCreated.push_back(Holder);
            Holder->SetName(Record.Name);
            Holder->SetParentComponent(Parent);
        } catch (const Exception& E) {
            Fail("Error reading " + Label + ": " + E.Message(), Record.Where);
        }
        return;
    }
    if (Inherited) {
        if (!Instance) Fail("the inherited component " + Label + " is not in the form", Record.Where);
    } else {
        if (!Class) Fail("Class " + Printable(Record.ClassName) + " not found: " + UnregisteredHint, Record.Where);
        if (!Class->Factory()) Fail("Class " + Printable(Record.ClassName) + " cannot be created by name", Record.Where);
        try {
            // The factory gets the root, however deep the record is nested; the place in the tree
            // comes from SetParentComponent below.
            Instance = Class->Factory()(FRoot);
        } catch (const Exception& E) {
            Fail("cannot create " + Label + ": " + E.Message(), Record.Where);
        }
        // From here on FreeCreated is responsible for it, whichever later step fails.
        FCreated.push_back(Instance);
        Instance->SetComponentStateFlag(csLoading, true);
        Instance->SetComponentStateFlag(csReading, true);
        FLoading.push_back(Instance);
        try {
            Instance->SetName(Record.Name);
            // Fills the field of the form object that carries the component's name. A field of an
            // unfitting type ends the read, except at design time, where it is passed over.
            if (const TPublishedField* Field = FRoot->ClassType().FindField(Record.Name))
                if (!Field->Set(FRoot, Instance) && !FContext)
                    throw Exception("the field " + Record.Name + " of " + std::string(FRoot->ClassName()) +
                                    " cannot hold a " + Record.ClassName);
            Instance->SetParentComponent(Parent);
        } catch (const EReadError&) {
            // Already carries its text and place; the handler below would wrap it a second time.
            throw;
        } catch (const Exception& E) {
            Fail("Error reading " + Label + ": " + E.Message(), Record.Where);
        }
    }
    ReadProperties(Instance, Record);
    for (const TFormObject& Child : Record.Children) ReadComponent(Instance, Child);
}

void TReader::ReadProperties(TComponent* Instance, const TFormObject& Record) {
    const std::vector<TFormProperty>& Properties = Record.Properties;
    TStoredComponent* Stored = nullptr;
    if (FContext) {
        // Everything the file says is kept, in its order, whether it can be set or not.
        Stored = &FContext->Start(Instance);
        // Shares the parsed form with the reader, because the Source of the entries below points
        // into it and is needed after the read.
        Stored->Data = FKeep;
        Stored->ClassName = Record.ClassName;
        Stored->Flags = Record.Flags;
        Stored->HasPrefix = Record.HasPrefix;
        Stored->Position = Record.Position;
        Stored->PositionType = Record.PositionType;
        Stored->Entries.reserve(Properties.size());  // fixups point into it
    }
    for (const TFormProperty& P : Properties) {
        if (Stored) {
            // An entry starts as known and loses that mark when its value cannot be set. FEntry
            // lets the property kinds and queued references reach the entry being read.
            FEntry = &Stored->Entries.emplace_back();
            FEntry->Source = &P;
            FEntry->Known = true;
        }
        try {
            ReadProperty(Instance, P);
        } catch (const EReadError&) {
            FEntry = nullptr;
            throw;
        } catch (const Exception& E) {
            // An unknown property or a value of the wrong type ends up here. At design time only
            // this entry is marked and the loop goes on; otherwise the message gets the component,
            // the property and the place.
            if (Stored) {
                Stored->Entries.back().Known = false;  // kept as the file gave it
                continue;
            }
            std::string Owner = Instance->Name().empty() ? std::string(Instance->ClassName()) : Instance->Name();
            Fail("Error reading " + Owner + "." + Printable(P.Name) + ": " + E.Message(), P.Where);
        }
    }
    // Cleared so that a reference queued later is not tied to the last entry of this component.
    FEntry = nullptr;
}

// Gives "Button1.Font.Size", or the class name in front when the component has no name.
std::string TReader::TWhere::Text() const {
    return (Owner->Name().empty() ? std::string(Owner->ClassName()) : Owner->Name()) + "." + Printable(*Property);
}

void TReader::ReadProperty(TComponent* Instance, const TFormProperty& P) {
    const TWhere Where{Instance, &P.Name};
    TObject* Target = Instance;
    std::string_view Path = P.Name;
    // Walks a dotted name through owned objects. For "Font.Size" the first step needs Font to be
    // of kind pkClass, moves Target to that object and leaves "Size" as the path to look up.
    for (size_t Dot; (Dot = Path.find('.')) != std::string_view::npos;) {
        const TPropInfo* Outer = Target->ClassType().FindProperty(Path.substr(0, Dot));
        if (!Outer || Outer->Kind != pkClass) throw Exception("Property " + Printable(P.Name) + " does not exist");
        Target = Outer->GetObj(Target);
        if (!Target) throw Exception("Property " + Printable(P.Name) + " does not exist");
        Path = Path.substr(Dot + 1);
    }
    if (const TPropInfo* Prop = Target->ClassType().FindProperty(Path)) {
        SetValue(Target, *Prop, P.Value, Where, P.Where);
        return;
    }
    // Not published: perhaps a property the component stores itself.
    FDefinedName = &P.Name;
    FDefinedFound = false;
    FValue = &P.Value;
    FValueTaken = false;
    FLists.clear();
    FPlace = P.Where;
    // FDefinedName and FValue point into the record being read, so they are cleared on success and
    // failure alike; outside this call Peek then refuses to read.
    auto Reset = [this] {
        FDefinedName = nullptr;
        FValue = nullptr;
        FLists.clear();
    };
    try {
        // The component names each property it stores itself through DefineProperty, which runs
        // the read callback of the one that matches FDefinedName.
        if (auto* Persistent = dynamic_cast<TPersistent*>(Target)) Persistent->DefineProperties(*this);
    } catch (...) {
        Reset();
        throw;
    }
    bool Found = FDefinedFound;
    Reset();
    if (!Found) throw Exception("Property " + Printable(P.Name) + " does not exist");
}

void TReader::SetValue(TObject* Target, const TPropInfo& Prop, const TFormValue& V, const TWhere& Where,
                       uint32_t Place) {
    if (!TPropertyKinds::For(Prop.Kind).Read(*this, Target, Prop, V, {Where, Place})) throw Exception(InvalidValue);
}

void TReader::AddFixup(TObject* Instance, const TPropInfo& Property, const std::string& Name, const TWhere& Where,
                       uint32_t Place) {
    // The entry goes along so that ResolveFixups can mark it later, when FEntry has long moved on
    // to another property.
    FFixups.push_back({Instance, &Property, Name, Where, Place, FEntry});
}

// Sets a single property on an existing component, through the same steps as a full read. Errors
// reach the caller without the component's name and place that ReadProperties would add.
void TReader::SetProperty(TComponent* Root, TComponent* Instance, const TFormProperty& Property,
                          TStoredForm* Context) {
    static const TFormObject Nothing;
    TReader R(Nothing, true, Context);
    R.FRoot = Root;
    const TPropInfo* Info = Instance->ClassType().FindProperty(Property.Name);
    if (Info && Info->Kind == pkMethod && Context) {
        // A designed form binds no code: the stored name is what changes.
        if (Property.Value.Type != vaIdent && Property.Value.Type != vaNil) throw Exception(InvalidValue);
        if (Property.Value.Type == vaIdent && !IsValidIdent(Property.Value.Bytes))
            throw Exception("'" + Printable(Property.Value.Bytes) + "' is not a valid method name");
        Context->SetEventName(Instance, Info->Name, Property.Value);
        return;
    }
    R.ReadProperty(Instance, Property);
    R.ResolveFixups();
    // Recorded last, so the context hears of the change only when both the value and any reference
    // in it were accepted.
    if (Context) Context->PropertySet(Instance, Property);
}

// Notes for each loaded component what a write would give right after loading. The writer has no
// stored form, so these are the plain current values; the one list is emptied and refilled by
// CurrentProperties.
void TReader::TakeBaselines() {
    TWriter Writer;
    std::vector<TFormProperty> Current;
    for (TComponent* C : FLoading) {
        Writer.CurrentProperties(FRoot, C, Current);
        FContext->TakeBaseline(C, Current);
    }
}

void TReader::ResolveFixups() {
    for (const TFixup& F : FFixups) {
        TComponent* Found = nullptr;
        // For "Form2.Button1" the dot is at 5: characters 0 to 4 name the form and those from 6 on
        // the component in it. A name without a dot is compared with the root first, then looked
        // up among the root's components.
        size_t Dot = F.Name.find('.');
        if (Dot == std::string::npos) {
            Found = SameText(F.Name, FRoot->Name())
                        ? FRoot
                        : FRoot->FindComponent(F.Name);
        } else if (TComponent* Owner = FRoot->Owner()) {
            // "OtherForm.Button1": a component of another form of the same owner.
            if (TComponent* Form = Owner->FindComponent(std::string_view(F.Name).substr(0, Dot)))
                Found = Form->FindComponent(std::string_view(F.Name).substr(Dot + 1));
        }
        if (F.Entry && (!Found || !Found->InheritsFrom(*F.Property->RefClass))) {
            F.Entry->Known = false;  // at design time a reference to nothing here is kept as written
            continue;
        }
        if (!Found) Fail("Error reading " + F.Where.Text() + ": the component " + Printable(F.Name) + " is not in the form", F.Place);
        // SetRef is given a plain TComponent, so its class is checked against the property's
        // before the call.
        if (!Found->InheritsFrom(*F.Property->RefClass))
            Fail("Error reading " + F.Where.Text() + ": " + F.Name + " is a " + std::string(Found->ClassName()) + ", not a " +
                     F.Property->RefClass->Name(),
                 F.Place);
        try {
            F.Property->SetRef(F.Instance, Found);
        } catch (const Exception& E) {
            if (F.Entry) {
                F.Entry->Known = false;
                continue;
            }
            Fail("Error reading " + F.Where.Text() + ": " + E.Message(), F.Place);
        }
    }
    FFixups.clear();
}

// Called for each name a component defines; only the first that matches the name being read,
// ignoring case, takes the value. A match without a read callback still counts as found, so the
// property is accepted and its value passed over.
void TReader::DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                             const std::function<void(TWriter&)>&, bool) {
    if (!FDefinedName || FDefinedFound) return;
    if (!SameText(Name, *FDefinedName)) return;
    FDefinedFound = true;
    if (ReadData) ReadData(*this);
}

// Looks at the next value without using it up: the property's single value outside a list, or the
// item under the cursor of the innermost open list. Reading past either end raises an Exception.
const TFormValue& TReader::Peek() const {
    if (!FValue) throw Exception("no property is being read");
    if (FLists.empty()) {
        if (FValueTaken) throw Exception(InvalidValue);
        return *FValue;
    }
    const TCursor& C = FLists.back();
    if (C.Index >= C.List->Items.size()) throw Exception(InvalidValue);
    return C.List->Items[C.Index];
}

// The reference points into the form record, so it stays good after the cursor has moved on.
const TFormValue& TReader::Take() {
    const TFormValue& V = Peek();
    if (FLists.empty())
        FValueTaken = true;
    else
        ++FLists.back().Index;
    return V;
}

// Unlike Peek this does not throw: vaNull says that nothing is left, which is what EndOfList
// tests.
TValueType TReader::NextValue() const {
    if (!FValue) return vaNull;
    if (FLists.empty()) return FValueTaken ? vaNull : FValue->Type;
    const TCursor& C = FLists.back();
    return C.Index < C.List->Items.size() ? C.List->Items[C.Index].Type : vaNull;
}

void TReader::ReadListBegin() {
    const TFormValue& V = Peek();
    if (V.Type != vaList) throw Exception(InvalidValue);
    // Moves the outer cursor past the list before the inner one is opened. The other way round,
    // Take would use up the first item inside, and the outer list would meet this list again after
    // ReadListEnd.
    Take();
    FLists.push_back({&V, 0});
}

bool TReader::EndOfList() const { return NextValue() == vaNull; }

void TReader::ReadListEnd() {
    // All items must have been read: a list longer than its reader expects is an error, not
    // silently cut.
    if (FLists.empty() || !EndOfList()) throw Exception(InvalidValue);
    FLists.pop_back();
}

int32_t TReader::ReadInteger() {
    const TFormValue& V = Peek();
    // vaInt64 is refused because the result has 32 bits. The type is checked before Take, so a
    // refused value remains the next one.
    if (V.Type != vaInt8 && V.Type != vaInt16 && V.Type != vaInt32) throw Exception(InvalidValue);
    Take();
    return static_cast<int32_t>(V.Int);
}

std::string TReader::ReadString() {
    std::string S;
    if (!StringOf(Peek(), S)) throw Exception(InvalidValue);
    Take();
    return S;
}

std::string TReader::ReadIdent() {
    const TFormValue& V = Peek();
    // True, False and nil have value types of their own in a form, so they are turned back into
    // the words.
    switch (V.Type) {
    case vaIdent: Take(); return V.Bytes;
    case vaFalse: Take(); return "False";
    case vaTrue: Take(); return "True";
    case vaNil: Take(); return "nil";
    default: throw Exception(InvalidValue);
    }
}

bool TReader::ReadBoolean() {
    const TFormValue& V = Peek();
    if (V.Type != vaTrue && V.Type != vaFalse) throw Exception(InvalidValue);
    Take();
    return V.Type == vaTrue;
}

// A list counts as one value and is skipped with everything in it.
void TReader::SkipValue() { Take(); }

// ---------------------------------------------------------------- TWriter

TFormObject TWriter::WriteRootComponent(TComponent* Root) {
    FRoot = Root;
    return WriteComponent(Root);
}

// Writes one component and what sits in it. Root still matters: it decides which references need a
// form name in front and which handlers can be named.
TFormObject TWriter::WriteComponentOf(TComponent* Root, TComponent* Component) {
    FRoot = Root;
    return WriteComponent(Component);
}

std::vector<TFormProperty> TWriter::CurrentProperties(TComponent* Root, TComponent* Instance) {
    std::vector<TFormProperty> Out;
    Out.reserve(8);  // a control writes a handful; grown one by one, each is moved several times
    CurrentProperties(Root, Instance, Out);
    return Out;
}

void TWriter::CurrentProperties(TComponent* Root, TComponent* Instance, std::vector<TFormProperty>& Out) {
    // The first root stays for the writer's lifetime; a different Root passed later has no effect.
    if (!FRoot) FRoot = Root;
    Out.clear();
    Instance->SetComponentStateFlag(csWriting, true);
    try {
        WriteProperties(Instance, "", Out);
        // Set only around DefineProperties, since DefineProperty does nothing without it. The
        // defined properties therefore follow the published ones in the result.
        FOut = &Out;
        Instance->DefineProperties(*this);
        FOut = nullptr;
    } catch (...) {
        FOut = nullptr;
        Instance->SetComponentStateFlag(csWriting, false);
        throw;
    }
    Instance->SetComponentStateFlag(csWriting, false);
}

TFormObject TWriter::WriteComponent(TComponent* Instance) {
    // A placeholder returns the record it was given, children included, so what could not be built
    // is written as it was read.
    if (auto* Holder = dynamic_cast<const TRecordHolder*>(Instance)) return Holder->HeldRecord();
    TFormObject O;
    O.ClassName = std::string(Instance->ClassName());
    O.Name = Instance->Name();
    O.Properties = CurrentProperties(FRoot, Instance);
    if (const TStoredComponent* Stored = FStored ? FStored->Find(Instance) : nullptr) {
        O.Properties = FStored->Merge(Instance, std::move(O.Properties));
        // The spelling the file gave; a component that came from no file has none.
        if (!Stored->ClassName.empty() && (SameText(Stored->ClassName, O.ClassName) || Instance == FRoot))
            O.ClassName = Stored->ClassName;
        // The flags must survive a save: ReadComponent decides by them whether to look a component
        // up or create it.
        O.Flags = Stored->Flags;
        O.HasPrefix = Stored->HasPrefix;
        O.Position = Stored->Position;
        O.PositionType = Stored->PositionType;
    }
    // What sits in this component: for the root, first what it owns outside
    // any parent; then, for a window, the controls on it that the root owns.
    Instance->GetChildren([&](TComponent* C) { O.Children.push_back(WriteComponent(C)); }, FRoot);
    return O;
}

// Appends to Out in the order of the class's property table, going into owned objects as it meets
// them.
void TWriter::WriteProperties(TObject* Instance, const std::string& Prefix, std::vector<TFormProperty>& Out) {
    for (const auto& Shared : Instance->ClassType().Properties()) {
        const TPropInfo& P = *Shared;
        if (P.NeverStored) continue;
        // Asked before the kind is looked at, so it can also leave out an owned object with all
        // its properties.
        if (P.StoredWhen && !P.StoredWhen(Instance)) continue;
        if (P.Kind == pkClass) {
            // An owned object's own properties, with dotted names.
            if (TPersistent* Sub = P.GetObj(Instance)) WriteProperties(Sub, Prefix + P.Name + ".", Out);
            continue;
        }
        TFormProperty Prop;
        Prop.Name = Prefix + P.Name;
        if (!TPropertyKinds::For(P.Kind).Write(*this, Instance, P, Prop.Value)) continue;
        Out.push_back(std::move(Prop));
    }
}

void TWriter::DefineProperty(const std::string& Name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& WriteData, bool HasData) {
    if (!HasData || !WriteData || !FOut) return;
    TFormProperty P;
    P.Name = Name;
    // The property is added before its value exists, because Put stores into the last entry of
    // FOut.
    FOut->push_back(std::move(P));
    FStack.clear();
    size_t Index = FOut->size() - 1;
    try {
        WriteData(*this);
    } catch (...) {
        // Takes the entry out again, so no property is left with a missing or half-built value.
        FOut->erase(FOut->begin() + static_cast<ptrdiff_t>(Index));
        FStack.clear();
        throw;
    }
    FStack.clear();
}

// Inside an open list the value is appended to the innermost one; otherwise it becomes the value
// of the property, replacing one put there before.
void TWriter::Put(TFormValue V) {
    if (!FOut || FOut->empty()) throw Exception("a value written outside a defined property");
    if (!FStack.empty()) {
        FStack.back()->Items.push_back(std::move(V));
        return;
    }
    FOut->back().Value = std::move(V);
}

void TWriter::WriteListBegin() {
    TFormValue List;
    List.Type = vaList;
    Put(std::move(List));
    // The list was moved into its place, so its address has to be taken there. It stays good while
    // the list is open, because new items go only to the innermost list: in (1 (2 3) 4) the outer
    // list does not grow until the inner one is closed, so its items are not moved under the
    // pointer.
    TFormValue& Placed = FStack.empty() ? FOut->back().Value : FStack.back()->Items.back();
    FStack.push_back(&Placed);
}

void TWriter::WriteListEnd() {
    if (!FStack.empty()) FStack.pop_back();
}

void TWriter::WriteInteger(int64_t Value) { Put(IntegerValue(Value)); }
void TWriter::WriteString(const std::string& Value) { Put(StringValue(Value)); }
void TWriter::WriteIdent(const std::string& Value) { Put(IdentValue(Value)); }
void TWriter::WriteBoolean(bool Value) {
    TFormValue V;
    V.Type = Value ? vaTrue : vaFalse;
    Put(std::move(V));
}

// ---------------------------------------------------------------- helpers

void ReadComponentFromData(TComponent* Root, std::string_view Data, TStoredForm* Context) {
    // The format is recognised from the data itself, so callers pass text and binary forms alike.
    const bool Binary = IsBinaryForm(Data);
    TFormObject Form = Binary ? ReadBinaryForm(StripResourceHeader(Data)) : ReadTextForm(Data);
    if (!Context) {
        // The parsed form lives only in this function, which is enough here: without a context
        // nothing keeps pointers into it after the read.
        TReader(Form, !Binary, nullptr).ReadRootComponent(Root);
        return;
    }
    // The context's records point into the parsed form, which they keep.
    TReader(std::make_shared<const TFormObject>(std::move(Form)), !Binary, Context).ReadRootComponent(Root);
}

// With Stored, what the file said about its components is merged into the result; without it only
// the current state is written.
std::string WriteComponentToBinary(TComponent* Root, const TStoredForm* Stored) {
    return WriteBinaryForm(TWriter(Stored).WriteRootComponent(Root));
}

std::string WriteComponentToText(TComponent* Root, const TStoredForm* Stored) {
    return WriteTextForm(TWriter(Stored).WriteRootComponent(Root));
}

// The key goes through LowerKey here and in FindFormResource, so the case of the name does not
// matter, and a second registration replaces the first. Only the view is stored, so the bytes must
// stay in memory as long as the form may be looked up.
void RegisterFormResource(const std::string& ClassName, std::string_view Stream) {
    Resources()[LowerKey(ClassName)] = Stream;
}

// Null when no form is registered under the name. The pointer leads into the map and survives
// later insertions, but registering the same class again changes the view it shows.
const std::string_view* FindFormResource(std::string_view ClassName) {
    auto Found = Resources().find(LowerKey(ClassName));
    return Found == Resources().end() ? nullptr : &Found->second;
}

} // namespace platform
