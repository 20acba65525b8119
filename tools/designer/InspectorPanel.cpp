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
    TEventEditing& Events;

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

// While the event row's editor has the keys: keeps what it holds, and puts
// a proposal in it (all selected, so typing replaces it).
int EventEditorCallback(ImGuiInputTextCallbackData* Data) {
    auto* Events = static_cast<TEventEditing*>(Data->UserData);
    if (!Events->Pending.empty()) {
        Data->DeleteChars(0, Data->BufTextLen);
        Data->InsertChars(0, Events->Pending.c_str());
        Data->SelectAll();
        Events->Pending.clear();
    }
    Events->Text.assign(Data->Buf, static_cast<size_t>(Data->BufTextLen));
    return 0;
}

// An event: the name of its handler, as the form file keeps it, edited in
// place as a name is. A click gives the editor the keys (a caret): Return
// names the handler (one undo step), Escape or a click elsewhere leaves it
// as it was. A double-click on an empty one (which says so, greyed)
// proposes the default pattern's name; the drop-down beside it offers that
// name first (proposed in the editor the same way, to take with Return or
// change), then the form's handlers of the same kind (taken at once, to
// share one).
void EditMethod(const TEdit& E) {
    TComponent* C = E.Targets[0];
    TEventEditing& Ev = E.Events;
    const std::string Row = C->Name() + "\t" + E.Prop.Name;
    const TEventOffer Offer = EventOffer(E.Session, C, E.Prop.Name);
    const bool Mine = Ev.Row == Row;
    if (Mine) Ev.Seen = true;
    auto Say = [&](const char* What, const std::string& Which) { E.Session.Note(std::string("handler\t") + What + "\t" + Which); };
    auto Propose = [&] {
        Ev.Row = Row;
        Ev.Pending = Offer.Proposed;
        Ev.Focus = true;
        Ev.Seen = true;
        Say("proposed", Row);
    };

    char Buf[256];
    std::snprintf(Buf, sizeof Buf, "%s", Offer.Current.c_str());
    const float Button = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - Button, 20.0f));
    if (Mine && Ev.Focus) ImGui::SetKeyboardFocusHere();
    const char* Hint = Offer.Current.empty() ? "double-click to name" : "";
    TEventEditing Idle;  // another row's editor keeps nothing of this one's
    const bool Enter = ImGui::InputTextWithHint("##v", Hint, Buf, sizeof Buf,
                                                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways,
                                                EventEditorCallback, Mine ? &Ev : &Idle);
    const bool Active = ImGui::IsItemActive();
    if (!Active && ImGui::IsItemHovered())
        ImGui::SetTooltip(Offer.Current.empty() ? "Click to type the handler's name (Return names it, Escape leaves it);\n"
                                                  "double-click proposes %s; the list offers the form's handlers"
                                                : "Click to change the handler's name (Return names it, Escape leaves it);\n"
                                                  "the list offers %s and the form's handlers",
                          Offer.Proposed.c_str());
    if (Active && !Mine) {
        if (!Ev.Row.empty()) Say("cancel", Ev.Row);  // another row's editor, left by this click
        Ev = TEventEditing{Row, Buf, {}, false, true};
        Say("editing", Row);
    } else if (Active && Ev.Focus) {
        Ev.Focus = false;
        Say("editing", Row);
    }
    if (Enter) {
        Ev = TEventEditing();
        Say("commit", Row);
        const std::string Method = Buf;
        Guarded(E.Session, [&] { NameHandler(E.Session, C, E.Prop.Name, Method); });
    } else if (!Active && Ev.Row == Row && !Ev.Focus) {
        Ev = TEventEditing();  // Escape, or a click elsewhere: the name stays as it was
        Say("cancel", Row);
    } else if (Active && Ev.Text.empty() && ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        Propose();
    }

    ImGui::SameLine(0, 0);
    if (!ImGui::BeginCombo("##handlers", "", ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) return;
    // First the name a new handler gets (unless the form has it already), then the form's.
    const bool Offered = std::any_of(Offer.Handlers.begin(), Offer.Handlers.end(),
                                     [&](const std::string& Name) { return SameText(Name, Offer.Proposed); });
    if (!Offered) {
        if (ImGui::Selectable((Offer.Proposed + " (new)").c_str())) Propose();
        ImGui::Separator();
    }
    if (!Offer.Current.empty() && ImGui::Selectable("(none)"))
        Guarded(E.Session, [&] { NameHandler(E.Session, C, E.Prop.Name, ""); });
    for (const std::string& Name : Offer.Handlers)
        if (ImGui::Selectable(Name.c_str(), Name == Offer.Current))
            Guarded(E.Session, [&] { NameHandler(E.Session, C, E.Prop.Name, Name); });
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
    // An event row edited that is not drawn this frame (another selection, an
    // undo took its component) keeps nothing for when it is drawn again.
    struct TForget {
        TEventEditing& Events;
        ~TForget() {
            if (!Events.Seen) Events = TEventEditing();
        }
    } Forget{FEvents};
    FEvents.Seen = false;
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
        ImGui::Text("%s: %s", C->Name().c_str(), ShownClass(FSession, C).c_str());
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
            (Mixed ? EditMixed : Editors[P.Kind])(TEdit{FSession, Targets, P, Target, Name, FEvents});
            ImGui::PopID();
        }
    };
    Rows(C, "");
    ImGui::EndTable();
    ImGui::End();
}

} // namespace designer
