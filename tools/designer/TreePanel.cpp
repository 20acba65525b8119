#include <imgui.h>

#include <cstdio>
#include <set>

#include "Panels.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

void TComponentTreePanel::BeginRename() {
    const auto& Selection = FSession.Designer().Selection();
    if (Selection.size() != 1) return;
    FRenamingName = FNewName = Selection[0]->Name();
    FNameActive = false;
    FFocusName = true;
}

bool TComponentTreePanel::Renaming(TComponent* C) {
    if (C != FRenaming) return false;
    char Buf[256];
    std::snprintf(Buf, sizeof Buf, "%s", FNewName.c_str());
    // The editor is asked for the keys until it has them: a row scrolled out
    // of the panel is brought into view first (a hidden one cannot take them).
    if (FFocusName) {
        ImGui::SetScrollHereY();
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::SetNextItemWidth(-1);
    const bool Enter = ImGui::InputText("##rename", Buf, sizeof Buf,
                                        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    FNewName = Buf;
    const bool Active = ImGui::IsItemActive();
    // Return and Escape answer even in the frames before the editor has the keys.
    const bool Commit = Enter || (!Active && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    if (Commit) {
        FRenaming = nullptr;
        FRenamingName.clear();
        FSession.Note("rename\tcommit");
        Guarded(FSession, [&] { FSession.Rename(C, FNewName); });
    } else if ((FNameActive && !Active) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        FRenaming = nullptr;  // Escape or a click elsewhere leaves the name as it was
        FRenamingName.clear();
        FSession.Note("rename\tcancel");
    }
    if (Active && FFocusName) FSession.Note("rename\tediting\t" + C->Name());
    FNameActive = FRenaming && Active;
    if (Active) FFocusName = false;
    return true;
}

// Whether the tree shows Machine inside the sub-state that runs it: when a
// chain of sub-states leads to it from a machine no sub-state runs (a
// recursion leads to none, and shows at the top).
bool TComponentTreePanel::ShownNested(const statmach::TStateMachine* Machine) const {
    std::set<const statmach::TStateMachine*> Seen;
    for (const statmach::TStateMachine* M = Machine; M && Seen.insert(M).second;) {
        auto It = FRunners.find(M);
        if (It == FRunners.end()) return M != Machine;
        M = It->second->StateMachine();
    }
    return false;
}

void TComponentTreePanel::Row(TControl* C) {
    TFormDesigner& D = FSession.Designer();
    std::string Label = C->Name() + ": " + ShownClass(FSession, C);
    if (auto* Holder = dynamic_cast<TRecordHolder*>(C)) Label = C->Name() + ": " + Holder->HeldRecord().ClassName + " (kept)";
    auto* Machine = dynamic_cast<statmach::TStateMachine*>(C);
    if (Machine && FRunners.count(Machine)) Label += " (sub-diagram)";
    if (Machine && Machine == FSession.Page()) Label += "  - shown";
    // A sub-state holds the machine it runs, once on each way down.
    auto* State = dynamic_cast<statmach::TStateControl*>(C);
    statmach::TStateMachine* Sub = State ? State->SubMachine() : nullptr;
    if (Sub && FWalk.count(Sub)) Sub = nullptr;
    auto* Window = dynamic_cast<TWinControl*>(C);
    ImGuiTreeNodeFlags Flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
    if ((!Window || Window->ControlCount() == 0) && !Sub) Flags |= ImGuiTreeNodeFlags_Leaf;
    if (D.IsSelected(C)) Flags |= ImGuiTreeNodeFlags_Selected;
    const bool Editing = C == FRenaming;
    bool Open = ImGui::TreeNodeEx(C, Flags, "%s", Editing ? "" : Label.c_str());
    if (Editing) {
        ImGui::SameLine();
        Renaming(C);
    } else if (ImGui::IsItemClicked()) {
        D.Select(C, ImGui::GetIO().KeyShift);
        // What is chosen here shows on the page of its level.
        if (!ImGui::GetIO().KeyShift) FSession.ShowLevelOf(C);
    }
    if (Open) {
        if (Machine) FWalk.insert(Machine);
        if (Window) Tree(Window);
        if (Sub) Row(Sub);
        if (Machine) FWalk.erase(Machine);
        ImGui::TreePop();
    }
}

void TComponentTreePanel::Tree(TWinControl* Parent) {
    for (int32_t I = 0; I < Parent->ControlCount(); ++I) {
        TControl* C = Parent->Controls(I);
        if (C->Owner() != FSession.Form()) continue;
        // A sub-diagram shows inside the sub-state that runs it.
        if (auto* M = dynamic_cast<statmach::TStateMachine*>(C); M && FRunners.count(M) && ShownNested(M)) continue;
        Row(C);
    }
}

void TComponentTreePanel::Draw() {
    FirstPlace(0, 280, 240, 316);
    ImGui::Begin("Components", nullptr, ImGuiWindowFlags_HorizontalScrollbar);  // long names scroll
    TCustomForm* Form = FSession.Form();
    // What is renamed must still be there (an undo may have taken it away).
    FRenaming = FRenamingName.empty() ? nullptr : FSession.Find(FRenamingName);
    if (!FRenaming) FRenamingName.clear();
    if (!Renaming(Form) && ImGui::Selectable((Form->Name() + " (form)").c_str(), FSession.Designer().IsSelected(Form))) {
        FSession.Designer().Select(Form);
        FSession.ShowLevelOf(Form);
    }
    // Which sub-state runs each machine that one runs (the first in the form's order).
    FRunners.clear();
    FWalk.clear();
    for (int32_t I = 0; I < Form->ComponentCount(); ++I)
        if (auto* S = dynamic_cast<statmach::TStateControl*>(Form->Components(I)); S && S->SubMachine())
            FRunners.emplace(S->SubMachine(), S);
    Tree(Form);
    ImGui::End();
}

} // namespace designer
