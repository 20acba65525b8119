#include <imgui.h>

#include "Panels.h"
#include "platform/Stream/Filer.h"

namespace designer {

using namespace platform;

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
        bool Open = ImGui::TreeNodeEx(C, Flags, "%s", Label.c_str());
        if (ImGui::IsItemClicked()) D.Select(C, ImGui::GetIO().KeyShift);
        if (Open) {
            if (Window) Tree(Window);
            ImGui::TreePop();
        }
    }
}

void TComponentTreePanel::Draw() {
    FirstPlace(0, 280, 240, 496);
    ImGui::Begin("Components", nullptr, ImGuiWindowFlags_HorizontalScrollbar);  // long names scroll
    TCustomForm* Form = FSession.Form();
    if (ImGui::Selectable((Form->Name() + " (form)").c_str(), FSession.Designer().IsSelected(Form)))
        FSession.Designer().Select(Form);
    Tree(Form);
    ImGui::End();
}

} // namespace designer
