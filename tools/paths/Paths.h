#pragma once
// Runs that cover a state diagram: from the machine's initial state, the
// answers to give at decisions, in order, so that the runs together take
// every connector (or enter every state, or take every pair of consecutive
// steps) that a run can take.
//
// The steps are found by the engine itself: each state is entered by the
// machine (single-stepped, headless) once per answer, and where it goes is
// what the machine requests. So links are followed, transition elements
// entered, and with soVerifyTransitions a step the engine refuses is never
// part of a run; it is told with the engine's message instead. No handler of
// the program runs: the form is one read as the designer reads it (events
// are names), or the designer's Run-mode copy.
//
// The runs are few and short: the total number of steps is the least a
// minimum-cost flow allows (a lower bound no set of runs can beat, given
// beside it); runs end where they must or where nothing is left to take.
//
// Threads: the loop's thread (the machine is run).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Forward.h"
#include "statmach/Forward.h"

namespace statmach {
class TCoverage;
}
namespace platform {
class TCanvas;
}

namespace paths {

enum TCriterion {
    pcConnectors,  // every connector a run can take
    pcStates,      // every state a run can enter
    pcPairs        // every two steps a run can take one after the other
};

// "connectors", "states", "pairs"; false for another word.
bool CriterionFromName(const std::string& Name, TCriterion& Out);
const char* CriterionName(TCriterion Criterion);

enum TAnswer { anNone, anYes, anNo };

// One state a run enters; at a decision, the answer the run gives there.
struct TEntry {
    statmach::TStateControl* State = nullptr;
    TAnswer Answer = anNone;
};

struct TRun {
    // The initial state first; Entries.size() - 1 steps.
    std::vector<TEntry> Entries;
    // The run ends at its last state by itself (a stop state, or nowhere to
    // go); otherwise it is ended there, the rest being taken by other runs.
    bool EndsByItself = false;
    // With a coverage given: what the run was made to take, as the items name it.
    std::vector<std::string> Takes;
    uint64_t Steps() const { return Entries.empty() ? 0 : Entries.size() - 1; }
};

// What no run can take, and why.
struct TUncoverable {
    std::string Item;  // "connector StateNode1 0 -> StateNode2", "state StateNode4"
    std::string Why;
    // A state a run reaches would take it, but the engine refuses the step:
    // something reachable cannot be covered.
    bool Refused = false;
};

struct TPathSet {
    TCriterion Criterion = pcConnectors;
    std::string Machine;
    std::vector<TRun> Runs;
    uint64_t Steps = 0;  // of all runs together
    // The fewest steps any set of runs from the initial state needs to take
    // all that is asked (what can be taken, less what the coverage took).
    uint64_t Bound = 0;
    size_t Items = 0;  // how many things the runs had to take
    std::vector<TUncoverable> Uncoverable;
    // Whether everything a run can reach is covered: nothing refused.
    bool Complete() const;
};

// Computes the runs for Machine (on a form that is not designing). With
// Taken, only what Taken has not taken is asked, each item with the shortest
// run that takes it, or a longer one that takes it on its way (made for
// another item, longest first, so that one run takes what it can). The machine is
// left as it was found: state, options, events, inactive. Raises when the
// machine has no initial state, or Taken is of another form (pairs cannot be
// read from a coverage: raises too).
TPathSet FindPaths(statmach::TStateMachine* Machine, TCriterion Criterion, const statmach::TCoverage* Taken = nullptr);

// The machine a tool works on: the one named Name (case-insensitive), or
// without a name the first with an initial state (else the first). Raises
// saying what the form holds when there is none.
statmach::TStateMachine* ChooseMachine(platform::TComponent* Form, const std::string& Name);

// ---- writing the runs

// "path 1 (4 steps): StateStart1, StateNode1, StateBoolean1=no, StateLink1 -> StateLink2, stop"
// and a summary; the uncoverable items after.
std::string WriteText(const TPathSet& Paths);
// One run as WriteText tells it, after "path N (S steps): ":
// "StateStart1, StateBoolean1=no, StateNode3, end".
std::string RunText(const TRun& Run);
std::string WriteJson(const TPathSet& Paths);
// One designer script a line (statmach-designer --headless --play LINE FORM):
// Run mode, start, the states let pass and the answers given, and the
// coverage saved to CoveragePrefix + N + ".cov".
std::string WritePlay(const TPathSet& Paths, const std::string& CoveragePrefix);

// What a generated test needs to know of the program.
struct TTestProgram {
    std::string FormFile;  // as named in the comment at the top
    std::string Header;    // #include "Header"
    std::string Class;     // the program's form class, derived from the generated base
    // Each decision's OnEnterState handler name (the form's), by decision name;
    // a decision without one is answered through its event.
    std::map<std::string, std::string> DecisionHandlers;
};
// A GoogleTest source: one test per run.
std::string WriteGTest(const TPathSet& Paths, const TTestProgram& Program);
// Draws Run over its form's picture (Canvas covers the form's client area):
// each step's connectors thick, numbered in the order the run takes them.
void PaintRun(platform::TCanvas& Canvas, const TRun& Run);

// The decision handlers a form read as the designer reads it binds.
std::map<std::string, std::string> DecisionHandlers(platform::TComponent* Form, const platform::TStoredForm& Stored);

} // namespace paths
