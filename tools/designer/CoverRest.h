#pragma once
// Run > Cover the rest: the runs that take what Run mode's coverage has not
// taken yet, played one after another with the answers given by
// themselves. The runs are statmach-paths' (paths::FindPaths, the engine's
// own rules, found on a copy of the designed form so that nothing of the
// run shown hears of the search); they are played on the run shown, whose
// coverage and trace take them as they take a person's run.
//
// What the coverage had not taken is listed, each item with the run that
// takes it; one run at a time may be drawn over the diagram, its steps
// numbered as statmach-paths --picture draws them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Paths.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/StoredForm.h"
#include "statmach/Coverage.h"

namespace platform {
class TCanvas;
}

namespace designer {

class TSimulation;

// One connector the runs are to take, or one no run can take.
struct TCoverItem {
    statmach::TConnectorKey Connector;
    std::string Text;          // "connector StateNode2 0 -> StateNode1"
    size_t Run = SIZE_MAX;     // the run that takes it (index into Runs()); SIZE_MAX for none
    std::string Why = {};      // when no run takes it: why ("unreachable: ...")
    bool Refused = false;      // the engine refuses a step a run reaches: reachable, yet not covered
};

class TCoverRest {
public:
    // Finds the runs for Run's machine that take the connectors Run's
    // coverage has not taken; Designed and Stored are the designed form Run
    // was made from. Say hears the trace lines ("cover\t2 runs\t5 untaken",
    // "cover\tpath 1\t...", "cover\tcannot\tITEM\tWHY"). Raises (saying why)
    // when the machine cannot be run from a state of its own.
    TCoverRest(TSimulation& Run, platform::TCustomForm* Designed, const platform::TStoredForm& Stored,
               std::function<void(const std::string&)> Say);
    TCoverRest(const TCoverRest&) = delete;
    TCoverRest& operator=(const TCoverRest&) = delete;

    // The runs, their states those of the run shown.
    const std::vector<paths::TRun>& Runs() const { return FRuns; }
    // What the coverage had not taken when the cover began, in the order the
    // runs take it, then what no run can take.
    const std::vector<TCoverItem>& Items() const { return FItems; }
    // Whether the run's coverage has taken Item by now.
    bool Taken(const TCoverItem& Item) const;
    // How many items a run takes are still untaken.
    size_t Left() const;
    // What cannot be covered though a run reaches it (a step the engine refuses).
    size_t Refused() const;

    // Plays on: starts the next run, answers each decision as the run says,
    // ends a run where it ends (stopped there when it would go on). NowMs as
    // TRunSource::Poll takes it; at most Limit states are entered. A pause
    // (a breakpoint, single steps) waits for Continue unless Through.
    // Returns how many states were entered.
    int Advance(uint64_t NowMs, bool Through, int Limit = 1000);
    // Plays every run to its end, through any pause (headless).
    void PlayAll();
    // Ends a cover still under way (chosen again, say): the run played is
    // stopped and the run's "answer with defaults" given back, as at the end.
    void Stop();
    // Whether runs are still to be played.
    bool Underway() const { return FNext < FRuns.size(); }
    // The run being played (index into Runs()); Runs().size() once all were.
    size_t Playing() const { return FNext; }

    // The run drawn over the diagram (SIZE_MAX: none); told to the trace.
    void ShowRun(size_t Index);
    size_t ShownRun() const { return FShown; }
    // Draws the run shown over the run's form (Canvas covers its client area).
    void Paint(platform::TCanvas& Canvas) const;

private:
    void Finish(const std::string& Why);
    TSimulation& FRun;
    std::function<void(const std::string&)> FSay;
    std::vector<paths::TRun> FRuns;
    std::vector<TCoverItem> FItems;
    size_t FNext = 0;         // the run being played
    bool FStarted = false;    // FNext's run has been started
    uint64_t FBase = 0;       // the states the run shown had entered before it
    bool FKeptDefaults = false;  // the run's "answer with defaults", given back at the end
    size_t FShown = SIZE_MAX;
};

} // namespace designer
