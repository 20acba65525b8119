/*
 * Shows the session's diagram problems as a table, a row for each, with a button where a fix is on
 * offer. Drawing only reads the list: a click on a row, a fix button or an offered state stores a
 * closure, which runs once the window is closed. Selecting goes through FShow, edits through the
 * functions of the quick fixes.
 */
#include <imgui.h>

#include <algorithm>

#include "Panels.h"
#include "QuickFix.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

ImVec4 SeverityColour(statmach::TProblemSeverity Severity) {
    switch (Severity) {
    case statmach::psError:
        return ImVec4(0.80f, 0.05f, 0.05f, 1.0f);
    case statmach::psWarning:
        return ImVec4(0.65f, 0.40f, 0.00f, 1.0f);
    case statmach::psNote:
        return ImVec4(0.15f, 0.35f, 0.75f, 1.0f);
    }
    // Reached only by a value outside the three cases, which is then drawn in black.
    return ImVec4(0, 0, 0, 1);
}

// A refusal's message carries the engine's line breaks: one line here.
std::string OneLine(std::string Text) {
    // Each character is replaced on its own, so the length stays the same and "a\r\nb" ends up
    // with two spaces between a and b.
    std::replace(Text.begin(), Text.end(), '\r', ' ');
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    return Text;
}

} // namespace

void TProblemsPanel::Draw() {
    FirstPlace(240, 596, 660, 180);
    const std::vector<statmach::TProblem>& Problems = FSession.Problems();
    // ImGui takes the window's identity from "###Problems" alone, so the counts in the title can
    // change without the window losing its place and size.
    const std::string Title = "Problems (" + FSession.ProblemSummary() + ")###Problems";
    ImGui::Begin(Title.c_str());
    // What a click asks for is done after the table: an edit finds the
    // problems again, and the rows still to draw point into the old ones.
    std::function<void()> After;
    if (Problems.empty())
        ImGui::TextDisabled("No problems: the checks find nothing to say about this diagram.");
    const ImGuiTableFlags Flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingStretchProp;
    // EndTable may be called only when BeginTable returned true, hence its place inside this
    // block; End below is due whatever Begin returned.
    if (!Problems.empty() && ImGui::BeginTable("problems", 4, Flags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Severity", ImGuiTableColumnFlags_WidthFixed, 64);
        ImGui::TableSetupColumn("Component", ImGuiTableColumnFlags_WidthFixed, 130);
        ImGui::TableSetupColumn("Message", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Fix", ImGuiTableColumnFlags_WidthFixed, 150);
        ImGui::TableHeadersRow();
        ImGuiListClipper Clip;
        // The clipper submits only the rows in view and reckons the others from one row height.
        // Rows must therefore stay equally high, which a message with line breaks would spoil.
        Clip.Begin(static_cast<int>(Problems.size()));
        while (Clip.Step())
            for (int Row = Clip.DisplayStart; Row < Clip.DisplayEnd; ++Row) {
                const statmach::TProblem& P = Problems[static_cast<size_t>(Row)];
                // The first component stands for the whole problem. With none, the row shows "-"
                // and a click on it does nothing.
                TComponent* C = P.Components.empty() ? nullptr : P.Components[0];
                // Rows can share a component name or a button label; the row number keeps their
                // ImGui IDs apart, and those of the "offers" popups too.
                ImGui::PushID(Row);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextColored(SeverityColour(P.Severity), "%s", statmach::SeverityName(P.Severity));
                ImGui::TableNextColumn();
                // The whole row but the fix answers a click: the component is selected and shown.
                const std::string Name = C ? C->Name() : std::string("-");
                // The overlap flag lets the fix button take its own clicks although this item
                // spans its column.
                if (ImGui::Selectable(Name.c_str(), C && FSession.Designer().IsSelected(C),
                                      ImGuiSelectableFlags_SpanAllColumns |
                                          ImGuiSelectableFlags_AllowItemOverlap) &&
                    C)
                    After = [this, C] { FShow(C); };
                const std::string Message = OneLine(P.Message);
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s [%s]\nA click selects %s and shows it.", Message.c_str(),
                                      P.Code.c_str(), Name.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(Message.c_str());
                // A message longer than its column is read whole in its tooltip.
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped) ||
                    (ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()) && ImGui::IsWindowHovered()))
                    ImGui::SetTooltip("%s [%s]", Message.c_str(), P.Code.c_str());
                ImGui::TableNextColumn();
                // Worked out anew for each visible row in every frame. Any kind but the two below
                // leaves the cell empty.
                const TQuickFix Fix = QuickFixFor(P);
                if (Fix.Kind == fkWireBranch) {
                    // Fix is captured by copy, since the local one is gone by the time the closure
                    // runs.
                    if (ImGui::SmallButton(Fix.Label.c_str()))
                        After = [this, Fix] {
                            BeginFix(FSession, Fix);
                            FShow(Fix.Subject);
                        };
                    if (ImGui::IsItemHovered())
                        ImGui::SetTooltip("then click the state the branch leads to (Escape: no)");
                } else if (Fix.Kind == fkChooseDestination) {
                    // OpenPopup and BeginPopup must run under the same ID stack, here the row's,
                    // or the popup would not be found.
                    if (ImGui::SmallButton((Fix.Label + "...").c_str())) ImGui::OpenPopup("offers");
                    if (ImGui::BeginPopup("offers")) {
                        ImGui::TextDisabled("%s leads to", Fix.Subject->Name().c_str());
                        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
                            ImGui::CloseCurrentPopup();
                        for (statmach::TStateControl* S : Fix.Offers)
                            if (ImGui::MenuItem(S->Name().c_str()))
                                After = [this, Fix, S] {
                                    Guarded(FSession, [&] { ChooseDestination(FSession, Fix, S); });
                                };
                        ImGui::EndPopup();
                    }
                }
                ImGui::PopID();
            }
        ImGui::EndTable();
    }
    ImGui::End();
    // Problems and its rows must not be used after this call, as the action may change the form.
    if (After) After();
}

} // namespace designer
