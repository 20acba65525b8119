#pragma once
// Run mode: the designed form, as it stands, run by the real engine in a form
// of its own. No code runs: a decision asks the user (or takes its default)
// and an event only shows the name of the handler the form binds. The
// designed form and its file are not touched.
//
// The simulation drives the machine one state at a time (the engine's single
// step), so it can pause before a state that has a breakpoint, wait for an
// answer, and take its time between states.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/StoredForm.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"
#include "RunSource.h"

namespace designer {

// Run mode's run source: the form run here.
class TSimulation : public TRunSource, private statmach::TRunObserver {
public:
    // Reads Designed as it stands into a form of its own, outside design mode;
    // raises (leaving nothing behind) when it cannot be read.
    // Stored is what the designed form was read from (its designer's).
    TSimulation(platform::TCustomForm* Designed, const platform::TStoredForm& Stored);
    ~TSimulation() override;
    TSimulation(const TSimulation&) = delete;
    TSimulation& operator=(const TSimulation&) = delete;

    platform::TForm* Form() const { return FForm; }
    // The machine that runs: the first with an initial state that no sub-state
    // runs (else the first); nil when none.
    statmach::TStateMachine* Machine() const { return FMachine; }

    // Begins a run at the machine's initial state.
    void Start() override;
    // Ends the run where it is; Continue goes on from the state shown.
    void Stop();
    void Hold() override { Stop(); }
    // Single steps from here on: one state (starting a run that is not under way), then paused.
    void Step() override;
    // Goes on after a pause; false when there is nothing to go on with.
    bool Continue() override;
    int Poll(uint64_t NowMs, int Limit = 1000) override { return Tick(NowMs, Limit); }
    // The answer to the decision that asks.
    void Answer(bool Yes);

    bool SingleStep = false;          // pause after every state
    bool AnswerWithDefaults = false;  // a decision takes its DefaultState without asking
    uint32_t PauseMs = 0;             // time between two states

    // Enters the states whose time has come, at most Limit; NowMs is any
    // steady clock in milliseconds. Returns how many were entered.
    int Tick(uint64_t NowMs, int Limit = 1000);

    TRunStatus Status() const override { return FStatus; }
    const std::string& Asking() const { return FAsking; }
    uint64_t Entered() const { return FEntered; }
    // The trace: "enter NAME CAPTION", "ask NAME", "answer NAME yes|no",
    // "pause NAME", "ended WHY", fields separated by tabs.
    const std::vector<std::string>& Trace() const { return FTrace; }
    // What the form binds to State's events, as "OnEnterState = StateNode1EnterState"; "" when nothing.
    std::string EventNames(const platform::TComponent* State) const;

    statmach::TCoverage& Coverage() { return FCoverage.Coverage(); }
    // The state shown now, when the machine that runs is in one: inside a
    // sub-diagram, the innermost running machine's.
    statmach::TStateControl* State() const { return FMachine ? FMachine->Innermost()->State() : nullptr; }

    // ---- a running program's run shown instead of one of its own
    // While live, Tick runs nothing: the states the program enters are shown.
    void SetLive(bool Value) { FLive = Value; }
    bool Live() const { return FLive; }
    // Moves the highlight to the state named Name; the machine runs nothing.
    void ShowEntered(const std::string& Name);
    void SetStatus(TRunStatus Value) { FStatus = Value; }
    // A line for the trace from elsewhere (the program's).
    void Tell(const std::string& Line) { Say(Line); }

private:
    void Say(const std::string& Line);
    void End(const std::string& Why);
    void RunEnded(statmach::TStateMachine*, statmach::TRunEndReason Reason, statmach::TStateControl*) override;
    void StateEntered(statmach::TStateMachine*, statmach::TStateControl* State) override;
    void StateEntering(statmach::TStateMachine*, statmach::TStateControl* State) override;

    platform::TCustomForm* FDesigned;
    const platform::TStoredForm& FStored;
    platform::TForm* FForm = nullptr;
    statmach::TStateMachine* FMachine = nullptr;
    statmach::TStateControl* FInitial = nullptr;
    bool FNested = false;  // the form has sub-diagrams: they are watched, and enter lines name their machine
    const statmach::TStateControl* FPassing = nullptr;  // the state this step enters, its breakpoint seen before
    statmach::TStateControl* FBreakAt = nullptr;         // a state a sub-machine's start was held before
    statmach::TCoverageObserver FCoverage;
    platform::TExceptionEvent FKeptOnException;

    TRunStatus FStatus = rsIdle;
    bool FLive = false;
    bool FPassBreakpoint = false;  // Continue at a breakpoint enters its state
    std::set<const statmach::TStateControl*> FAsks;  // the states that ask when entered
    bool FHaveAnswer = false, FAnswer = false;
    std::string FAsking;
    uint64_t FNextDue = 0, FEntered = 0;
    bool FStepEnded = false;
    statmach::TRunEndReason FStepEnd = statmach::reSingleStep;
    std::string FFault;  // the message of an exception in this step
    std::vector<std::string> FTrace;
};

} // namespace designer
