/*
 * Draws the window that lists the changes of the session's comparison, one coloured row each. It
 * shows the changes as last found and does not search for them itself. A click or a closed window
 * is only remembered while drawing and acted on after End.
 */
#include <imgui.h>

#include "Compare.h"
#include "Panels.h"

namespace designer {

using namespace platform;

namespace {

ImVec4 KindColour(formdiff::TChangeKind Kind) {
    switch (Kind) {
    case formdiff::ckAdded: return ImVec4(0.00f, 0.55f, 0.00f, 1.0f);
    case formdiff::ckRemoved: return ImVec4(0.80f, 0.05f, 0.05f, 1.0f);
    case formdiff::ckLayout: return ImVec4(0.45f, 0.45f, 0.45f, 1.0f);
    default: return ImVec4(0.60f, 0.38f, 0.00f, 1.0f);
    }
}

} // namespace

void TComparePanel::Draw() {
    const TComparison* C = FSession.Comparison();
    if (!C) return;
    ImGui::SetNextWindowPos(ImVec2(910, 420), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 340), ImGuiCond_FirstUseEver);
    bool Open = true;
    const formdiff::TFormDiff& D = C->Diff();
    // Read once for the whole frame: a tick in the checkbox below shows from the next frame, so
    // title, count and rows agree.
    const bool Layout = FSession.ComparisonLayoutShown();
    const size_t Shown = Layout ? D.Changes.size() : D.LogicCount();
    // ImGui takes the window's identity from "###Compared" alone, so it keeps its place and size
    // when the count in the title changes.
    const std::string Title = "Compared (" + std::to_string(Shown) + (Shown == 1 ? " change" : " changes") + ")###Compared";
    // What a click asks for is done after the list: a selection may repaint,
    // and the rows point into the changes found before it.
    TComponent* Clicked = nullptr;
    if (ImGui::Begin(Title.c_str(), &Open, ImGuiWindowFlags_NoCollapse)) {
        ImGui::TextDisabled("with %s", C->Path().c_str());
        bool L = Layout;
        if (ImGui::Checkbox("Layout too (moves, sizes, routes)", &L)) FSession.SetComparisonLayoutShown(L);
        if (!Layout && D.LayoutCount())
            ImGui::TextDisabled("%zu layout %s not listed", D.LayoutCount(), D.LayoutCount() == 1 ? "change" : "changes");
        ImGui::Separator();
        if (Shown == 0) ImGui::TextDisabled("No changes: the form is as that file holds it.");
        ImGui::BeginChild("changes");
        int Row = 0;
        for (const formdiff::TChange& Ch : D.Changes) {
            if (Ch.Kind == formdiff::ckLayout && !Layout) continue;
            // Two changes may read the same, so the row number keeps their ImGui ids apart.
            ImGui::PushID(Row++);
            ImGui::PushStyleColor(ImGuiCol_Text, KindColour(Ch.Kind));
            const std::string Line = Ch.Text();
            // A removed component is not looked up: one now bearing its name would be another.
            // Without a component the row selects nothing.
            TComponent* Component = Ch.Kind == formdiff::ckRemoved ? nullptr : FSession.Find(Ch.Component);
            if (ImGui::Selectable(Line.c_str(), Component && FSession.Designer().IsSelected(Component)) && Component)
                Clicked = Component;
            ImGui::PopStyleColor();
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", Component ? "A click selects it and shows it."
                                                  : "Removed: its place in the other version is marked dashed red.");
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    ImGui::End();
    if (Clicked) FShow(Clicked);
    // Comes last because C and D belong to the comparison this ends.
    if (!Open) FSession.EndComparison();
}

} // namespace designer
