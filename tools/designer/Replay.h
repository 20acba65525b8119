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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace designer {

// One moment of a recorded run.
struct TReplayEvent {
    size_t Line = 0;     // its line in the recording
    uint64_t Time = 0;   // microseconds of the program's monotonic clock
    std::string Kind;    // enter, pause, ended, exception or dropped
    std::string Machine; // FORM.MACHINE (none for dropped)
    std::string State;   // entered, held before, or where the run ended
    std::string Text;    // the caption, the reason it ended, the exception's message, the count lost
    // The transitions requested (from, to) since the moment before: they
    // count as taken when this moment is played.
    std::vector<std::pair<std::string, std::string>> Requests;
    // The trace line of Run mode it stands for.
    std::string TraceLine() const;
};

struct TRecording {
    std::string Program, Pid;
    std::string Form;  // the form as the program had it, in the text form format
    // Each machine's state when the recording began.
    std::map<std::string, std::string> Start;
    std::vector<TReplayEvent> Events;
    // Transitions requested after the last event (counted at the end).
    std::vector<std::pair<std::string, std::string>> LastRequests;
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
    void Apply(const TReplayEvent& E);
    TRecording FRecording;
    size_t FMoment = 0;
    std::map<std::string, std::string> FStates;
    std::map<std::string, uint64_t> FEntered;
    std::map<std::pair<std::string, std::string>, uint64_t> FRequested;
    std::string FHeld;
};

// What --help says of the replay verbs.
std::string ReplayHelp();

// statmach-designer --headless --replay FILE --play ACTIONS. Trace lines go to
// Out, faults to Errors. Returns 0 when all was done, 1 when the recording
// could not be read, 2 for a bad script.
int PlayReplay(const std::string& Path, const std::string& Script, std::ostream& Out, std::ostream& Errors);

} // namespace designer
