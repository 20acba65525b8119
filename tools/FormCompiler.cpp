// The form compiler: the C++ a program needs for a designed form, written
// from the form file itself (statmach-formc and the designer's "Generate
// header" share it).

#include "FormCompiler.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <vector>

#include "platform/Component.h"
#include "platform/Controls/Form.h"
#include "platform/Identifier.h"
#include "platform/Reflection.h"
#include "platform/Register.h"
#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/Filer.h"
#include "statmach/Register.h"

using namespace platform;

namespace formc {

namespace {


// A fault in the form, at a line (text) or a byte offset (binary).
class EFormFault : public Exception {
public:
    EFormFault(const std::string& What, uint32_t Where) : Exception(What), FWhere(Where) {}
    uint32_t Where() const { return FWhere; }

private:
    uint32_t FWhere;
};

// The form as stored, read the way the form tools read it: nothing is
// created and nothing runs. Binary forms (with or without a resource header)
// and text forms both.
TFormObject ReadStoredForm(std::string_view Data, bool& Lines) {
    Lines = !IsBinaryForm(Data);
    return Lines ? ReadTextForm(Data) : ReadBinaryForm(StripResourceHeader(Data));
}

// Names the generated class itself declares.
bool IsGeneratedMember(const std::string& Name) {
    static const std::set<std::string> Words = {"inherited", "StaticClass", "ClassType", "TSelf"};
    return Words.count(Name) != 0;
}

// The namespaces the generated code spells its types with: a class, field or
// handler of that name would hide them.
bool IsUsedNamespace(const std::string& Name) { return Name == "platform" || Name == "statmach" || Name == "std"; }

// The one identifier rule, and no name the generated class declares.
void CheckName(const std::string& What, const std::string& Name, uint32_t Where) {
    const TIdentFault Fault = IdentFault(Name);
    if (Fault == ifNotIdent) throw EFormFault(What + " '" + Excerpt(Name) + "' " + IdentFaultText(Fault), Where);
    if (Fault != ifNone) throw EFormFault(What + " '" + Name + "' " + IdentFaultText(Fault), Where);
    if (IsGeneratedMember(Name)) throw EFormFault(What + " '" + Name + "' is a C++ keyword", Where);
}

std::string Lower(std::string S) {
    for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

// An event's parameters as C++ declares them: "void (platform::TObject*, bool&)"
// gives {"platform::TObject*", "bool&"}.
std::vector<std::string> ParameterTypes(const std::type_index& Signature) {
    int Status = 0;
    std::unique_ptr<char, decltype(&std::free)> Text(abi::__cxa_demangle(Signature.name(), nullptr, nullptr, &Status),
                                                      &std::free);
    if (Status != 0 || !Text) throw Exception("cannot spell the event type " + std::string(Signature.name()));
    std::string S = Text.get();
    size_t Open = S.find('('), Close = S.rfind(')');
    if (Open == std::string::npos || Close == std::string::npos || Close < Open)
        throw Exception("cannot spell the event type " + S);
    std::vector<std::string> Types;
    std::string Current;
    int Depth = 0;
    for (size_t I = Open + 1; I < Close; ++I) {
        char C = S[I];
        if (C == '<' || C == '(') ++Depth;
        if (C == '>' || C == ')') --Depth;
        if (C == ',' && Depth == 0) {
            Types.push_back(Current);
            Current.clear();
            continue;
        }
        if (C == ' ' && Current.empty()) continue;
        Current += C;
    }
    if (!Current.empty()) Types.push_back(Current);
    if (Types.size() == 1 && Types[0] == "void") Types.clear();
    return Types;
}

// The parameter names the events' own declarations use, by their types; any
// other event gets Sender and numbered names.
std::vector<std::string> ParameterNames(const std::vector<std::string>& Types) {
    static const std::map<std::vector<std::string>, std::vector<std::string>> Known = {
        {{"platform::TObject*"}, {"Sender"}},
        {{"platform::TObject*", "platform::TCloseAction&"}, {"Sender", "Action"}},
        {{"platform::TObject*", "bool&"}, {"Sender", "CanClose"}},
        {{"statmach::TStateBoolean*", "bool&"}, {"Sender", "Result"}},
        {{"statmach::TStateMachine*", "statmach::TStateControl*", "statmach::TStateControl*"},
         {"Sender", "FromState", "ToState"}},
        {{"statmach::TStateMachine*", "statmach::TStateControl*", "platform::Exception*"}, {"Sender", "Node", "Error"}},
    };
    if (auto Found = Known.find(Types); Found != Known.end()) return Found->second;
    std::vector<std::string> Names;
    for (size_t I = 0; I < Types.size(); ++I) Names.push_back(I == 0 ? "Sender" : "Arg" + std::to_string(I));
    return Names;
}

struct TField {
    std::string Name, Type;  // Type: the qualified class
};

struct THandler {
    std::string Name;
    std::vector<std::string> Types, Names;
    std::string FirstUse;  // "StateNode1.OnEnterState at line 12"
};

// The function that keeps a form's embedded bytes linked in.
std::string ResourceFunction(const std::string& FormClass) { return "Register" + FormClass + "Form"; }

struct TFormUnit {
    std::string FormClass;  // as the file names it: TFormDemo
    std::vector<TField> Fields;
    std::vector<THandler> Handlers;
};

class TUnitBuilder {
public:
    explicit TUnitBuilder(bool Lines) : FLines(Lines) {}

    TFormUnit Build(const TFormObject& Root) {
        if (Root.ClassName.empty()) throw EFormFault("the form has no class", Root.Where);
        CheckName("the form's class", Root.ClassName, Root.Where);
        if (IsUsedNamespace(Root.ClassName))
            throw EFormFault("the form's class '" + Root.ClassName + "' is a namespace the generated header uses",
                             Root.Where);
        if (FindClass(Root.ClassName))
            throw EFormFault("the form's class " + Root.ClassName +
                                 " is a component class; a designed form has a class of its own",
                             Root.Where);
        FUnit.FormClass = Root.ClassName;
        CheckName("the form's class", Root.ClassName + "Base", Root.Where);
        FGenerated = {Root.ClassName, Root.ClassName + "Base", Root.ClassName + "BaseOf",
                      ResourceFunction(Root.ClassName)};
        Visit(Root, TForm::StaticClass(), true);
        for (const TField& F : FUnit.Fields)
            if (auto Found = FMethodKeys.find(Lower(F.Name)); Found != FMethodKeys.end())
                throw EFormFault("the component " + F.Name + " has the name of the handler " +
                                     FUnit.Handlers[Found->second].Name + " (" + FUnit.Handlers[Found->second].FirstUse + ")",
                                 FFieldWhere[Lower(F.Name)]);
        return std::move(FUnit);
    }

private:
    std::string At(uint32_t Where) const { return (FLines ? "line " : "byte offset ") + std::to_string(Where); }

    // A member named as what the header declares beside the class, or as a
    // namespace it uses, would not compile.
    void CheckFree(const std::string& What, const std::string& Name, uint32_t Where) const {
        if (IsUsedNamespace(Name))
            throw EFormFault(What + " '" + Name + "' is a namespace the generated header uses", Where);
        if (FGenerated.count(Name))
            throw EFormFault(What + " '" + Name + "' is a name the generated header declares for the form " +
                                 FUnit.FormClass,
                             Where);
    }

    void Visit(const TFormObject& O, const TClassInfo& Class, bool IsRoot) {
        if (O.Flags & (ffInherited | ffInline))
            throw EFormFault("the component " + Excerpt(O.Name) + " is inherited or inline; a form with a base form has no header of its own",
                             O.Where);
        if (!IsRoot && !O.Name.empty()) AddField(O);
        for (const TFormProperty& P : O.Properties) {
            if (P.Value.Type != vaIdent) continue;
            const TPropInfo* Info = Class.FindProperty(P.Name);
            if (!Info || Info->Kind != pkMethod) continue;
            std::string Owner = IsRoot ? O.ClassName : O.Name;
            AddHandler(P.Value.Bytes, *Info, Owner + "." + P.Name, P.Where);
        }
        for (const TFormObject& Child : O.Children) Visit(Child, ChildClass(Child), false);
    }

    const TClassInfo& ChildClass(const TFormObject& O) {
        std::string Label = O.Name.empty() ? "an unnamed component" : "the component " + O.Name;
        const TClassInfo* Class = FindClass(O.ClassName);
        if (!Class) throw EFormFault(Label + " is a " + Excerpt(O.ClassName) + ", a class that is not registered", O.Where);
        if (!Class->InheritsFrom(TComponent::StaticClass()) || !Class->Factory() ||
            Class == &TForm::StaticClass())
            throw EFormFault(Label + " is a " + O.ClassName + ", which cannot stand on a form", O.Where);
        return *Class;
    }

    void AddField(const TFormObject& O) {
        CheckName("the component name", O.Name, O.Where);
        CheckFree("the component name", O.Name, O.Where);
        std::string Key = Lower(O.Name);
        if (auto Found = FFieldWhere.find(Key); Found != FFieldWhere.end())
            throw EFormFault("two components are named " + O.Name + " (the other at " + At(Found->second) + ")", O.Where);
        FFieldWhere[Key] = O.Where;
        const TClassInfo* Class = FindClass(O.ClassName);
        const auto& Platform = PlatformClasses();
        // The classes the platform registers are spelt platform::, the components' own statmach::.
        const char* Space = std::find(Platform.begin(), Platform.end(), Class) != Platform.end() ? "platform::" : "statmach::";
        FUnit.Fields.push_back({O.Name, Space + std::string(Class->Name())});
    }

    void AddHandler(const std::string& Method, const TPropInfo& Event, const std::string& Use, uint32_t Where) {
        CheckName("the handler name", Method, Where);
        CheckFree("the handler name", Method, Where);
        std::vector<std::string> Types = ParameterTypes(Event.Signature);
        std::string Here = Use + " at " + At(Where);
        auto Found = FMethodKeys.find(Lower(Method));
        if (Found == FMethodKeys.end()) {
            FMethodKeys[Lower(Method)] = FUnit.Handlers.size();
            FUnit.Handlers.push_back({Method, Types, ParameterNames(Types), Here});
            return;
        }
        const THandler& Known = FUnit.Handlers[Found->second];
        if (Known.Name != Method)
            throw EFormFault("the handler " + Method + " is spelt " + Known.Name + " by " + Known.FirstUse, Where);
        if (Known.Types != Types)
            throw EFormFault("the handler " + Method + " serves events of two signatures: " + Use + " (" +
                                 Join(Types) + ") and " + Known.FirstUse + " (" + Join(Known.Types) + ")",
                             Where);
    }

    static std::string Join(const std::vector<std::string>& Types) {
        std::string S;
        for (const std::string& T : Types) S += (S.empty() ? "" : ", ") + T;
        return S;
    }

    bool FLines;
    TFormUnit FUnit;
    std::set<std::string> FGenerated;
    std::map<std::string, uint32_t> FFieldWhere;
    std::map<std::string, size_t> FMethodKeys;
};

std::string Parameters(const THandler& H) {
    std::string S;
    for (size_t I = 0; I < H.Types.size(); ++I) S += (I ? ", " : "") + H.Types[I] + " " + H.Names[I];
    return S;
}

std::string ResourceFunction(const TFormUnit& U) { return ResourceFunction(U.FormClass); }

std::string HeaderText(const TFormUnit& U, const std::string& FormFile) {
    const std::string Base = U.FormClass + "Base", Of = U.FormClass + "BaseOf";
    std::string S;
    S += "// Generated by statmach-formc from " + FormFile + ". Do not edit: the build writes it\n"
         "// again whenever the form changes.\n"
         "#pragma once\n\n"
         "#include <type_traits>\n\n"
         "#include \"platform/Component.h\"\n"
         "#include \"platform/Controls/Form.h\"\n"
         "#include \"platform/Controls/Panel.h\"\n"
         "#include \"platform/Controls/StdCtrls.h\"\n"
         "#include \"platform/Reflection.h\"\n"
         "#include \"statmach/Statmach.h\"\n\n"
         "// The form's bytes, registered at start-up as the form resource of " + U.FormClass + " by\n"
         "// the source the build embeds them in; calling this keeps that source linked in.\n"
         "void " + ResourceFunction(U) + "();\n\n"
         "// The components and handlers of the form " + U.FormClass + ". The program writes\n"
         "//   class " + U.FormClass + " : public " + Base + " { ... };\n"
         "// giving every handler its body and its destructor protected, as every\n"
         "// component class has it (TObject::Free or the owner frees a form); reading\n"
         "// the form fills the fields and binds\n"
         "// the events to " + U.FormClass + "'s handlers by name. The handlers are\n"
         "// published as " + U.FormClass + "'s own methods, so an event bound by the form\n"
         "// equals one the program binds itself, and the writer finds their names.\n"
         "template <class TSelf>\n"
         "class " + Of + " : public platform::TForm {\n"
         "public:\n"
         "    using inherited = platform::TForm;\n"
         "    // Named as the form's class, so that the form resource is found by it.\n"
         "    static const platform::TClassInfo& StaticClass();\n"
         "    const platform::TClassInfo& ClassType() const override { return StaticClass(); }\n\n"
         "    explicit " + Of + "(platform::TComponent* Owner) : platform::TForm(Owner) { " + ResourceFunction(U) + "(); }\n";
    if (!U.Fields.empty()) S += "\n";
    for (const TField& F : U.Fields) S += "    " + F.Type + "* " + F.Name + " = nullptr;\n";
    if (!U.Handlers.empty()) S += "\n";
    for (const THandler& H : U.Handlers) S += "    virtual void " + H.Name + "(" + Parameters(H) + ") = 0;\n";
    S += "};\n\n"
         "class " + U.FormClass + ";\n"
         "using " + Base + " = " + Of + "<" + U.FormClass + ">;\n\n"
         "template <class TSelf>\n"
         "const platform::TClassInfo& " + Of + "<TSelf>::StaticClass() {\n"
         "    static_assert(std::is_base_of_v<" + Of + ", TSelf>, \"" + U.FormClass + " derives from " + Base + "\");\n"
         "    static const platform::TClassInfo Info = [] {\n"
         "        platform::TClassInfo C(\"" + U.FormClass + "\", &inherited::StaticClass(), platform::ClassFactory<TSelf>());\n";
    for (const TField& F : U.Fields) S += "        C.Field(\"" + F.Name + "\", &" + Of + "::" + F.Name + ");\n";
    for (const THandler& H : U.Handlers) S += "        C.Method(\"" + H.Name + "\", &TSelf::" + H.Name + ");\n";
    S += "        return C;\n"
         "    }();\n"
         "    return Info;\n"
         "}\n";
    return S;
}

std::string EmbedText(const TFormUnit& U, const std::string& Stream, const std::string& FormFile) {
    std::string S = "// Generated by statmach-formc from " + FormFile + ": the form's bytes. Do not edit.\n"
                    "#include <string_view>\n\n"
                    "#include \"platform/Stream/Filer.h\"\n\n"
                    "namespace {\n"
                    "const unsigned char Data[" + std::to_string(Stream.size()) + "] = {";
    static const char Hex[] = "0123456789abcdef";
    for (size_t I = 0; I < Stream.size(); ++I) {
        if (I % 16 == 0) S += "\n   ";
        auto B = static_cast<unsigned char>(Stream[I]);
        S += std::string(" 0x") + Hex[B >> 4] + Hex[B & 15] + ",";
    }
    S += "\n};\n\n"
         "// At start-up, so that the form is there before main runs.\n"
         "const bool Registered = [] {\n"
         "    platform::RegisterFormResource(\"" + U.FormClass + "\", std::string_view(reinterpret_cast<const char*>(Data), sizeof Data));\n"
         "    return true;\n"
         "}();\n"
         "} // namespace\n\n"
         "// Its base class's constructor calls this, so a program that makes the form\n"
         "// links this file in even from a static library.\n"
         "void " + ResourceFunction(U) + "() { (void)Registered; }\n";
    return S;
}

std::string ScaffoldHeader(const TFormUnit& U, const std::string& FormFile) {
    std::string S = "#pragma once\n\n#include \"" + HeaderName(FormFile) + "\"\n\n"
                    "class " + U.FormClass + " : public " + U.FormClass + "Base {\n"
                    "public:\n"
                    "    using " + U.FormClass + "Base::" + U.FormClass + "Base;\n";
    if (!U.Handlers.empty()) S += "\n";
    for (const THandler& H : U.Handlers) S += "    void " + H.Name + "(" + Parameters(H) + ") override;\n";
    S += "\nprotected:\n"
         "    ~" + U.FormClass + "() override = default;  // freed by TObject::Free or its owner\n"
         "};\n";
    return S;
}

std::string ScaffoldSource(const TFormUnit& U) {
    std::string S = "#include \"Unit.h\"\n";
    for (const THandler& H : U.Handlers) {
        std::string Unnamed;
        for (size_t I = 0; I < H.Types.size(); ++I) Unnamed += (I ? ", " : "") + H.Types[I];
        S += "\nvoid " + U.FormClass + "::" + H.Name + "(" + Unnamed + ") {}\n";
    }
    return S;
}

} // namespace

// Writes Path only when its bytes would change, so that an unchanged form
// starts no rebuild.
void WriteIfChanged(const std::string& Path, const std::string& Text) {
    std::error_code Ignored;
    if (std::filesystem::is_regular_file(Path, Ignored)) {
        try {
            if (ReadWholeFile(Path) == Text) return;
        } catch (const Exception&) {
            // unreadable: replaced below, or the write says why not
        }
    }
    WriteFileReplacing(Path, Text);
}

std::string HeaderName(const std::string& FormFile) {
    std::filesystem::path P(FormFile);
    return P.stem().string() + "_form.h";
}


TFormOutput CompileForm(std::string_view Data, const std::string& FormPath, bool WithSource) {
    bool Lines = true;
    try {
        TFormObject Root = ReadStoredForm(Data, Lines);
        statmach::RegisterStatmachClasses();
        TFormUnit Unit = TUnitBuilder(Lines).Build(Root);
        // Only the file's name goes into the output (the same bytes in any
        // folder), shown safely: it lands in a comment and an #include.
        std::string FormFile = Excerpt(std::filesystem::path(FormPath).filename().string());
        for (char& C : FormFile)
            if (C == '"' || C == '\\') C = '_';
        TFormOutput Out;
        Out.Header = HeaderText(Unit, FormFile);
        if (WithSource)
            Out.Source = EmbedText(Unit, Lines ? TextFormToBinary(Data) : std::string(StripResourceHeader(Data)), FormFile);
        Out.ScaffoldHeader = ScaffoldHeader(Unit, FormFile);
        Out.ScaffoldSource = ScaffoldSource(Unit);
        return Out;
    } catch (const EReadError& E) {
        throw Exception(E.PlaceText() + ": " + E.Message());
    } catch (const EFormFault& E) {
        throw Exception((Lines ? "line " : "byte offset ") + std::to_string(E.Where()) + ": " + E.Message());
    }
}

} // namespace formc
