#pragma once
// A recorded live trace read back: the form the program ran and what its
// machines did, moment by moment, so the run can be shown again over the
// diagram and moved along a timeline. A recording is what the program sent
// while it was watched (docs/live-protocol.md), behind its hello and the
// machine lines, with the form's stream block in it.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/Script.h"
#include "statmach/live/RunTrace.h"

namespace designer {

using TAction = script::TStep;

// One moment of a recorded run. Small, as a recording holds millions: its
// names are kept once in the recording (TRecording::Name).
struct TReplayEvent {
    uint64_t Time = 0;      // microseconds of the program's monotonic clock
    uint32_t Line = 0;      // its line in the recording
    uint32_t Machine = 0;   // FORM.MACHINE (none for dropped)
    uint32_t State = 0;     // entered, held before, where the run ended, where an exception was routed
    uint32_t Text = 0;      // the caption, the reason it ended, the exception's message, the count lost
    // The transitions requested since the moment before, from here to the
    // next moment's in TRecording::Requests: they count as taken when this
    // moment is played.
    uint32_t Requests = 0;
    statmach::live::TRunEventKind Kind = statmach::live::evEnter;  // enter, pause, ended, exception or dropped
};

struct TRecording {
    std::string Program, Pid;
    std::string Form;     // the form as the program had it, in the text form format
    size_t FormLine = 0;  // the line of its stream block
    // Each machine's state when the recording began.
    std::map<std::string, std::string> Start;
    std::vector<TReplayEvent> Events;
    // Every name and text the events use, each once.
    std::vector<std::string> Names;
    // Transitions requested (from, to), as indices into Names, in order; the
    // ones after the last event are counted at the end.
    std::vector<std::pair<uint32_t, uint32_t>> Requests;

    const std::string& Name(uint32_t I) const { return Names[I]; }
    // Event I's requests: [begin, end) in Requests.
    std::pair<size_t, size_t> RequestsOf(size_t I) const {
        return {Events[I].Requests, I + 1 < Events.size() ? Events[I + 1].Requests : LastRequests};
    }
    size_t LastRequests = 0;  // where the requests after the last event begin
    // Forms with sub-diagrams: their enter lines name their machine, as in
    // Run mode. Known from the machine lines (a sub-state that runs the
    // machine) and, for a recording made before they said so, from the
    // recorded form itself.
    std::set<std::string> NestedForms;
    // The run event a moment stands for, as Run mode traces it.
    statmach::live::TRunEvent RunEvent(const TReplayEvent& E) const;
    // The trace line of Run mode an event stands for.
    std::string TraceLine(const TReplayEvent& E) const;
};

// Reads a recording. Anything that is not one, a damaged line or one cut off
// raises an Exception that names its line.
TRecording ReadRecording(std::string_view Text);
// The file at Path read as a recording; the path is in any message.
TRecording LoadRecording(const std::string& Path);

// A place on a recording's timeline: moment N is after its first N events.
class TReplay {
public:
    explicit TReplay(TRecording Recording);

    const TRecording& Recording() const { return FRecording; }
    size_t Moment() const { return FMoment; }
    size_t Moments() const { return FRecording.Events.size(); }
    bool AtEnd() const { return FMoment >= Moments(); }
    // Goes to moment N (at most the last), forwards or backwards.
    void Seek(size_t N);
    // Takes the next event; nullptr at the end.
    const TReplayEvent* Step();
    // Each machine's state at this moment.
    const std::map<std::string, std::string>& States() const { return FStates; }
    // Times each state was entered up to this moment, by state name.
    const std::map<std::string, uint64_t>& Entered() const { return FEntered; }
    // Times each transition (from, to) was requested up to this moment.
    const std::map<std::pair<std::string, std::string>, uint64_t>& Requested() const { return FRequested; }
    // The state a held run waits to enter at this moment ("" when not held).
    const std::string& Held() const { return FHeld; }
    // The program's time at this moment, in microseconds from the first event.
    uint64_t Elapsed() const;

private:
    void Apply(size_t Event);
    TRecording FRecording;
    size_t FMoment = 0;
    std::map<std::string, std::string> FStates;
    std::map<std::string, uint64_t> FEntered;
    std::map<std::pair<std::string, std::string>, uint64_t> FRequested;
    std::string FHeld;
};

// What --help says of the replay verbs.
std::string ReplayHelp();
// The replay verbs' language and words, as the help writer reads them.
script::TMode ReplayMode();

// statmach-designer --headless --replay FILE --play ACTIONS. Trace lines go to
// Out, faults to Errors. Returns 0 when all was done, 1 when the recording
// could not be read, 2 for a bad script.
int PlayReplay(const std::string& Path, const std::string& Script, std::ostream& Out, std::ostream& Errors);

} // namespace designer
