#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>

#include "Attach.h"
#include "Panels.h"
#include "Simulation.h"

namespace designer {

using namespace platform;

// The live view's controls: the program's state, Pause / Step / Continue,
// Detach, and its trace.
static void DrawLive(TSession& Session, TSimulation& Sim, TLiveClient& Live, bool& Follow) {
    Session.PollLive(SDL_GetTicks64());
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Live");
    ImGui::Text("%s, pid %s", Live.Program().c_str(), Live.Pid().c_str());
    const bool Gone = Live.Gone();
    ImGui::BeginDisabled(Gone || Live.Held());
    if (ImGui::Button("Pause")) Guarded(Session, [&] { Live.Command("pause"); });
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Gone || !Live.Held());
    if (ImGui::Button("Step")) Guarded(Session, [&] { Live.Command("step"); });
    ImGui::SameLine();
    if (ImGui::Button("Continue")) Guarded(Session, [&] { Live.Command("continue"); });
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Gone);
    if (ImGui::Button("Detach")) Session.DetachLive();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        Session.Design();
        ImGui::End();
        return;
    }
    bool Shown = Session.CoverageShown();
    if (ImGui::Checkbox("Coverage", &Shown)) Session.SetCoverageShown(Shown);
    ImGui::SameLine();
    ImGui::TextDisabled("(click a state: breakpoint)");
    ImGui::Separator();
    ImGui::Text("%s", Gone ? "Ended" : Live.Held() ? "Paused" : "Running");
    if (statmach::TStateMachine* M = Sim.Machine(); M && M->State())
        ImGui::Text("Current state: %s (%s)", M->State()->Name().c_str(), M->State()->GetHint().c_str());
    ImGui::Separator();
    ImGui::Checkbox("Follow", &Follow);
    ImGui::BeginChild("Trace", ImVec2(0, 0), true);
    const auto& Trace = Sim.Trace();
    ImGuiListClipper Clip;
    Clip.Begin(static_cast<int>(Trace.size()));
    while (Clip.Step())
        for (int I = Clip.DisplayStart; I < Clip.DisplayEnd; ++I) {
            std::string Line = Trace[static_cast<size_t>(I)];
            std::replace(Line.begin(), Line.end(), '\t', ' ');
            ImGui::TextUnformatted(Line.c_str());
        }
    if (Follow && !Gone) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void TRunPanel::Draw() {
    TSimulation* Sim = FSession.Simulation();
    if (!Sim) return;
    if (TLiveClient* Live = FSession.Live()) {
        DrawLive(FSession, *Sim, *Live, FFollowTrace);
        return;
    }
    Sim->Tick(SDL_GetTicks64(), 200);
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Run");
    const TRunStatus Status = Sim->Status();
    if (ImGui::Button("Start")) Sim->Start();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsRunning && Status != rsAsking);
    if (ImGui::Button("Stop")) Sim->Stop();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsPaused);
    if (ImGui::Button("Continue")) Sim->Continue();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        FSession.Design();
        ImGui::End();
        return;
    }
    ImGui::Checkbox("Single Step", &Sim->SingleStep);
    ImGui::SameLine();
    ImGui::Checkbox("Answer with defaults", &Sim->AnswerWithDefaults);
    int Pause = static_cast<int>(Sim->PauseMs);
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderInt("Pause per state (ms)", &Pause, 0, 2000)) Sim->PauseMs = static_cast<uint32_t>(Pause);
    ImGui::Separator();
    static const char* const Words[] = {"Ready: press Start", "Running", "Waiting for an answer", "Paused", "Ended"};
    ImGui::Text("%s", Words[Status]);
    if (statmach::TStateMachine* M = Sim->Machine(); M && M->State()) {
        ImGui::Text("Current state: %s (%s)", M->State()->Name().c_str(), M->State()->GetHint().c_str());
        std::string Events = Sim->EventNames(M->State());
        if (!Events.empty()) ImGui::TextWrapped("Code here: %s", Events.c_str());
    }
    if (Status == rsAsking) {
        const TComponent* Q = Sim->Form()->FindComponent(Sim->Asking());
        auto* Decision = dynamic_cast<const statmach::TStateControl*>(Q);
        ImGui::TextWrapped("%s asks: %s", Sim->Asking().c_str(), Decision ? Decision->GetHint().c_str() : "");
        if (ImGui::Button("Yes", ImVec2(80, 0))) Sim->Answer(true);
        ImGui::SameLine();
        if (ImGui::Button("No", ImVec2(80, 0))) Sim->Answer(false);
    }
    ImGui::Separator();
    ImGui::Checkbox("Follow", &FFollowTrace);
    ImGui::BeginChild("Trace", ImVec2(0, 0), true);
    const auto& Trace = Sim->Trace();
    ImGuiListClipper Clip;
    Clip.Begin(static_cast<int>(Trace.size()));
    while (Clip.Step())
        for (int I = Clip.DisplayStart; I < Clip.DisplayEnd; ++I) {
            std::string Line = Trace[static_cast<size_t>(I)];
            std::replace(Line.begin(), Line.end(), '\t', ' ');
            ImGui::TextUnformatted(Line.c_str());
        }
    if (FFollowTrace && (Status == rsRunning || Status == rsAsking)) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

} // namespace designer
