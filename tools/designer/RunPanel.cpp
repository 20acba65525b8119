#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "Attach.h"
#include "CoverRest.h"
#include "Panels.h"
#include "Replay.h"
#include "RunSource.h"
#include "Simulation.h"
#include "statmach/live/RunTrace.h"

namespace designer {

using namespace platform;

// "Name (Caption)", or the name alone when the state has no caption.
static std::string StateText(const statmach::TStateControl* State) {
    const std::string Caption = State->Label();
    return Caption == State->Name() ? State->Name() : State->Name() + " (" + Caption + ")";
}

// The trace events up to now, a line each.
void TRunPanel::DrawTrace(const TRunSource& Run, bool Scroll) {
    // The trace's last line, and the page of the innermost running machine.
    if (ImGui::Checkbox("Follow", &FFollowTrace)) FSession.SetFollowing(FFollowTrace);
    ImGui::BeginChild("Trace", ImVec2(0, 0), true);
    ImGuiListClipper Clip;
    Clip.Begin(static_cast<int>(Run.TraceEvents()));
    while (Clip.Step())
        for (int I = Clip.DisplayStart; I < Clip.DisplayEnd; ++I) {
            std::string Line = Run.TraceEvent(static_cast<size_t>(I));
            std::replace(Line.begin(), Line.end(), '\t', ' ');
            ImGui::TextUnformatted(Line.c_str());
        }
    if (FFollowTrace && Scroll) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

// What the panel says of the run, said in the trace too as it changes
// (Whose: the run it is said of): what a person reads is what a script waits on.
const char* TRunPanel::SayStatus(const std::string& Whose, const char* Words) {
    const std::string Said = Whose + "\t" + Words;
    // A panel not shown in the frame before shows a run afresh.
    if (ImGui::GetFrameCount() != FSaidFrame + 1) FSaid.clear();
    FSaidFrame = ImGui::GetFrameCount();
    if (Said != FSaid) FSession.Note(std::string("status\t") + Words);
    FSaid = Said;
    return Words;
}

// The live view's controls: the program's state, Pause / Step / Continue,
// Detach, and its trace.
void TRunPanel::DrawLive(TLiveRun& Run) {
    TLiveClient& Live = Run.Client();
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Live");
    ImGui::Text("%s, pid %s", Live.Program().c_str(), Live.Pid().c_str());
    const bool Gone = Live.Gone();
    const TRunStatus Status = Run.Status();
    ImGui::BeginDisabled(Status != rsRunning);
    if (ImGui::Button("Pause")) Guarded(FSession, [&] { Run.Hold(); });
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsPaused);
    if (ImGui::Button("Step")) Guarded(FSession, [&] { Run.Step(); });
    ImGui::SameLine();
    if (ImGui::Button("Continue")) Guarded(FSession, [&] { Run.Continue(); });
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Gone);
    if (ImGui::Button("Detach")) Run.Detach();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        FSession.Design();
        ImGui::End();
        return;
    }
    bool Shown = FSession.CoverageShown();
    if (ImGui::Checkbox("Coverage", &Shown)) FSession.SetCoverageShown(Shown);
    ImGui::SameLine();
    ImGui::TextDisabled("(click a state: breakpoint)");
    // The trace recorded for File > Replay trace...; the file is written
    // whole when the recording stops (or the program ends, or on detaching).
    if (Live.Recording()) {
        // The button first: a long path would push it out of the panel.
        if (ImGui::Button("Stop recording") && !Live.StopRecording()) FSession.Error("the recording was not written");
        ImGui::SameLine();
        ImGui::TextWrapped("Recording to %s", Live.RecordPath().c_str());
    } else {
        char Buf[1024];
        std::snprintf(Buf, sizeof Buf, "%s", FRecordPath.c_str());
        ImGui::SetNextItemWidth(200);
        if (ImGui::InputText("##record", Buf, sizeof Buf)) FRecordPath = Buf;
        ImGui::SameLine();
        ImGui::BeginDisabled(Gone || FRecordPath.empty());
        if (ImGui::Button("Record")) Guarded(FSession, [&] { Live.Record(FRecordPath); });
        ImGui::EndDisabled();
    }
    ImGui::Separator();
    ImGui::Text("%s", SayStatus("live " + Live.Pid(), StatusText(Status, true)));
    if (statmach::TStateControl* State = Run.Shown().State()) ImGui::Text("Current state: %s", StateText(State).c_str());
    ImGui::Separator();
    DrawTrace(Run, !Gone);
    ImGui::End();
}

// The replay's timeline: play at the recorded pace (or faster), pause, step,
// drag to a moment; the recorded trace up to the moment below.
void TRunPanel::DrawReplay(TReplayRun& Run, bool Moved) {
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Replay");
    TReplay& Replay = Run.Replay();
    const TRecording& R = Replay.Recording();
    ImGui::Text("%s, pid %s (recorded)", R.Program.c_str(), R.Pid.c_str());
    if (ImGui::Button(Run.Playing() ? "Pause" : "Play")) {
        if (Run.Playing()) {
            Run.Hold();
        } else {
            Moved = Moved || Replay.AtEnd();
            Run.Continue();
        }
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(Replay.AtEnd());
    if (ImGui::Button("Step")) {
        Run.Step();
        Moved = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        FSession.Design();
        ImGui::End();
        return;
    }
    bool Shown = FSession.CoverageShown();
    if (ImGui::Checkbox("Coverage", &Shown)) FSession.SetCoverageShown(Shown);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    int Speed = Run.Speed();
    if (ImGui::SliderInt("Speed", &Speed, 1, 100, "x%d")) Run.SetSpeed(Speed);
    int Moment = static_cast<int>(Replay.Moment());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::SliderInt("##moment", &Moment, 0, static_cast<int>(Replay.Moments()), "moment %d")) {
        Run.Seek(static_cast<size_t>(Moment));
        Moved = true;
    }
    if (Moved) FSession.ShowReplayMoment();
    ImGui::Text("Moment %zu of %zu, %.3f s", Replay.Moment(), Replay.Moments(), static_cast<double>(Replay.Elapsed()) / 1e6);
    for (const TCurrentState& At : Run.CurrentStates()) ImGui::Text("%s: %s", At.Machine.c_str(), At.State.c_str());
    if (!Replay.Held().empty()) ImGui::Text("Held before %s", Replay.Held().c_str());
    ImGui::TextDisabled("(click a state: breakpoint, the play stops when it is entered)");
    ImGui::Separator();
    DrawTrace(Run, Moved);
    ImGui::End();
}

// Run mode's own run: Start / Stop / Continue, how it runs, the decision it asks.
void TRunPanel::DrawRun(TSimulation& Sim) {
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Run");
    const TRunStatus Status = Sim.Status();
    TCoverRest* Cover = FSession.Cover();
    ImGui::BeginDisabled(Cover && Cover->Underway());  // the cover starts its own runs
    if (ImGui::Button("Start")) Sim.Start();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsRunning && Status != rsAsking);
    if (ImGui::Button("Stop")) Sim.Hold();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsPaused);
    if (ImGui::Button("Continue")) Sim.Continue();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        FSession.Design();
        ImGui::End();
        return;
    }
    ImGui::Checkbox("Single Step", &Sim.SingleStep);
    ImGui::SameLine();
    ImGui::Checkbox("Answer with defaults", &Sim.AnswerWithDefaults);
    int Pause = static_cast<int>(Sim.PauseMs);
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderInt("Pause per state (ms)", &Pause, 0, 2000)) Sim.PauseMs = static_cast<uint32_t>(Pause);
    ImGui::Separator();
    ImGui::Text("%s", SayStatus("run", StatusText(Status, false)));
    if (statmach::TStateControl* State = Sim.State()) {
        ImGui::Text("Current state: %s", StateText(State).c_str());
        std::string Events = Sim.EventNames(State);
        if (!Events.empty()) ImGui::TextWrapped("Code here: %s", Events.c_str());
    }
    if (Status == rsAsking) {
        const TComponent* Q = Sim.Form()->FindComponent(Sim.Asking());
        auto* Decision = dynamic_cast<const statmach::TStateControl*>(Q);
        ImGui::TextWrapped("%s asks: %s", Sim.Asking().c_str(), Decision ? Decision->GetHint().c_str() : "");
        if (ImGui::Button("Yes", ImVec2(80, 0))) Sim.Answer(true);
        ImGui::SameLine();
        if (ImGui::Button("No", ImVec2(80, 0))) Sim.Answer(false);
    }
    if (Cover) DrawCover(*Cover);
    ImGui::Separator();
    DrawTrace(Sim, Status == rsRunning || Status == rsAsking);
    ImGui::End();
}

// Run > Cover the rest: what the coverage had not taken, each with the run
// that takes it and whether it is taken by now; a click draws that run over
// the diagram (again: no run). What no run can take is told with why.
void TRunPanel::DrawCover(TCoverRest& Cover) {
    ImGui::Separator();
    const size_t Runs = Cover.Runs().size();
    if (Cover.Underway())
        ImGui::Text("Cover the rest: run %zu of %zu, %zu untaken", Cover.Playing() + 1, Runs, Cover.Left());
    else
        ImGui::Text("Cover the rest: %zu %s played, %zu untaken", Runs, Runs == 1 ? "run" : "runs", Cover.Left());
    ImGui::TextDisabled("(click one: the run that takes it, over the diagram)");
    const float Line = ImGui::GetTextLineHeightWithSpacing();
    const float Height = std::min(static_cast<float>(Cover.Items().size()) * Line + 8, 8 * Line + 8);
    ImGui::BeginChild("Untaken", ImVec2(0, Height), true);
    for (size_t I = 0; I < Cover.Items().size(); ++I) {
        const TCoverItem& It = Cover.Items()[I];
        if (It.Run == SIZE_MAX) {
            ImGui::TextDisabled("cannot: %s (%s)", It.Text.c_str(), It.Why.c_str());
            continue;
        }
        const std::string Label = "run " + std::to_string(It.Run + 1) + (Cover.Taken(It) ? "   taken     " : "   untaken  ") +
                                  It.Text + "##" + std::to_string(I);
        if (ImGui::Selectable(Label.c_str(), Cover.ShownRun() == It.Run))
            Cover.ShowRun(Cover.ShownRun() == It.Run ? SIZE_MAX : It.Run);
    }
    ImGui::EndChild();
}

// Whatever the run comes from, it is taken in first: what is due is shown
// in this frame.
void TRunPanel::Draw() {
    TRunSource* Run = FSession.RunSource();
    if (!Run) return;
    // A cover under way plays its runs: it polls the run itself, to end each where it ends.
    TCoverRest* Cover = FSession.Cover();
    const bool Moved = (Cover && Cover->Underway() ? Cover->Advance(SDL_GetTicks64(), false, 200)
                                                   : Run->Poll(SDL_GetTicks64(), 200)) > 0;
    if (auto* Live = dynamic_cast<TLiveRun*>(Run))
        DrawLive(*Live);
    else if (auto* Replay = dynamic_cast<TReplayRun*>(Run))
        DrawReplay(*Replay, Moved);
    else
        DrawRun(Run->Shown());
}

} // namespace designer
