#pragma once
// The trace of a run, one line per event, as every program writes it: the
// demo's --trace, the designer's Run mode, a live attach and a replay. Fields
// are separated by tabs; text fields follow the trace's field rule
// (platform::TraceField), so a caption or message never breaks its line.

#include <cstdint>
#include <string>
#include <string_view>

#include "statmach/live/Protocol.h"

namespace statmach::live {

enum TRunEventKind {
    evEnter,      // State entered; Text its caption
    evPause,      // held before State
    evEnded,      // the run ended; Text why
    evException,  // routed at State (a node, or "nil"); Text the message
    evDropped,    // Text events were lost
    evAsk,        // the decision State waits for an answer
    evAnswer,     // the decision State was answered; Text yes or no
};

// One thing a run did, as Run mode, the live view and a replay trace it.
struct TRunEvent {
    // What happened, the state it happened at, and its text (a caption, a reason, a message, yes or
    // no).
    //@{
    TRunEventKind Kind = evEnter;
    std::string State;
    std::string Text;
    //@}
    // The machine of an enter, said only where the form runs sub-diagrams:
    // its trace line then ends in a field more. Empty for a one-level form,
    // whose lines stay as they were.
    std::string Machine = {};
};

// The trace line of an event, without its line break.
std::string TraceLine(const TRunEvent& Event);

// The run events a program's live lines stand for.
// With Nested the enter names its machine (the live line's MACHINE without
// its form): for a form with sub-diagrams.
TRunEvent RunEventOf(const TEnterLine& Line, bool Nested = false);
TRunEvent RunEventOf(const TPauseLine& Line);
TRunEvent RunEventOf(const TEndedLine& Line);
TRunEvent RunEventOf(const TExceptionLine& Line);
TRunEvent RunEventOf(const TDroppedLine& Line);

} // namespace statmach::live
