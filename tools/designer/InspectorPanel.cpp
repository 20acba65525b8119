#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "Inspect.h"
#include "Panels.h"
#include "platform/DesignerEdits.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"

namespace designer {

using namespace platform;

namespace {

std::string Quote(const std::string& S) {
    std::string Out = "'";
    for (char C : S) Out += C == '\'' ? std::string("''") : std::string(1, C);
    return Out + "'";
}

// One property's row as an editor sees it: the value shown is read from
// Target (the first selected, or an object property of it); a new value is
// set on every selected component by its Name ("Font.Color").
struct TEdit {
    TSession& Session;
    const std::vector<TComponent*>& Targets;
    const TPropInfo& Prop;
    TObject* Target;
    const std::string& Name;

    void Apply(const std::string& Value) const {
        Guarded(Session, [&] { Session.SetProperty(Targets, Name, Value); });
    }
};

void EditInteger(const TEdit& E) {
    int V = static_cast<int>(E.Prop.GetOrd(E.Target));
    // A number with a name of its own (a colour, a cursor) is edited by the name.
    std::string Ident = E.Prop.Idents ? E.Prop.Idents->ToIdent(V) : "";
    if (!Ident.empty()) {
        char Buf[128];
        std::snprintf(Buf, sizeof Buf, "%s", Ident.c_str());
        if (ImGui::InputText("##v", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue)) E.Apply(Buf);
    } else if (ImGui::InputInt("##v", &V, 1, 8, ImGuiInputTextFlags_EnterReturnsTrue)) {
        E.Apply(std::to_string(V));
    }
}

void EditBool(const TEdit& E) {
    bool V = E.Prop.GetOrd(E.Target) != 0;
    if (ImGui::Checkbox("##v", &V)) E.Apply(V ? "True" : "False");
}

void EditEnum(const TEdit& E) {
    const TPropInfo& P = E.Prop;
    int64_t V = P.GetOrd(E.Target);
    const char* Now = V >= 0 && V < static_cast<int64_t>(P.Enum->Names.size()) ? P.Enum->Names[V].c_str() : "?";
    if (ImGui::BeginCombo("##v", Now)) {
        for (const std::string& Name : P.Enum->Names)
            if (ImGui::Selectable(Name.c_str(), Name == Now)) E.Apply(Name);
        ImGui::EndCombo();
    }
}

void EditSet(const TEdit& E) {
    const TPropInfo& P = E.Prop;
    uint64_t Bits = static_cast<uint64_t>(P.GetOrd(E.Target));
    for (size_t I = 0; I < P.Enum->Names.size() && I < 64; ++I) {
        bool On = Bits & (uint64_t{1} << I);
        if (!ImGui::Checkbox(P.Enum->Names[I].c_str(), &On)) continue;
        uint64_t New = On ? Bits | (uint64_t{1} << I) : Bits & ~(uint64_t{1} << I);
        std::string Text = "[";
        for (size_t K = 0; K < P.Enum->Names.size() && K < 64; ++K)
            if (New & (uint64_t{1} << K)) Text += (Text.size() > 1 ? ", " : "") + P.Enum->Names[K];
        E.Apply(Text + "]");
    }
}

void EditString(const TEdit& E) {
    char Buf[512];
    std::snprintf(Buf, sizeof Buf, "%s", E.Prop.GetStr(E.Target).c_str());
    if (ImGui::InputText("##v", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue)) E.Apply(Quote(Buf));
}

void EditComponent(const TEdit& E) {
    TComponent* Now = E.Prop.GetRef(E.Target);
    if (!ImGui::BeginCombo("##v", Now ? Now->Name().c_str() : "(none)")) return;
    if (ImGui::Selectable("(none)", !Now)) E.Apply("nil");
    // A sub-state's machine may be one made for it here.
    auto* SubState = E.Targets.size() == 1 ? dynamic_cast<statmach::TStateControl*>(E.Targets[0]) : nullptr;
    if (SubState && SubState->Kind().Traits.Contains(statmach::stRunsMachine) &&
        E.Prop.RefClass->InheritsFrom(statmach::TStateMachine::StaticClass()) && ImGui::Selectable("(new sub-diagram)"))
        Guarded(E.Session, [&] { E.Session.NewSubdiagram(SubState->Name()); });
    TCustomForm* Form = E.Session.Form();
    for (int32_t K = 0; K < Form->ComponentCount(); ++K) {
        TComponent* Candidate = Form->Components(K);
        if (!Candidate->InheritsFrom(*E.Prop.RefClass) || Candidate == E.Targets[0]) continue;
        if (ImGui::Selectable(Candidate->Name().c_str(), Candidate == Now)) E.Apply(Candidate->Name());
    }
    ImGui::EndCombo();
}

// An event: the name of its handler, as the form file keeps it. A double
// click on an empty one names it by the default pattern; the drop-down
// offers the form's handlers of the same signature, to share one.
void EditMethod(const TEdit& E) {
    const std::string Method = EventMethod(E.Session.Designer().Stored(), E.Targets[0], E.Name);
    char Buf[256];
    std::snprintf(Buf, sizeof Buf, "%s", Method.c_str());
    const float Button = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - Button, 20.0f));
    if (ImGui::InputText("##v", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue)) E.Apply(Buf[0] ? Buf : "nil");
    if (Method.empty() && ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        E.Apply(DefaultMethodName(E.Targets[0], E.Prop.Name));
    ImGui::SameLine(0, 0);
    if (!ImGui::BeginCombo("##handlers", "", ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) return;
    if (ImGui::Selectable("(none)", Method.empty())) E.Apply("nil");
    for (const std::string& Name : FormMethods(E.Session.Designer().Stored(), E.Session.Form(), E.Prop.Signature))
        if (ImGui::Selectable(Name.c_str(), Name == Method)) E.Apply(Name);
    ImGui::EndCombo();
}

// The Name row: a new name takes effect on Enter, or is refused saying why.
void EditName(TSession& Session, TComponent* C) {
    char Buf[256];
    std::snprintf(Buf, sizeof Buf, "%s", C->Name().c_str());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputText("##name", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
        Guarded(Session, [&] { Session.Rename(C, Buf); });
}

// The form's class, as its file names it: what statmach-formc derives the
// program's form class from. A new name takes effect on Enter.
void EditFormClass(TSession& Session) {
    char Buf[256];
    std::snprintf(Buf, sizeof Buf, "%s", Session.FormClass().c_str());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputText("##class", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
        Guarded(Session, [&] { Session.SetFormClass(Buf); });
    if (ImGui::IsItemHovered() && FindClass(Session.FormClass()))
        ImGui::SetTooltip("%s is the platform's class: give the form a class of its own for statmach-formc", Session.FormClass().c_str());
}

// The selected components do not share the property's value: none is shown
// as if it were everyone's; what is typed (in the form file's syntax, a
// string as it is) is set on them all.
void EditMixed(const TEdit& E) {
    char Buf[512] = "";
    if (ImGui::InputTextWithHint("##v", "(mixed)", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue) && Buf[0])
        E.Apply(E.Prop.Kind == pkString ? Quote(Buf) : std::string(Buf));
}

using TEditor = void (*)(const TEdit&);

// The editor of each kind of property, in TPropKind's order. An object
// property (pkClass) has none: its own properties are rows below it.
constexpr TEditor Editors[] = {EditInteger, EditBool, EditEnum, EditSet, EditString, EditComponent, EditMethod, nullptr};
static_assert(std::size(Editors) == pkClass + 1, "an editor for every kind of property");

} // namespace

void TInspectorPanel::Draw() {
    FirstPlace(900, 20, 380, 756);
    ImGui::Begin("Object Inspector");
    TFormDesigner& D = FSession.Designer();
    if (D.Selection().empty()) {
        ImGui::TextDisabled("Nothing selected");
        ImGui::End();
        return;
    }
    // With several selected: the properties they share, a value where they share it too.
    const std::vector<TComponent*> Targets = D.Selection();
    TComponent* C = Targets[0];
    if (Targets.size() == 1)
        ImGui::Text("%s: %s", C->Name().c_str(), std::string(C->ClassName()).c_str());
    else
        ImGui::Text("%zu components: what they share", Targets.size());
    auto Shared = [&](const TPropInfo& P) {
        for (TComponent* Other : Targets) {
            const TPropInfo* Theirs = Other->ClassType().FindProperty(P.Name);
            if (!Theirs || Theirs->Kind != P.Kind) return false;
        }
        return true;
    };
    if (!ImGui::BeginTable("Properties", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_Resizable)) {
        ImGui::End();
        return;
    }
    if (Targets.size() == 1) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted("Name");
        ImGui::TableSetColumnIndex(1);
        EditName(FSession, C);
        if (C == FSession.Form()) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted("Class");
            ImGui::TableSetColumnIndex(1);
            EditFormClass(FSession);
        }
    }
    std::function<void(TObject*, const std::string&)> Rows = [&](TObject* Target, const std::string& Prefix) {
        for (const auto& Info : Target->ClassType().Properties()) {
            const TPropInfo& P = *Info;
            if (Prefix.empty() && !Shared(P)) continue;
            if (Targets.size() > 1 && P.Kind == pkMethod) continue;  // each keeps its own handler
            const std::string Name = Prefix + P.Name;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            // A state's hint is the caption it shows; the file keeps the property's name.
            ImGui::TextUnformatted(Name == "Hint" ? "Hint (caption)" : Name.c_str());
            ImGui::TableSetColumnIndex(1);
            if (P.Kind == pkClass) {
                if (TPersistent* Sub = P.GetObj(Target)) {
                    ImGui::TextDisabled("(%s)", Sub->ClassType().Name());
                    Rows(Sub, Name + ".");
                }
                continue;
            }
            ImGui::PushID(Name.c_str());
            ImGui::SetNextItemWidth(-1);
            bool Mixed = false;
            if (Targets.size() > 1) SharedValue(Targets, Name, Mixed);
            (Mixed ? EditMixed : Editors[P.Kind])(TEdit{FSession, Targets, P, Target, Name});
            ImGui::PopID();
        }
    };
    Rows(C, "");
    ImGui::EndTable();
    ImGui::End();
}

} // namespace designer
