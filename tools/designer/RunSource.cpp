/*
 * Gives the parts of a run source that do not depend on where the run comes from. Form, coverage
 * and trace are read through the simulation that Shown() returns, so FShownBy has to be set before
 * they are asked for. Breakpoints are a plain set of state names.
 */
#include "RunSource.h"

#include "Simulation.h"

namespace designer {

const char* StatusText(TRunStatus Status, bool Live) {
    // Indexed by the status value, so the words keep the order of TRunStatus.
    static const char* const Words[] = {"Ready: press Start", "Running", "Waiting for an answer", "Paused", "Ended"};
    if (Status == rsIdle && Live) return "Not running";
    return Status >= rsIdle && Status <= rsEnded ? Words[Status] : "?";
}

TRunSource::~TRunSource() = default;

platform::TForm* TRunSource::Form() const { return Shown().Form(); }

statmach::TCoverage& TRunSource::Coverage() const { return Shown().Coverage(); }

size_t TRunSource::TraceEvents() const { return Shown().Trace().size(); }

std::string TRunSource::TraceEvent(size_t I) const { return Shown().Trace()[I]; }

std::vector<TCurrentState> TRunSource::CurrentStates() const {
    std::vector<TCurrentState> Out;
    platform::TForm* F = Form();
    for (int32_t I = 0; I < F->ComponentCount(); ++I)
        if (auto* M = dynamic_cast<statmach::TStateMachine*>(F->Components(I)))
            Out.push_back({F->Name() + "." + M->Name(), M->State() ? M->State()->Name() : std::string()});
    return Out;
}

bool TRunSource::ToggleBreakpoint(const std::string& State) {
    // erase returns how many names it removed: 0 means there was no breakpoint, so one is set.
    if (!FBreakpoints.erase(State)) FBreakpoints.insert(State);
    return HasBreakpoint(State);
}

// Connectors as the program counts them: each drawn from one state to the other.
void TRunSource::CountRequest(platform::TComponent* Form, statmach::TCoverage& C, const std::string& FromName,
                              const std::string& ToName, uint64_t Times) {
    auto* From = dynamic_cast<statmach::TStateControl*>(Form->FindComponent(FromName));
    auto* To = dynamic_cast<statmach::TStateControl*>(Form->FindComponent(ToName));
    // The throwaway observer finds the connectors of one request; its counts are then multiplied,
    // so 1 with Times 5 adds 5.
    statmach::TCoverageObserver Once;
    Once.TransitionRequested(nullptr, From, To);
    for (const auto& [Key, One] : Once.Coverage().Connectors) C.Connectors[Key] += One * Times;
}

} // namespace designer
