#include "platform/Stream/Filer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Encoding.h"

namespace platform {

namespace {

const char* const InvalidValue = "Invalid property value";

// The text of a string value as UTF-8, the platform's strings.
bool StringOf(const TFormValue& V, std::string& Out) {
    switch (V.Type) {
    case vaUTF8String: Out = V.Bytes; return true;
    case vaString:
    case vaLString:
        Out.clear();
        for (char C : V.Bytes) AppendUtf8(Out, static_cast<uint8_t>(C));  // a single-byte code page, read as Latin-1
        return true;
    case vaWString: {
        Out.clear();
        size_t N = V.Bytes.size() / 2;
        for (size_t I = 0; I < N; ++I) {
            uint32_t U = static_cast<uint8_t>(V.Bytes[2 * I]) | (static_cast<uint8_t>(V.Bytes[2 * I + 1]) << 8);
            if (U >= 0xD800 && U <= 0xDBFF && I + 1 < N) {
                uint32_t L = static_cast<uint8_t>(V.Bytes[2 * I + 2]) | (static_cast<uint8_t>(V.Bytes[2 * I + 3]) << 8);
                if (L >= 0xDC00 && L <= 0xDFFF) {
                    U = 0x10000 + ((U - 0xD800) << 10) + (L - 0xDC00);
                    ++I;
                }
            }
            AppendUtf8(Out, U);
        }
        return true;
    }
    default: return false;
    }
}

bool IntegerOf(const TFormValue& V, int64_t& Out) {
    switch (V.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: Out = V.Int; return true;
    default: return false;
    }
}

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

std::string Printable(const std::string& S) {
    std::string Out;
    for (char C : S) Out += (static_cast<uint8_t>(C) < 32) ? '?' : C;
    return Out;
}

std::unordered_map<std::string, std::string_view>& Resources() {
    static std::unordered_map<std::string, std::string_view> Map;
    return Map;
}

std::string Lower(std::string_view S) {
    std::string K(S);
    for (char& C : K) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return K;
}

} // namespace

// ---------------------------------------------------------------- TReader

void TReader::Fail(const std::string& What, uint32_t Place) const { throw EReadError(What, Place, FLines); }

void TReader::ReadRootComponent(TComponent* Root) {
    FRoot = Root;
    const TClassInfo* Stored = FindClass(FData.ClassName);
    bool Fits = strcasecmp(FData.ClassName.c_str(), std::string(Root->ClassName()).c_str()) == 0 ||
                (Stored && Root->InheritsFrom(*Stored));
    if (!Fits)
        Fail("the form file holds a " + Printable(FData.ClassName) + ", not a " + std::string(Root->ClassName()),
             FData.Where);
    Root->SetComponentStateFlag(csLoading, true);
    Root->SetComponentStateFlag(csReading, true);
    FLoading.push_back(Root);
    size_t Records = 0;
    std::vector<const TFormObject*> Pending{&FData};
    while (!Pending.empty()) {
        const TFormObject* O = Pending.back();
        Pending.pop_back();
        Records += O->Children.size();
        for (const TFormObject& C : O->Children) Pending.push_back(&C);
    }
    Root->ReserveComponents(Records);
    FCreated.reserve(Records);
    FLoading.reserve(Records + 1);
    try {
        if (!FData.Name.empty() && Root->Name().empty() &&
            !(Root->Owner() && Root->Owner()->FindComponent(FData.Name)))
            Root->SetName(FData.Name);
        ReadProperties(Root, FData.Properties);
        for (const TFormObject& Child : FData.Children) ReadComponent(Root, Child);
        ResolveFixups();
    } catch (...) {
        FreeCreated();
        Root->SetComponentStateFlag(csReading, false);
        Root->SetComponentStateFlag(csLoading, false);
        throw;
    }
    for (TComponent* C : FLoading) C->SetComponentStateFlag(csReading, false);
    for (TComponent* C : FLoading) C->Loaded();
}

void TReader::FreeCreated() {
    // The newest first, so a control goes before the window it sits on.
    while (!FCreated.empty()) {
        TComponent* C = FCreated.back();
        FCreated.pop_back();
        TObject::Free(C);
    }
    FLoading.clear();
}

void TReader::ReadComponent(TComponent* Parent, const TFormObject& Record) {
    std::string Label = Record.Name.empty() ? Printable(Record.ClassName) : Printable(Record.Name);
    TComponent* Instance = nullptr;
    if (Record.Flags & (ffInherited | ffInline)) {
        Instance = FRoot->FindComponent(Record.Name);
        if (!Instance) Fail("the inherited component " + Label + " is not in the form", Record.Where);
    } else {
        const TClassInfo* Class = FindClass(Record.ClassName);
        if (!Class || !Class->Factory()) Fail("Class " + Printable(Record.ClassName) + " not found", Record.Where);
        try {
            Instance = Class->Factory()(FRoot);
        } catch (const Exception& E) {
            Fail("cannot create " + Label + ": " + E.Message(), Record.Where);
        }
        FCreated.push_back(Instance);
        Instance->SetComponentStateFlag(csLoading, true);
        Instance->SetComponentStateFlag(csReading, true);
        FLoading.push_back(Instance);
        try {
            Instance->SetName(Record.Name);
            if (const TPublishedField* Field = FRoot->ClassType().FindField(Record.Name))
                if (!Field->Set(FRoot, Instance))
                    throw Exception("the field " + Record.Name + " of " + std::string(FRoot->ClassName()) +
                                    " cannot hold a " + Record.ClassName);
            Instance->SetParentComponent(Parent);
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& E) {
            Fail("Error reading " + Label + ": " + E.Message(), Record.Where);
        }
    }
    ReadProperties(Instance, Record.Properties);
    for (const TFormObject& Child : Record.Children) ReadComponent(Instance, Child);
}

void TReader::ReadProperties(TComponent* Instance, const std::vector<TFormProperty>& Properties) {
    for (const TFormProperty& P : Properties) {
        try {
            ReadProperty(Instance, P);
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& E) {
            std::string Owner = Instance->Name().empty() ? std::string(Instance->ClassName()) : Instance->Name();
            Fail("Error reading " + Owner + "." + Printable(P.Name) + ": " + E.Message(), P.Where);
        }
    }
}

void TReader::ReadProperty(TComponent* Instance, const TFormProperty& P) {
    std::string Owner = Instance->Name().empty() ? std::string(Instance->ClassName()) : Instance->Name();
    std::string Where = Owner + "." + Printable(P.Name);
    TObject* Target = Instance;
    std::string_view Path = P.Name;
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
    auto Reset = [this] {
        FDefinedName = nullptr;
        FValue = nullptr;
        FLists.clear();
    };
    try {
        if (auto* Persistent = dynamic_cast<TPersistent*>(Target)) Persistent->DefineProperties(*this);
    } catch (...) {
        Reset();
        throw;
    }
    bool Found = FDefinedFound;
    Reset();
    if (!Found) throw Exception("Property " + Printable(P.Name) + " does not exist");
}

void TReader::SetValue(TObject* Target, const TPropInfo& Prop, const TFormValue& V, const std::string& Where,
                       uint32_t Place) {
    int64_t I = 0;
    switch (Prop.Kind) {
    case pkInteger:
        if (IntegerOf(V, I)) {
            Prop.SetOrd(Target, I);
            return;
        }
        if (V.Type == vaIdent && Prop.Idents && Prop.Idents->FromIdent(V.Bytes, I)) {
            Prop.SetOrd(Target, I);
            return;
        }
        break;
    case pkBool:
        if (V.Type == vaTrue || V.Type == vaFalse) {
            Prop.SetOrd(Target, V.Type == vaTrue);
            return;
        }
        break;
    case pkEnum:
        if (V.Type == vaIdent) {
            int32_t Ordinal = Prop.Enum->Find(V.Bytes);
            if (Ordinal >= 0) {
                Prop.SetOrd(Target, Ordinal);
                return;
            }
        }
        break;
    case pkSet:
        if (V.Type == vaSet) {
            uint64_t Bits = 0;
            for (const TFormValue& E : V.Items) {
                int32_t Ordinal = Prop.Enum->Find(E.Bytes);
                if (Ordinal < 0 || Ordinal >= 64) throw Exception(InvalidValue);
                Bits |= uint64_t{1} << Ordinal;
            }
            Prop.SetOrd(Target, static_cast<int64_t>(Bits));
            return;
        }
        break;
    case pkString: {
        std::string S;
        if (StringOf(V, S)) {
            Prop.SetStr(Target, S);
            return;
        }
        break;
    }
    case pkComponent:
        if (V.Type == vaNil) {
            Prop.SetRef(Target, nullptr);
            return;
        }
        if (V.Type == vaIdent) {
            FFixups.push_back({Target, &Prop, V.Bytes, Where, Place});
            return;
        }
        break;
    case pkMethod:
        if (V.Type == vaNil) return;
        if (V.Type == vaIdent) {
            const TPublishedMethod* M = FRoot->ClassType().FindMethod(V.Bytes);
            if (!M)
                throw Exception("the method " + Printable(V.Bytes) + " is not published by " +
                                std::string(FRoot->ClassName()));
            if (!Prop.SetMethod(Target, FRoot, *M))
                throw Exception("the method " + M->Name + " does not fit the event " + Prop.Name);
            return;
        }
        break;
    case pkClass: break;
    }
    throw Exception(InvalidValue);
}

void TReader::ResolveFixups() {
    for (const TFixup& F : FFixups) {
        TComponent* Found = nullptr;
        size_t Dot = F.Name.find('.');
        if (Dot == std::string::npos) {
            Found = F.Name.size() == FRoot->Name().size() && strcasecmp(F.Name.c_str(), FRoot->Name().c_str()) == 0
                        ? FRoot
                        : FRoot->FindComponent(F.Name);
        } else if (TComponent* Owner = FRoot->Owner()) {
            // "OtherForm.Button1": a component of another form of the same owner.
            if (TComponent* Form = Owner->FindComponent(std::string_view(F.Name).substr(0, Dot)))
                Found = Form->FindComponent(std::string_view(F.Name).substr(Dot + 1));
        }
        if (!Found) Fail("Error reading " + F.Where + ": the component " + Printable(F.Name) + " is not in the form", F.Place);
        if (!Found->InheritsFrom(*F.Property->RefClass))
            Fail("Error reading " + F.Where + ": " + F.Name + " is a " + std::string(Found->ClassName()) + ", not a " +
                     F.Property->RefClass->Name(),
                 F.Place);
        try {
            F.Property->SetRef(F.Instance, Found);
        } catch (const Exception& E) {
            Fail("Error reading " + F.Where + ": " + E.Message(), F.Place);
        }
    }
    FFixups.clear();
}

void TReader::DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                             const std::function<void(TWriter&)>&, bool) {
    if (!FDefinedName || FDefinedFound) return;
    if (Name.size() != FDefinedName->size() || strcasecmp(Name.c_str(), FDefinedName->c_str()) != 0) return;
    FDefinedFound = true;
    if (ReadData) ReadData(*this);
}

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

const TFormValue& TReader::Take() {
    const TFormValue& V = Peek();
    if (FLists.empty())
        FValueTaken = true;
    else
        ++FLists.back().Index;
    return V;
}

TValueType TReader::NextValue() const {
    if (!FValue) return vaNull;
    if (FLists.empty()) return FValueTaken ? vaNull : FValue->Type;
    const TCursor& C = FLists.back();
    return C.Index < C.List->Items.size() ? C.List->Items[C.Index].Type : vaNull;
}

void TReader::ReadListBegin() {
    const TFormValue& V = Peek();
    if (V.Type != vaList) throw Exception(InvalidValue);
    Take();
    FLists.push_back({&V, 0});
}

bool TReader::EndOfList() const { return NextValue() == vaNull; }

void TReader::ReadListEnd() {
    if (FLists.empty() || !EndOfList()) throw Exception(InvalidValue);
    FLists.pop_back();
}

int32_t TReader::ReadInteger() {
    const TFormValue& V = Peek();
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

void TReader::SkipValue() { Take(); }

// ---------------------------------------------------------------- TWriter

TFormObject TWriter::WriteRootComponent(TComponent* Root) {
    FRoot = Root;
    return WriteComponent(Root);
}

TFormObject TWriter::WriteComponent(TComponent* Instance) {
    TFormObject O;
    O.ClassName = std::string(Instance->ClassName());
    O.Name = Instance->Name();
    Instance->SetComponentStateFlag(csWriting, true);
    try {
        WriteProperties(Instance, "", O.Properties);
        FOut = &O.Properties;
        Instance->DefineProperties(*this);
        FOut = nullptr;
    } catch (...) {
        Instance->SetComponentStateFlag(csWriting, false);
        throw;
    }
    Instance->SetComponentStateFlag(csWriting, false);

    // What sits in this component: for the root, first what it owns outside
    // any parent; then, for a window, the controls on it that the root owns.
    Instance->GetChildren([&](TComponent* C) { O.Children.push_back(WriteComponent(C)); }, FRoot);
    return O;
}

void TWriter::WriteProperties(TObject* Instance, const std::string& Prefix, std::vector<TFormProperty>& Out) {
    for (const auto& Shared : Instance->ClassType().Properties()) {
        const TPropInfo& P = *Shared;
        if (P.NeverStored) continue;
        if (P.StoredWhen && !P.StoredWhen(Instance)) continue;
        TFormProperty Prop;
        Prop.Name = Prefix + P.Name;
        switch (P.Kind) {
        case pkInteger: {
            int64_t V = P.GetOrd(Instance);
            if (P.DefaultOrd && *P.DefaultOrd == V) continue;
            std::string Ident = P.Idents ? P.Idents->ToIdent(V) : std::string();
            Prop.Value = Ident.empty() ? IntegerValue(V) : IdentValue(Ident);
            break;
        }
        case pkBool: {
            int64_t V = P.GetOrd(Instance);
            if (P.DefaultOrd && *P.DefaultOrd == V) continue;
            Prop.Value.Type = V ? vaTrue : vaFalse;
            break;
        }
        case pkEnum: {
            int64_t V = P.GetOrd(Instance);
            if (P.DefaultOrd && *P.DefaultOrd == V) continue;
            if (V < 0 || V >= static_cast<int64_t>(P.Enum->Names.size()))
                throw Exception("the value of " + Prop.Name + " has no name");
            Prop.Value = IdentValue(P.Enum->Names[static_cast<size_t>(V)]);
            break;
        }
        case pkSet: {
            int64_t V = P.GetOrd(Instance);
            if (P.DefaultOrd && *P.DefaultOrd == V) continue;
            Prop.Value.Type = vaSet;
            for (size_t E = 0; E < P.Enum->Names.size() && E < 64; ++E)
                if (static_cast<uint64_t>(V) & (uint64_t{1} << E)) Prop.Value.Items.push_back(IdentValue(P.Enum->Names[E]));
            break;
        }
        case pkString: {
            std::string S = P.GetStr(Instance);
            if (S.empty()) continue;
            Prop.Value = StringValue(S);
            break;
        }
        case pkComponent: {
            TComponent* C = P.GetRef(Instance);
            if (!C || C->Name().empty()) continue;
            std::string Name = C->Name();
            if (C->Owner() != FRoot && C != FRoot) {
                if (!C->Owner() || C->Owner()->Name().empty()) continue;
                Name = C->Owner()->Name() + "." + Name;
            }
            Prop.Value = IdentValue(Name);
            break;
        }
        case pkMethod: {
            TMethodRef M = P.GetMethod(Instance);
            if (!M.Assigned || M.Data != FRoot) continue;  // a handler without a name in the form is not stored
            const TPublishedMethod* Named = FRoot->ClassType().FindMethodByCode(M.Code, M.Thunk);
            if (!Named) continue;
            Prop.Value = IdentValue(Named->Name);
            break;
        }
        case pkClass:
            if (TPersistent* Sub = P.GetObj(Instance)) WriteProperties(Sub, Prop.Name + ".", Out);
            continue;
        }
        Out.push_back(std::move(Prop));
    }
}

void TWriter::DefineProperty(const std::string& Name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& WriteData, bool HasData) {
    if (!HasData || !WriteData || !FOut) return;
    TFormProperty P;
    P.Name = Name;
    FOut->push_back(std::move(P));
    FStack.clear();
    size_t Index = FOut->size() - 1;
    try {
        WriteData(*this);
    } catch (...) {
        FOut->erase(FOut->begin() + static_cast<ptrdiff_t>(Index));
        FStack.clear();
        throw;
    }
    FStack.clear();
}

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

void ReadComponentFromData(TComponent* Root, std::string_view Data) {
    if (IsBinaryForm(Data)) {
        TFormObject Form = ReadBinaryForm(StripResourceHeader(Data));
        TReader(Form, false).ReadRootComponent(Root);
        return;
    }
    TFormObject Form = ReadTextForm(Data);
    TReader(Form, true).ReadRootComponent(Root);
}

std::string WriteComponentToBinary(TComponent* Root) { return WriteBinaryForm(TWriter().WriteRootComponent(Root)); }

std::string WriteComponentToText(TComponent* Root) { return WriteTextForm(TWriter().WriteRootComponent(Root)); }

void RegisterFormResource(const std::string& ClassName, std::string_view Stream) {
    Resources()[Lower(ClassName)] = Stream;
}

const std::string_view* FindFormResource(std::string_view ClassName) {
    auto Found = Resources().find(Lower(ClassName));
    return Found == Resources().end() ? nullptr : &Found->second;
}

} // namespace platform
