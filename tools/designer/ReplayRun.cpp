// The run source of a recording played again: the moments whose recorded
// time has come (Speed times faster) shown one after the other over the
// recorded form, held where a breakpoint's state is entered; a long wait of
// the program is cut short.
#include "Replay.h"
#include "RunSource.h"
#include "Simulation.h"

namespace designer {

namespace live = statmach::live;

TReplayRun::TReplayRun(std::unique_ptr<TReplay> Replay, std::unique_ptr<TSimulation> Shown)
    : FReplay(std::move(Replay)), FShown(std::move(Shown)) {
    FShownBy = FShown.get();
    FShown->SetLive(true);  // the recording moves the highlight, nothing runs
    FShown->OnTrace = [this](const std::string& Line) {
        if (OnTrace) OnTrace(Line);
    };
    ShowMoment();
}

TReplayRun::~TReplayRun() = default;

void TReplayRun::ShowMoment() {
    for (const auto& [Machine, State] : FReplay->States()) FShown->ShowEntered(State);
    // Held at a breakpoint, the program shows the state it holds before, as
    // the live view does.
    if (!FReplay->Held().empty()) FShown->ShowEntered(FReplay->Held());
    statmach::TCoverage& C = FShown->Coverage();
    C.States.clear();
    C.Connectors.clear();
    for (const auto& [State, Times] : FReplay->Entered()) C.States[State] = Times;
    for (const auto& [Request, Times] : FReplay->Requested())
        CountRequest(FShown->Form(), C, Request.first, Request.second, Times);
    FShown->SetStatus(FReplay->AtEnd() ? rsEnded : !FReplay->Held().empty() ? rsPaused : rsRunning);
    // Coverage marks connectors and states that no highlight repaints.
    FShown->Form()->Invalidate();
}

TRunStatus TReplayRun::Status() const { return FShown->Status(); }

void TReplayRun::PlayFrom(uint64_t NowMs) {
    FPlayFromMs = NowMs;
    FPlayFromUs = FReplay->AtEnd() ? 0 : FReplay->Recording().Events[FReplay->Moment()].Time;
}

void TReplayRun::Start() {
    FPlaying = false;
    Seek(0);
}

void TReplayRun::Step() {
    FPlaying = false;
    FReplay->Step();
    ShowMoment();
}

bool TReplayRun::Continue() {
    if (FReplay->AtEnd()) Seek(0);
    FPlaying = true;
    PlayFrom(FLastNow);
    return true;
}

void TReplayRun::Seek(size_t N) {
    FReplay->Seek(N);
    ShowMoment();
    if (FPlaying) PlayFrom(FLastNow);
}

void TReplayRun::SetSpeed(int Value) {
    FSpeed = std::max(Value, 1);
    if (FPlaying) PlayFrom(FLastNow);
}

// Every moment that is due is shown: a recording's moments take no time to show.
int TReplayRun::Poll(uint64_t NowMs, int) {
    FLastNow = NowMs;
    if (!FPlaying) return 0;
    const TRecording& R = FReplay->Recording();
    // Every moment whose recorded time has come since the play began.
    const uint64_t Due = FPlayFromUs + (NowMs - FPlayFromMs) * 1000 * static_cast<uint64_t>(FSpeed);
    int Count = 0;
    while (FPlaying && !FReplay->AtEnd() && R.Events[FReplay->Moment()].Time <= Due) {
        const TReplayEvent* E = FReplay->Step();
        ++Count;
        // A wait of the program (held at a breakpoint, or for a designer to
        // come) plays as two seconds at most, as the page of a run plays it.
        const uint64_t Longest = 2'000'000 * static_cast<uint64_t>(FSpeed);
        if (!FReplay->AtEnd() && R.Events[FReplay->Moment()].Time > E->Time + Longest)
            FPlayFromUs += R.Events[FReplay->Moment()].Time - E->Time - Longest;
        // A breakpoint holds the play where the state is entered, as Run mode holds the run.
        const std::string& State = R.Name(E->State);
        if (E->Kind == live::evEnter && HasBreakpoint(State)) {
            FPlaying = false;
            if (OnTrace) OnTrace("stopped\t" + State);
        }
    }
    if (FReplay->AtEnd()) FPlaying = false;
    if (Count) ShowMoment();
    return Count;
}

std::vector<TCurrentState> TReplayRun::CurrentStates() const {
    std::vector<TCurrentState> Out;
    for (const auto& [Machine, State] : FReplay->States()) Out.push_back({Machine, State});
    return Out;
}

size_t TReplayRun::TraceEvents() const { return FReplay->Moment(); }

std::string TReplayRun::TraceEvent(size_t I) const {
    return FReplay->Recording().TraceLine(FReplay->Recording().Events[I]);
}

} // namespace designer
