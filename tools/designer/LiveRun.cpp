// The run source of a program attached to: what the program sends moves the
// highlight and counts the coverage; the run panel's buttons and a click's
// breakpoint are told to the program.
#include "Attach.h"
#include "RunSource.h"
#include "Simulation.h"
#include "statmach/live/Protocol.h"

namespace designer {

namespace live = statmach::live;

TLiveRun::TLiveRun(std::unique_ptr<TLiveClient> Client, std::unique_ptr<TSimulation> Shown)
    : FClient(std::move(Client)), FShown(std::move(Shown)) {
    FShownBy = FShown.get();
    FShown->SetLive(true);
    // As the program is when attached: held, running, or with no run under
    // way (not started yet, or ended before the designer came).
    FShown->SetStatus(FClient->Held() ? rsPaused : FClient->Running() ? rsRunning : rsIdle);
    FShown->OnTrace = [this](const std::string& Line) {
        if (OnTrace) OnTrace(Line);
    };
    // The program's trace lines are the run's.
    FClient->TellTraceTo([this](const std::string& Line) { FShown->Tell(Line); });
    FClient->OnMessage = [this](const live::TMessage& M) { Take(M); };
    FClient->Send("coverage");
    FCoverageAsked = true;
}

TLiveRun::~TLiveRun() { Close(); }

void TLiveRun::Close() { FClient->Detach(); }

// The picture follows the program's lines as the trace does: the highlight
// moves with each state entered or held before, and the coverage is the
// program's last total plus what its events since counted (they come in
// order, so the sum is the program's own).
void TLiveRun::Take(const live::TMessage& M) {
    live::TProgramLine Line;
    if (!live::ReadProgramLine(M, Line).empty()) return;
    statmach::TCoverage& C = FShown->Coverage();
    if (auto* Enter = std::get_if<live::TEnterLine>(&Line)) {
        FShown->ShowEntered(Enter->State);
        FShown->SetStatus(rsRunning);
        ++C.States[Enter->State];
        FCoverageChanged = true;
    } else if (auto* Request = std::get_if<live::TRequestLine>(&Line)) {
        CountRequest(FShown->Form(), C, Request->From, Request->To, 1);
        FCoverageChanged = true;
    } else if (auto* Pause = std::get_if<live::TPauseLine>(&Line)) {
        // The program shows the state it holds before, highlighted.
        FShown->ShowEntered(Pause->State);
        FShown->SetStatus(rsPaused);
    } else if (auto* Ended = std::get_if<live::TEndedLine>(&Line)) {
        // Ended once no machine runs on (a sub-machine's end, or one of two
        // machines', is not the run's); a single step halts it without end.
        if (Ended->Reason != "single step" && !FClient->Running()) FShown->SetStatus(rsEnded);
    } else if (std::get_if<live::TDroppedLine>(&Line)) {
        FCoverageAsked = false;  // events were lost: the total is asked for again
    } else if (auto* Coverage = std::get_if<live::TCoverageBlock>(&Line)) {
        try {
            C = statmach::TCoverage::Read(Coverage->Block);
            FCoverageChanged = true;
        } catch (const platform::Exception&) {
        }
    }
}

// The run as the program's lines said it: held, running, or ended (the
// program may run on after its machine's run has ended).
TRunStatus TLiveRun::Status() const { return FClient->Gone() ? rsEnded : FShown->Status(); }

bool TLiveRun::Moving() const { return true; }

void TLiveRun::Hold() { FClient->Command("pause"); }

void TLiveRun::Step() { FClient->Command("step"); }

bool TLiveRun::Continue() { return FClient->Command("continue"); }

int TLiveRun::Poll(uint64_t, int) {
    const uint64_t Before = FClient->Entered();
    const bool Was = !FClient->Gone();
    FClient->Poll();
    if (Was && FClient->Gone()) FShown->SetStatus(rsEnded);
    if (!FClient->Gone() && !FCoverageAsked) {
        FCoverageAsked = true;
        FClient->Send("coverage");
    }
    // Coverage marks connectors and states that no highlight repaints.
    if (FCoverageChanged) FShown->Form()->Invalidate();
    FCoverageChanged = false;
    return static_cast<int>(FClient->Entered() - Before);
}

bool TLiveRun::ToggleBreakpoint(const std::string& State) {
    const bool Set = TRunSource::ToggleBreakpoint(State);
    if (!FClient->Gone()) FClient->Command(Set ? "break" : "clear", State);
    return Set;
}

void TLiveRun::Detach() {
    if (FClient->Gone()) return;
    FClient->Detach();
    FShown->Tell("ended\tdetached: the program runs on");
    FShown->SetStatus(rsEnded);
}

} // namespace designer
