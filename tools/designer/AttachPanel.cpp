/*
 * Lists the running programs that can be attached to and hands the chosen one's socket to the
 * session. The list is looked up anew on each frame the panel is shown.
 */
#include <imgui.h>

#include "Attach.h"
#include "Panels.h"

namespace designer {

void TAttachPanel::Draw() {
    if (!FShown) return;
    ImGui::SetNextWindowSize(ImVec2(420, 260), ImGuiCond_FirstUseEver);
    ImGui::Begin("Attach to program", &FShown);
    const std::vector<TLiveProgram> Programs = FindLivePrograms();
    if (Programs.empty()) ImGui::TextWrapped("No program is open to attach. Start one with --live or STATMACH_LIVE=1.");
    for (const TLiveProgram& P : Programs) {
        // Each row's button has the same label; the pid keeps their ids apart.
        ImGui::PushID(P.Pid);
        if (ImGui::Button("Attach")) {
            Guarded(FSession, [&] { FSession.AttachLive(P.Socket); });
            FShown = false;
        }
        ImGui::SameLine();
        ImGui::Text("%s  (pid %d)", P.Name.c_str(), P.Pid);
        ImGui::PopID();
    }
    ImGui::End();
}

} // namespace designer
