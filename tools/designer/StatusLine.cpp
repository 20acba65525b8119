/*
 * Draws a strip 24 pixels high along the bottom of the main viewport's work area, rebuilding its
 * one line of text from the session each time it is drawn.
 */
#include <imgui.h>

#include "Panels.h"
#include "RunSource.h"

namespace designer {

using namespace platform;

void TStatusLine::Draw() {
    ImGuiViewport* VP = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(VP->WorkPos.x, VP->WorkPos.y + VP->WorkSize.y - 24));
    ImGui::SetNextWindowSize(ImVec2(VP->WorkSize.x, 24));
    ImGui::Begin("Status", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    std::string Selected;
    for (TComponent* C : FSession.Designer().Selection()) Selected += (Selected.empty() ? "" : ", ") + C->Name();
    std::string Left = Selected.empty() ? "nothing selected" : Selected;
    if (FSession.RunSource()) Left = "Run mode: click a state to set or clear a breakpoint";
    if (const statmach::TCoverage* C = FSession.ShownCoverage()) {
        // Coverage is summed up against the form on show, which in run mode is the run source's
        // own and not the designed one.
        TCustomForm* Shown = FSession.RunSource() ? static_cast<TCustomForm*>(FSession.RunSource()->Form()) : FSession.Form();
        Left += "   |   " + statmach::Summarize(Shown, *C).Text();
    }
    if (std::string Header = FSession.HeaderState(); !Header.empty()) Left += "   |   " + Header;
    if (!FSession.RunSource()) Left += "   |   " + FSession.ProblemSummary();
    if (FZoom) Left += "   |   " + std::to_string(FZoom()) + " %";
    // The text goes in as an argument, not as the format, because the zoom puts a percent sign in
    // it.
    ImGui::Text("%s   |   %s", Left.c_str(), FSession.LastError().empty() ? "ready" : FSession.LastError().c_str());
    ImGui::End();
}

} // namespace designer
