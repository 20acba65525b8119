/*
 * Turns the text of a recorded run into a TRecording and plays it back moment by moment, for the
 * window or for a headless script. ReadRecording feeds the text line by line to a message reader,
 * and TRecordingReader files each finished message as an event, a request, a starting state or the
 * form. TReplay keeps a running tally of states, entries and requests that changes only by
 * applying the next event, so going back means playing from the start again. PlayReplay parses a
 * script and lets its verbs move one shared timeline, each from where the last one left it.
 */
#include "Replay.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "platform/Exception.h"
#include "Session.h"
#include "Simulation.h"
#include "platform/Stream/File.h"
#include "statmach/live/Protocol.h"

namespace designer {

using platform::Exception;
using platform::Excerpt;
using statmach::live::TMessage;

namespace live = statmach::live;

namespace {

[[noreturn]] void Fault(size_t Line, const std::string& Why) {
    throw Exception("line " + std::to_string(Line) + ": " + Why);
}

// Whether a form in the text form format has a sub-state that runs a
// machine: a property line "Submachine = NAME" (written only when set). A
// string's text never starts a line with it: a string is quoted, and its
// continued lines start with a quote or a '#'.
bool RunsSubdiagrams(std::string_view Form) {
    constexpr std::string_view Key = "Submachine = ";
    for (size_t At = Form.find(Key); At != std::string_view::npos; At = Form.find(Key, At + 1)) {
        // Steps back over the indentation, so the key counts only as the first word of its line:
        // in "  OldSubmachine = X" it is found at 5, behind a 'd', and does not match.
        size_t Start = At;
        while (Start > 0 && Form[Start - 1] == ' ') --Start;
        // A key with nothing behind it, at the end of its line or of the text, names no machine
        // and does not count.
        if ((Start == 0 || Form[Start - 1] == '\n') && At + Key.size() < Form.size() && Form[At + Key.size()] != '\n')
            return true;
    }
    return false;
}

// Reads a recording's lines into it, names kept once.
class TRecordingReader {
public:
    // The empty string is interned first, so index 0 means no name, which is also what a
    // TReplayEvent's indices default to.
    explicit TRecordingReader(TRecording& R) : FR(R) { Intern({}); }

    // The overload for the parsed type files the line; a type without its own overload falls to
    // the template below and is ignored. Line is where the message began, not where it ended.
    void Take(const TMessage& M, size_t Line) {
        live::TProgramLine Parsed;
        std::string Error = live::ReadProgramLine(M, Parsed);
        if (!Error.empty()) Fault(Line, Error);
        std::visit([&](const auto& L) { Take(L, Line); }, Parsed);
    }
    // Called once, after the last message: it closes the last event's range of requests, which
    // would otherwise end at 0 and be lost.
    void Finish() { FR.LastRequests = FR.Requests.size(); }
    bool HaveForm() const { return FHaveForm; }

private:
    // The index is the size of Names before the push, so it is the name's position there. Names
    // and FIndex must grow only together, or the indices in events and requests point at the wrong
    // text.
    uint32_t Intern(const std::string& Name) {
        auto [It, New] = FIndex.try_emplace(Name, static_cast<uint32_t>(FR.Names.size()));
        if (New) FR.Names.push_back(Name);
        return It->second;
    }
    // Equal times pass, only a step back is refused. Elapsed and the play's waits subtract
    // unsigned times and rely on this order.
    void Time(uint64_t Time, size_t Line) {
        if (Time < FLastTime) Fault(Line, "the time goes back (" + std::to_string(Time) + " after " + std::to_string(FLastTime) + ")");
        FLastTime = Time;
    }
    // Stamps the moment with the last time seen, so a line that has its own time must go through
    // Time first.
    void Moment(size_t Line, live::TRunEventKind Kind, const std::string& Machine, const std::string& State,
                const std::string& Text) {
        TReplayEvent E;
        E.Line = static_cast<uint32_t>(Line);
        E.Time = FLastTime;
        E.Kind = Kind;
        E.Machine = Intern(Machine);
        E.State = Intern(State);
        E.Text = Intern(Text);
        // An event owns the requests since the event before. With two requests, event A, one
        // request, event B and one more request, A starts at 0 and B at 2; Finish sets the end to
        // 4, so A has [0, 2) and B [2, 4).
        E.Requests = static_cast<uint32_t>(FRequestsFrom);
        FRequestsFrom = FR.Requests.size();
        FR.Events.push_back(E);
    }
    void Take(const live::THello& L, size_t) {
        FR.Program = L.Program;
        FR.Pid = L.Pid;
    }
    void Take(const live::TMachineLine& L, size_t) {
        // A later line for the same machine replaces the earlier one; TReplay starts from these
        // states.
        FR.Start[L.Machine] = L.State;
        if (!L.Runner.empty()) FR.NestedForms.insert(L.Form);
    }
    void Take(const live::TStreamBlock& L, size_t Line) {
        // Only the first block is kept as the recorded form; later ones are skipped, sub-diagrams
        // included.
        if (FHaveForm) return;
        FR.Form = L.Block;
        FR.FormLine = Line;
        FHaveForm = true;
        if (RunsSubdiagrams(L.Block)) FR.NestedForms.insert(L.Form);
    }
    void Take(const live::TRequestLine& L, size_t Line) {
        Time(L.Time, Line);
        FR.Requests.emplace_back(Intern(L.From), Intern(L.To));
    }
    // Leaving adds no moment, but it moves the clock that the next line is checked against.
    void Take(const live::TLeftLine& L, size_t Line) { Time(L.Time, Line); }
    void Take(const live::TEnterLine& L, size_t Line) {
        Time(L.Time, Line);
        Moment(Line, live::evEnter, L.Machine, L.State, L.Caption);
    }
    void Take(const live::TExceptionLine& L, size_t Line) {
        Time(L.Time, Line);
        Moment(Line, live::evException, L.Machine, L.Node, L.Message);
    }
    void Take(const live::TEndedLine& L, size_t Line) {
        Time(L.Time, Line);
        Moment(Line, live::evEnded, L.Machine, L.State, L.Reason);
    }
    void Take(const live::TPauseLine& L, size_t Line) {
        Time(L.Time, Line);
        Moment(Line, live::evPause, L.Machine, L.State, {});
    }
    // No time is taken from this line: the moment gets that of the last timed line before it.
    void Take(const live::TDroppedLine& L, size_t Line) { Moment(Line, live::evDropped, {}, {}, std::to_string(L.Count)); }
    // Answers and the rest change nothing on the timeline.
    template <class T> void Take(const T&, size_t) {}

    TRecording& FR;
    std::unordered_map<std::string, uint32_t> FIndex;
    uint64_t FLastTime = 0;
    bool FHaveForm = false;
    size_t FRequestsFrom = 0;
};

} // namespace

live::TRunEvent TRecording::RunEvent(const TReplayEvent& E) const {
    live::TRunEvent Event{E.Kind, Names[E.State], Names[E.Text]};
    if (E.Kind != live::evEnter || NestedForms.empty()) return Event;
    // FORM.MACHINE: the machine is named without its form, as Run mode names it.
    const std::string& Machine = Names[E.Machine];
    // The last dot splits the name, so a form's own name may hold dots: "A.B.C" is machine "C" of
    // form "A.B". Without a dot the form looked up is the empty one.
    const size_t Dot = Machine.rfind('.');
    if (NestedForms.count(Dot == std::string::npos ? std::string() : Machine.substr(0, Dot)))
        Event.Machine = Dot == std::string::npos ? Machine : Machine.substr(Dot + 1);
    return Event;
}

std::string TRecording::TraceLine(const TReplayEvent& E) const { return live::TraceLine(RunEvent(E)); }

TRecording ReadRecording(std::string_view Text) {
    statmach::live::TMessageReader Reader;
    TRecording R;
    TRecordingReader Into(R);
    // One moment a line at most: room once, not grown by doubling.
    R.Events.reserve(std::min<size_t>(static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')), size_t{1} << 26));
    size_t Line = 0;       // lines fed so far
    size_t Start = 1;      // the line where the next message begins
    size_t At = 0;
    // Line by line, so that whatever is wrong is told with its line.
    while (At < Text.size()) {
        size_t End = Text.find('\n', At);
        End = End == std::string_view::npos ? Text.size() : End + 1;
        ++Line;
        if (!Reader.Feed(Text.data() + At, End - At)) Fault(Line, Reader.Error());
        At = End;
        for (const TMessage& M : Reader.Messages()) Into.Take(M, Start);
        if (!Reader.Messages().empty()) Start = Line + 1;
        Reader.Messages().clear();
    }
    // Feed judges only what it has been given; that the text ends inside a message shows only
    // here.
    if (!Reader.Finish()) Fault(Line, "the recording is cut off: " + Reader.Error());
    Into.Finish();
    if (Line == 0) throw Exception("the recording is empty");
    if (!Into.HaveForm()) throw Exception("the recording holds no form (no 'stream' block in its " + std::to_string(Line) + " lines)");
    return R;
}

TRecording LoadRecording(const std::string& Path) {
    // Outside the try, so a failure to read the file goes up as it is; only faults in the contents
    // get the path put in front here.
    std::string Text = platform::ReadWholeFile(Path);
    try {
        return ReadRecording(Text);
    } catch (const Exception& E) {
        throw Exception(Excerpt(Path, 200) + ": " + E.Message());
    }
}

// ---------------------------------------------------------------- the timeline

TReplay::TReplay(TRecording Recording) : FRecording(std::move(Recording)) { Seek(0); }

// The requests count for every kind of event; only enter, pause and ended touch the states or the
// hold.
void TReplay::Apply(size_t I) {
    const TReplayEvent& E = FRecording.Events[I];
    auto [Begin, End] = FRecording.RequestsOf(I);
    for (size_t R = Begin; R < End; ++R) {
        const auto& [From, To] = FRecording.Requests[R];
        ++FRequested[{FRecording.Name(From), FRecording.Name(To)}];
    }
    const std::string& State = FRecording.Name(E.State);
    if (E.Kind == live::evEnter) {
        FStates[FRecording.Name(E.Machine)] = State;
        ++FEntered[State];
        FHeld.clear();
    } else if (E.Kind == live::evPause) {
        FHeld = State;
    } else if (E.Kind == live::evEnded) {
        // An end that names no state leaves the machine in the last one known.
        if (!State.empty()) FStates[FRecording.Name(E.Machine)] = State;
        FHeld.clear();
    }
}

void TReplay::Seek(size_t N) {
    N = std::min(N, Moments());
    // Moment 0 resets too, because the constructor's Seek(0) is what first loads the starting
    // states. From moment 5, Seek(3) resets and takes three steps, while Seek(8) just takes three
    // more.
    if (N < FMoment || FMoment == 0) {
        // Backwards: from the start again (a recording is played, not stored per moment).
        FMoment = 0;
        FStates = FRecording.Start;
        FEntered.clear();
        FRequested.clear();
        FHeld.clear();
    }
    while (FMoment < N) Step();
}

const TReplayEvent* TReplay::Step() {
    if (AtEnd()) return nullptr;
    const size_t I = FMoment++;
    Apply(I);
    // (What was requested after the last moment is the last moment's.)
    return &FRecording.Events[I];
}

// Counted from the first event, so moments 0 and 1 both give 0: with events at 1000, 1500 and
// 4000, moment 3 gives 3000.
uint64_t TReplay::Elapsed() const {
    if (FMoment == 0) return 0;
    return FRecording.Events[FMoment - 1].Time - FRecording.Events.front().Time;
}

// ---------------------------------------------------------------- headless play

namespace {

using script::soDone;
using TOutcome = script::TOutcome;

// What the replay verbs act on: the timeline, and the session that shows it
// when coverage is asked for (coverage names connectors, which only the
// recorded form knows).
struct TReplaying {
    TReplay& R;
    // Null unless the script has a coverage verb; the other verbs must not use it.
    TSession* Session;
    std::ostream& Out;
};

void TellState(const TReplay& R, std::ostream& Out) {
    Out << "moment\t" << R.Moment() << '\t' << R.Moments() << '\t' << R.Elapsed() << '\n';
    for (const auto& [Machine, State] : R.States()) Out << "state\t" << Machine << '\t' << State << '\n';
    if (!R.Held().empty()) Out << "held\t" << R.Held() << '\n';
}

TOutcome PlayAll(TReplaying& P, const TAction&) {
    while (const TReplayEvent* E = P.R.Step()) P.Out << P.R.Recording().TraceLine(*E) << '\n';
    return soDone;
}

// Stepping past the end is told but is no failure, so the script goes on.
TOutcome StepOne(TReplaying& P, const TAction&) {
    if (const TReplayEvent* E = P.R.Step())
        P.Out << P.R.Recording().TraceLine(*E) << '\n';
    else
        P.Out << "ended\tthe recording has ended\n";
    return soDone;
}

TOutcome Seek(TReplaying& P, const TAction& A) {
    // Refused here because TReplay::Seek would quietly stop at the end. With 10 moments, seek:10
    // is the end and seek:11 fails.
    if (A.Count > P.R.Moments())
        script::Fail("seek:" + std::to_string(A.Count) + ": the recording has " + std::to_string(P.R.Moments()) + " moments");
    P.R.Seek(static_cast<size_t>(A.Count));
    TellState(P.R, P.Out);
    return soDone;
}

TOutcome State(TReplaying& P, const TAction&) {
    TellState(P.R, P.Out);
    return soDone;
}

TOutcome Coverage(TReplaying& P, const TAction& A) {
    // The verbs move the timeline directly, so the session must be brought to this moment before
    // its coverage is written.
    P.Session->ShowReplayMoment();
    platform::WriteFileReplacing(A.Args[0], P.Session->Simulation()->Coverage().Write());
    return soDone;
}

using script::akCount;
using script::akText;
using script::raFailed;

// Parsing, performing and the help all read this table, so a new verb needs only a row here. The
// name "coverage" is also looked for in PlayReplay, which must change with it.
const script::TVerb<TReplaying> Verbs[] = {
    {{"play", {}, "plays the recording from here to its end"}, PlayAll, raFailed},
    {{"step", {}, "plays one moment"}, StepOne, raFailed},
    {{"seek", {akCount, "N"}, "goes to moment N (after its first N events; 0 is the start) and tells the states then"},
     Seek, raFailed},
    {{"state", {}, "tells the moment and each machine's state then"}, State, raFailed},
    {{"coverage", {akText, "FILE"}, "writes the coverage up to this moment to FILE (the program's --coverage format)"},
     Coverage, raFailed},
};

const script::TLanguage Language{"replaying (--replay FILE --play ACTIONS), comma-separated:",
                                 " when replaying (see --help)", 24};

} // namespace

std::string ReplayHelp() { return script::Help(Verbs, Language); }

script::TMode ReplayMode() { return {Language, script::Syntaxes(Verbs)}; }

int PlayReplay(const std::string& Path, const std::string& Script, std::ostream& Out, std::ostream& Errors) {
    std::vector<TAction> Steps;
    std::string Error;
    // The script is parsed before the recording is opened, so a bad one returns 2 without reading
    // the file.
    if (!script::Parse(Verbs, Language, Script, Steps, Error)) {
        Errors << "statmach-designer: " << Error << '\n';
        return 2;
    }
    std::unique_ptr<TSession> Session;
    std::unique_ptr<TReplay> Own;
    try {
        // Coverage names connectors, which only the recorded form knows: the
        // recording is then opened as the window opens it.
        if (std::any_of(Steps.begin(), Steps.end(), [](const TAction& S) { return S.Verb == "coverage"; })) {
            Session = std::make_unique<TSession>();
            Session->OpenReplay(Path);
        } else {
            Own = std::make_unique<TReplay>(LoadRecording(Path));
        }
    } catch (const Exception& E) {
        Errors << "statmach-designer: " << E.Message() << '\n';
        return 1;
    }
    // Just one of Session and Own is set by now. Replaying only refers to the timeline inside it,
    // so both are declared outside the try to outlive the steps.
    TReplaying Replaying{Session ? *Session->Replay() : *Own, Session.get(), Out};
    for (const TAction& S : Steps) {
        const script::TResult R = script::Perform(Verbs, Replaying, S);
        // The first step that fails ends the script with 1; what earlier steps wrote to Out stays.
        if (R.Outcome != soDone) {
            Errors << "statmach-designer: " << R.Why << '\n';
            return 1;
        }
    }
    return 0;
}

} // namespace designer
