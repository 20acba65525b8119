#pragma once
// A run shown over the diagram, wherever it comes from: the form run here
// (TSimulation), a program attached to (TLiveRun) or a recording played
// again (TReplayRun). The run panel, the picture and headless play talk to
// this interface and never ask which of the three it is; what only one of
// them has (a decision's answer, a recording, a timeline) is asked of that
// one by its own panel.
//
// Every run source shows its run on a running copy of the designed form (a
// TSimulation, which for a program or a recording runs nothing and only
// moves the highlight); Form() is that copy.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Controls/Form.h"
#include "statmach/Coverage.h"
#include "statmach/live/Protocol.h"

namespace designer {

enum TRunStatus {
    rsIdle,     // not started
    rsRunning,  // entering states as their time comes
    rsAsking,   // a decision waits for Yes or No
    rsPaused,   // at a breakpoint, after a single step, or stopped: Continue goes on
    rsEnded     // nowhere to go, or an exception: Start begins again
};

// What the run panel says of a run in Status. Live: of a program attached
// to, which runs on its own (not started yet, or ended before the designer
// came, it runs nothing: "Not running").
const char* StatusText(TRunStatus Status, bool Live);

// Where a run is: one machine and its state. A machine that runs another
// machine in one of its states gives one entry a level, outermost first.
struct TCurrentState {
    std::string Machine;  // FORM.MACHINE, as the live protocol names it
    std::string State;    // "" when the machine is in no state
    friend bool operator==(const TCurrentState&, const TCurrentState&) = default;
};

class TSimulation;

class TRunSource {
public:
    virtual ~TRunSource();

    // The running copy of the form that shows the run.
    platform::TForm* Form() const;
    // The simulation that paints it (the run itself for Run mode).
    TSimulation& Shown() const { return *FShownBy; }
    virtual TRunStatus Status() const = 0;

    // ---- driving the run
    // Begins again from the start (the recording's first moment); a program
    // runs on its own and is not started.
    virtual void Start() = 0;
    // Holds the run before its next state.
    virtual void Hold() = 0;
    // One state, then held.
    virtual void Step() = 0;
    // Goes on after a hold; false when there is nothing to go on with.
    virtual bool Continue() = 0;
    // Takes in what is due: the states whose time has come, what the program
    // sent, the moments whose recorded time has come. NowMs is any steady
    // clock in milliseconds; Limit bounds the states entered at once.
    // Returns how many states were entered.
    virtual int Poll(uint64_t NowMs, int Limit = 1000) = 0;
    // Whether it paints on its own time (the window then does not wait for input).
    virtual bool Moving() const { return Status() == rsRunning; }
    // Lets go before design mode comes back (a program runs on alone).
    virtual void Close() {}

    // ---- what it shows
    // Each machine's state now, one entry a machine (a machine and a state per level).
    virtual std::vector<TCurrentState> CurrentStates() const;
    statmach::TCoverage& Coverage() const;
    // The trace events up to now, as trace lines ("enter NAME CAPTION",
    // "pause NAME", "ended WHY"): how many, and each.
    virtual size_t TraceEvents() const;
    virtual std::string TraceEvent(size_t I) const;
    // Told of each trace event as it happens.
    std::function<void(const std::string&)> OnTrace;

    // ---- breakpoints: a run holds before entering a state that has one
    // Sets or clears it; true when it is set now. A program is told at once.
    virtual bool ToggleBreakpoint(const std::string& State);
    bool HasBreakpoint(const std::string& State) const { return FBreakpoints.count(State) > 0; }

protected:
    // Counts the connectors of the run's form that a request from one state
    // to another takes, Times times, as the program's observer counts them.
    static void CountRequest(platform::TComponent* Form, statmach::TCoverage& C, const std::string& From,
                             const std::string& To, uint64_t Times);

    TSimulation* FShownBy = nullptr;  // set by each kind of source when it is made

private:
    std::set<std::string> FBreakpoints;
};

class TLiveClient;
class TReplay;

// A program attached to: its run followed over its own form, as it sent it.
class TLiveRun : public TRunSource {
public:
    // Client is open and Shown was made from the form the program sent.
    TLiveRun(std::unique_ptr<TLiveClient> Client, std::unique_ptr<TSimulation> Shown);
    ~TLiveRun() override;

    TLiveClient& Client() const { return *FClient; }
    TRunStatus Status() const override;
    void Start() override {}
    void Hold() override;
    void Step() override;
    bool Continue() override;
    int Poll(uint64_t NowMs, int Limit = 1000) override;
    bool Moving() const override;
    void Close() override;
    bool ToggleBreakpoint(const std::string& State) override;
    // Lets go of the program, which runs on; the run shown ends.
    void Detach();

private:
    void Take(const statmach::live::TMessage& M);
    std::unique_ptr<TLiveClient> FClient;
    std::unique_ptr<TSimulation> FShown;
    bool FCoverageAsked = false;  // false: the program's coverage is to be asked for
    bool FCoverageChanged = false;
};

// A recording played again: its moments shown one after the other at the
// recorded pace (Speed times faster), held at a breakpoint's state.
class TReplayRun : public TRunSource {
public:
    TReplayRun(std::unique_ptr<TReplay> Replay, std::unique_ptr<TSimulation> Shown);
    ~TReplayRun() override;

    TReplay& Replay() const { return *FReplay; }
    TRunStatus Status() const override;
    void Start() override;
    void Hold() override { FPlaying = false; }
    void Step() override;
    bool Continue() override;
    int Poll(uint64_t NowMs, int Limit = 1000) override;
    bool Moving() const override { return FPlaying; }
    size_t TraceEvents() const override;
    std::string TraceEvent(size_t I) const override;
    // As the recording has them at this moment.
    std::vector<TCurrentState> CurrentStates() const override;
    bool Playing() const { return FPlaying; }
    // Goes to moment N and shows it; a play goes on from there.
    void Seek(size_t N);
    // How many times faster than recorded the play goes.
    int Speed() const { return FSpeed; }
    void SetSpeed(int Value);
    // Shows the replay's moment: the states highlighted, the coverage up to it.
    void ShowMoment();

private:
    void PlayFrom(uint64_t NowMs);
    std::unique_ptr<TReplay> FReplay;
    std::unique_ptr<TSimulation> FShown;
    bool FPlaying = false;
    int FSpeed = 1;
    uint64_t FLastNow = 0;
    uint64_t FPlayFromMs = 0, FPlayFromUs = 0;
};

} // namespace designer
