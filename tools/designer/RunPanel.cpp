#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "Attach.h"
#include "Panels.h"
#include "Replay.h"
#include "Simulation.h"
#include "statmach/live/RunTrace.h"

namespace designer {

using namespace platform;

// "Name (Caption)", or the name alone when the state has no caption.
static std::string StateText(const statmach::TStateControl* State) {
    const std::string Caption = State->Label();
    return Caption == State->Name() ? State->Name() : State->Name() + " (" + Caption + ")";
}

// The live view's controls: the program's state, Pause / Step / Continue,
// Detach, and its trace.
static void DrawLive(TSession& Session, TSimulation& Sim, TLiveClient& Live, bool& Follow, std::string& RecordPath) {
    Session.PollLive(SDL_GetTicks64());
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Live");
    ImGui::Text("%s, pid %s", Live.Program().c_str(), Live.Pid().c_str());
    const bool Gone = Live.Gone();
    // The run as the program's lines said it: held, running, or ended (the
    // program may run on after its machine's run has ended).
    const TRunStatus Status = Gone ? rsEnded : Sim.Status();
    ImGui::BeginDisabled(Status != rsRunning);
    if (ImGui::Button("Pause")) Guarded(Session, [&] { Live.Command("pause"); });
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsPaused);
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
    // The trace recorded for File > Replay trace...; the file is written
    // whole when the recording stops (or the program ends, or on detaching).
    if (Live.Recording()) {
        ImGui::Text("Recording to %s", Live.RecordPath().c_str());
        ImGui::SameLine();
        if (ImGui::Button("Stop recording") && !Live.StopRecording()) Session.Error("the recording was not written");
    } else {
        char Buf[1024];
        std::snprintf(Buf, sizeof Buf, "%s", RecordPath.c_str());
        ImGui::SetNextItemWidth(200);
        if (ImGui::InputText("##record", Buf, sizeof Buf)) RecordPath = Buf;
        ImGui::SameLine();
        ImGui::BeginDisabled(Gone || RecordPath.empty());
        if (ImGui::Button("Record")) Guarded(Session, [&] { Live.Record(RecordPath); });
        ImGui::EndDisabled();
    }
    ImGui::Separator();
    ImGui::Text("%s", Status == rsEnded ? "Ended" : Status == rsPaused ? "Paused" : "Running");
    if (statmach::TStateMachine* M = Sim.Machine(); M && M->State())
        ImGui::Text("Current state: %s", StateText(M->State()).c_str());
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

// The replay's timeline: play at the recorded pace (or faster), pause, step,
// drag to a moment; the recorded trace up to the moment below.
void TRunPanel::DrawReplay(TReplay& Replay) {
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Replay");
    const TRecording& R = Replay.Recording();
    ImGui::Text("%s, pid %s (recorded)", R.Program.c_str(), R.Pid.c_str());
    const uint64_t Now = SDL_GetTicks64();
    bool Moved = false;
    if (FPlaying) {
        // Every moment whose recorded time has come since Play was pressed.
        const uint64_t Due = FPlayFromUs + (Now - FPlayFromMs) * 1000 * static_cast<uint64_t>(FSpeed);
        while (FPlaying && !Replay.AtEnd() && R.Events[Replay.Moment()].Time <= Due) {
            const TReplayEvent* E = Replay.Step();
            Moved = true;
            // A breakpoint holds the play where the state is entered, as Run mode holds the run.
            const std::string& State = R.Name(E->State);
            if (TSimulation* Sim = FSession.Simulation(); Sim && E->Kind == statmach::live::evEnter && Sim->HasBreakpoint(State)) {
                FPlaying = false;
                FSession.Note("stopped\t" + State);
            }
        }
        if (Replay.AtEnd()) FPlaying = false;
    }
    auto StartPlaying = [&] {
        FPlaying = true;
        FPlayFromMs = Now;
        FPlayFromUs = Replay.AtEnd() ? 0 : R.Events[Replay.Moment()].Time;
    };
    if (ImGui::Button(FPlaying ? "Pause" : "Play")) {
        if (FPlaying) {
            FPlaying = false;
        } else {
            if (Replay.AtEnd()) {
                Replay.Seek(0);
                Moved = true;
            }
            StartPlaying();
        }
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(Replay.AtEnd());
    if (ImGui::Button("Step")) {
        FPlaying = false;
        Replay.Step();
        Moved = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        FPlaying = false;
        FSession.Design();
        ImGui::End();
        return;
    }
    bool Shown = FSession.CoverageShown();
    if (ImGui::Checkbox("Coverage", &Shown)) FSession.SetCoverageShown(Shown);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    if (ImGui::SliderInt("Speed", &FSpeed, 1, 100, "x%d") && FPlaying) StartPlaying();
    int Moment = static_cast<int>(Replay.Moment());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::SliderInt("##moment", &Moment, 0, static_cast<int>(Replay.Moments()), "moment %d")) {
        Replay.Seek(static_cast<size_t>(Moment));
        Moved = true;
        if (FPlaying) StartPlaying();
    }
    if (Moved) FSession.ShowReplayMoment();
    ImGui::Text("Moment %zu of %zu, %.3f s", Replay.Moment(), Replay.Moments(), static_cast<double>(Replay.Elapsed()) / 1e6);
    for (const auto& [Machine, State] : Replay.States()) ImGui::Text("%s: %s", Machine.c_str(), State.c_str());
    if (!Replay.Held().empty()) ImGui::Text("Held before %s", Replay.Held().c_str());
    ImGui::TextDisabled("(click a state: breakpoint, the play stops when it is entered)");
    ImGui::Separator();
    ImGui::Checkbox("Follow", &FFollowTrace);
    ImGui::BeginChild("Trace", ImVec2(0, 0), true);
    ImGuiListClipper Clip;
    Clip.Begin(static_cast<int>(Replay.Moment()));
    while (Clip.Step())
        for (int I = Clip.DisplayStart; I < Clip.DisplayEnd; ++I) {
            std::string Line = R.TraceLine(R.Events[static_cast<size_t>(I)]);
            std::replace(Line.begin(), Line.end(), '\t', ' ');
            ImGui::TextUnformatted(Line.c_str());
        }
    if (FFollowTrace && Moved) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void TRunPanel::Draw() {
    TSimulation* Sim = FSession.Simulation();
    if (!Sim) return;
    if (TLiveClient* Live = FSession.Live()) {
        DrawLive(FSession, *Sim, *Live, FFollowTrace, FRecordPath);
        return;
    }
    if (TReplay* Replay = FSession.Replay()) {
        DrawReplay(*Replay);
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
        ImGui::Text("Current state: %s", StateText(M->State()).c_str());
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
