#include <imgui.h>

#include <cstdio>

#include "Panels.h"
#include "platform/Stream/Filer.h"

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

void TComponentTreePanel::Tree(TWinControl* Parent) {
    TFormDesigner& D = FSession.Designer();
    for (int32_t I = 0; I < Parent->ControlCount(); ++I) {
        TControl* C = Parent->Controls(I);
        if (C->Owner() != FSession.Form()) continue;
        std::string Label = C->Name() + ": " +
                            (D.Stored().Find(C) ? D.Stored().Find(C)->ClassName : std::string(C->ClassName()));
        if (auto* Holder = dynamic_cast<TRecordHolder*>(C)) Label = C->Name() + ": " + Holder->HeldRecord().ClassName + " (kept)";
        auto* Window = dynamic_cast<TWinControl*>(C);
        ImGuiTreeNodeFlags Flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
        if (!Window || Window->ControlCount() == 0) Flags |= ImGuiTreeNodeFlags_Leaf;
        if (D.IsSelected(C)) Flags |= ImGuiTreeNodeFlags_Selected;
        const bool Editing = C == FRenaming;
        bool Open = ImGui::TreeNodeEx(C, Flags, "%s", Editing ? "" : Label.c_str());
        if (Editing) {
            ImGui::SameLine();
            Renaming(C);
        } else if (ImGui::IsItemClicked()) {
            D.Select(C, ImGui::GetIO().KeyShift);
        }
        if (Open) {
            if (Window) Tree(Window);
            ImGui::TreePop();
        }
    }
}

void TComponentTreePanel::Draw() {
    FirstPlace(0, 280, 240, 316);
    ImGui::Begin("Components", nullptr, ImGuiWindowFlags_HorizontalScrollbar);  // long names scroll
    TCustomForm* Form = FSession.Form();
    // What is renamed must still be there (an undo may have taken it away).
    FRenaming = FRenamingName.empty() ? nullptr : FSession.Find(FRenamingName);
    if (!FRenaming) FRenamingName.clear();
    if (!Renaming(Form) && ImGui::Selectable((Form->Name() + " (form)").c_str(), FSession.Designer().IsSelected(Form)))
        FSession.Designer().Select(Form);
    Tree(Form);
    ImGui::End();
}

} // namespace designer
