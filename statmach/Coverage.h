#pragma once
// Coverage of real runs: how often each state was entered and each connector
// taken. A program attaches a TCoverageObserver to its machines and saves
// what it saw; the designer and statmach-render draw it over the diagram.
//
// The file is text, one record a line:
//   statmach-coverage 1
//   form FormDemo
//   state StateNode1 12
//   connector StateNode1 0 StateTransitionLoop 12
// A connector is named by the state control that holds it, its index there
// and the control it leads to.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <algorithm>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Types.h"
#include "statmach/StateMachine.h"

namespace platform {
class TCanvas;
class TComponent;
}

namespace statmach {

// Names of states order as components' names compare: without regard to the
// case of ASCII letters, so "StateNode1" and "statenode1" are one state when a
// file is read, checked, counted and drawn alike.
struct TNameLess {
    // A before B, ASCII letters' case aside.
    bool operator()(std::string_view A, std::string_view B) const {
        return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                            [](char X, char Y) { return platform::AsciiLower(X) < platform::AsciiLower(Y); });
    }
};

// A connector as a coverage file names it: the state that owns it, its place among that state's
// connectors, and the state it leads to.
struct TConnectorKey {
    // The owner's name, the connector's index, the target's name.
    //@{
    std::string Owner;
    int32_t Index = 0;
    std::string Target;
    //@}
    // The same connector, names compared without regard to case.
    bool operator==(const TConnectorKey& O) const {
        return Index == O.Index && platform::SameText(Owner, O.Owner) && platform::SameText(Target, O.Target);
    }
    // Ordered by owner, index and target, names without regard to case.
    bool operator<(const TConnectorKey& O) const {
        TNameLess Less;
        if (Less(Owner, O.Owner)) return true;
        if (Less(O.Owner, Owner)) return false;
        if (Index != O.Index) return Index < O.Index;
        return Less(Target, O.Target);
    }
};

// What runs of a form took: how often each state was entered and each connector taken. The text of
// a coverage file, read, written, merged and checked against a form.
class TCoverage {
public:
    // The form the counts are of.
    std::string FormName;
    std::map<std::string, uint64_t, TNameLess> States;        // state name -> times entered
    std::map<TConnectorKey, uint64_t> Connectors;   // connector -> times taken

    // The file's text.
    std::string Write() const;
    // Reads a file's text; a malformed one raises saying which line and why.
    static TCoverage Read(std::string_view Text);
    // Reads the file at Path; raises naming the file and the line.
    static TCoverage Load(const std::string& Path);
    // Writes beside Path and renames over it: a failed save leaves the old file.
    void Save(const std::string& Path) const;
    // Adds Other's counts. Coverage of another form is refused (raises) and
    // nothing changes.
    void Merge(const TCoverage& Other);
    // Raises unless every name belongs to Form: its name, its states, their
    // connectors and where they lead (a file of another form, or of a form
    // changed since, is refused before it is shown).
    void CheckAgainst(platform::TComponent* Form) const;

    // How often a state was entered, and a connector taken; 0 for one not in the file.
    //@{
    uint64_t StateCount(const std::string& Name) const;
    uint64_t ConnectorCount(const std::string& Owner, int32_t Index, const std::string& Target) const;
    //@}
};

// The connectors a transition from From to To takes: every connector drawn
// from From to To, on either control (a transition element's two lines
// included), as the coverage counts them. None for a control without a name.
std::vector<TConnectorKey> ConnectorsOfStep(const TStateControl* From, const TStateControl* To);

// The share of a form's diagram that a coverage took.
struct TCoverageSummary {
    // How many states and connectors the diagram has, and how many of them the coverage took.
    //@{
    int32_t States = 0, StatesEntered = 0;
    int32_t Connectors = 0, ConnectorsTaken = 0;
    //@}
    // "States 7 of 10 entered (70%), connectors 9 of 13 taken (69%)"
    std::string Text() const;
};
TCoverageSummary Summarize(platform::TComponent* Form, const TCoverage& Coverage);

// Counts what the machines it watches do. Connectors are counted by the
// transition they show: a request from A to B counts every connector drawn
// from A to B (a transition element's two lines included).
class TCoverageObserver : public TRunObserver {
public:
    TCoverageObserver() = default;
    // Watches Machine from the start.
    explicit TCoverageObserver(TStateMachine* Machine) { Watch(Machine); }

    // Starts watching Machine; the form's name is taken from the first one's owner.
    void Watch(TStateMachine* Machine);
    // Stops watching Machine.
    void Unwatch(TStateMachine* Machine);

    // The counts so far, and saving them as a coverage file (beside Path, then renamed over).
    //@{
    TCoverage& Coverage() { return FCoverage; }
    const TCoverage& Coverage() const { return FCoverage; }
    void Save(const std::string& Path) const { FCoverage.Save(Path); }
    //@}

    void StateEntered(TStateMachine*, TStateControl* State) override;
    void TransitionRequested(TStateMachine*, TStateControl* From, TStateControl* To) override;

private:
    TCoverage FCoverage;
};

// The overlay's colours: taken and never taken.
constexpr platform::TColor clCoverageTaken = static_cast<platform::TColor>(0x00D08000);    // blue
constexpr platform::TColor clCoverageUntaken = static_cast<platform::TColor>(0x002C3CE0);  // red

// Draws Coverage over the machines of Form: states entered get their count,
// connectors taken are drawn again in the taken colour with their count,
// states and connectors never taken are marked in the untaken colour.
// Canvas covers the form's client area (its (0, 0) is the form's).
void PaintCoverage(platform::TCanvas& Canvas, platform::TComponent* Form, const TCoverage& Coverage);

} // namespace statmach
