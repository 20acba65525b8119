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

bool ParseCount(const std::string& S, uint64_t& N) { return live::ReadCount(S, N); }

[[noreturn]] void Fault(size_t Line, const std::string& Why) {
    throw Exception("line " + std::to_string(Line) + ": " + Why);
}

// Reads a recording's lines into it, names kept once.
class TRecordingReader {
public:
    explicit TRecordingReader(TRecording& R) : FR(R) { Intern({}); }

    void Take(const TMessage& M, size_t Line) {
        live::TProgramLine Parsed;
        std::string Error = live::ReadProgramLine(M, Parsed);
        if (!Error.empty()) Fault(Line, Error);
        std::visit([&](const auto& L) { Take(L, Line); }, Parsed);
    }
    void Finish() { FR.LastRequests = FR.Requests.size(); }
    bool HaveForm() const { return FHaveForm; }

private:
    uint32_t Intern(const std::string& Name) {
        auto [It, New] = FIndex.try_emplace(Name, static_cast<uint32_t>(FR.Names.size()));
        if (New) FR.Names.push_back(Name);
        return It->second;
    }
    void Time(uint64_t Time, size_t Line) {
        if (Time < FLastTime) Fault(Line, "the time goes back (" + std::to_string(Time) + " after " + std::to_string(FLastTime) + ")");
        FLastTime = Time;
    }
    void Moment(size_t Line, live::TRunEventKind Kind, const std::string& Machine, const std::string& State,
                const std::string& Text) {
        TReplayEvent E;
        E.Line = static_cast<uint32_t>(Line);
        E.Time = FLastTime;
        E.Kind = Kind;
        E.Machine = Intern(Machine);
        E.State = Intern(State);
        E.Text = Intern(Text);
        E.Requests = static_cast<uint32_t>(FRequestsFrom);
        FRequestsFrom = FR.Requests.size();
        FR.Events.push_back(E);
    }
    void Take(const live::THello& L, size_t) {
        FR.Program = L.Program;
        FR.Pid = L.Pid;
    }
    void Take(const live::TMachineLine& L, size_t) { FR.Start[L.Machine] = L.State; }
    void Take(const live::TStreamBlock& L, size_t Line) {
        if (FHaveForm) return;
        FR.Form = L.Block;
        FR.FormLine = Line;
        FHaveForm = true;
    }
    void Take(const live::TRequestLine& L, size_t Line) {
        Time(L.Time, Line);
        FR.Requests.emplace_back(Intern(L.From), Intern(L.To));
    }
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
    if (!Reader.Finish()) Fault(Line, "the recording is cut off: " + Reader.Error());
    Into.Finish();
    if (Line == 0) throw Exception("the recording is empty");
    if (!Into.HaveForm()) throw Exception("the recording holds no form (no 'stream' block in its " + std::to_string(Line) + " lines)");
    return R;
}

TRecording LoadRecording(const std::string& Path) {
    std::string Text = platform::ReadWholeFile(Path);
    try {
        return ReadRecording(Text);
    } catch (const Exception& E) {
        throw Exception(Excerpt(Path, 200) + ": " + E.Message());
    }
}

// ---------------------------------------------------------------- the timeline

TReplay::TReplay(TRecording Recording) : FRecording(std::move(Recording)) { Seek(0); }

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
        if (!State.empty()) FStates[FRecording.Name(E.Machine)] = State;
        FHeld.clear();
    }
}

void TReplay::Seek(size_t N) {
    N = std::min(N, Moments());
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

uint64_t TReplay::Elapsed() const {
    if (FMoment == 0) return 0;
    return FRecording.Events[FMoment - 1].Time - FRecording.Events.front().Time;
}

// ---------------------------------------------------------------- headless play

namespace {

struct TVerb {
    const char* Name;
    const char* Argument;
    const char* Help;
};

const TVerb Verbs[] = {
    {"play", "", "plays the recording from here to its end"},
    {"step", "", "plays one moment"},
    {"seek", "N", "goes to moment N (after its first N events; 0 is the start) and tells the states then"},
    {"state", "", "tells the moment and each machine's state then"},
    {"coverage", "FILE", "writes the coverage up to this moment to FILE (the program's --coverage format)"},
};

void TellState(const TReplay& R, std::ostream& Out) {
    Out << "moment\t" << R.Moment() << '\t' << R.Moments() << '\t' << R.Elapsed() << '\n';
    for (const auto& [Machine, State] : R.States()) Out << "state\t" << Machine << '\t' << State << '\n';
    if (!R.Held().empty()) Out << "held\t" << R.Held() << '\n';
}

} // namespace

std::string ReplayHelp() {
    std::string Out = "replaying (--replay FILE --play ACTIONS), comma-separated:\n";
    for (const TVerb& V : Verbs) {
        std::string Head = std::string("  ") + V.Name + (*V.Argument ? std::string(":") + V.Argument : "");
        Out += Head + std::string(Head.size() < 24 ? 24 - Head.size() : 1, ' ') + V.Help + "\n";
    }
    return Out;
}

int PlayReplay(const std::string& Path, const std::string& Script, std::ostream& Out, std::ostream& Errors) {
    struct TStep {
        std::string Verb;
        uint64_t Count = 0;
        std::string File;
    };
    std::vector<TStep> Steps;
    std::stringstream In(Script);
    for (std::string Item; std::getline(In, Item, ',');) {
        size_t Colon = Item.find(':');
        TStep S;
        S.Verb = Item.substr(0, Colon);
        const TVerb* Found = nullptr;
        for (const TVerb& V : Verbs)
            if (S.Verb == V.Name) Found = &V;
        std::string Error;
        if (!Found)
            Error = "unknown action '" + Excerpt(Item) + "' when replaying (see --help)";
        else if (std::string(Found->Argument) == "FILE" && (Colon == std::string::npos || Colon + 1 == Item.size()))
            Error = "the action '" + S.Verb + "' needs a file (got '" + Excerpt(Item) + "')";
        else if (std::string(Found->Argument) == "N" && (Colon == std::string::npos || !ParseCount(Item.substr(Colon + 1), S.Count)))
            Error = "the action '" + S.Verb + "' needs a count (got '" + Excerpt(Item) + "')";
        else if (!*Found->Argument && Colon != std::string::npos)
            Error = "the action '" + S.Verb + "' takes no argument (got '" + Excerpt(Item) + "')";
        if (!Error.empty()) {
            Errors << "statmach-designer: " << Error << '\n';
            return 2;
        }
        if (std::string(Found->Argument) == "FILE") S.File = Item.substr(Colon + 1);
        Steps.push_back(S);
    }
    try {
        // Coverage names connectors, which only the recorded form knows: the
        // recording is then opened as the window opens it.
        std::unique_ptr<TSession> Session;
        std::unique_ptr<TReplay> Own;
        if (std::any_of(Steps.begin(), Steps.end(), [](const TStep& S) { return S.Verb == "coverage"; })) {
            Session = std::make_unique<TSession>();
            Session->OpenReplay(Path);
        } else {
            Own = std::make_unique<TReplay>(LoadRecording(Path));
        }
        TReplay& R = Session ? *Session->Replay() : *Own;
        for (const TStep& S : Steps) {
            if (S.Verb == "play") {
                while (const TReplayEvent* E = R.Step()) Out << R.Recording().TraceLine(*E) << '\n';
            } else if (S.Verb == "step") {
                if (const TReplayEvent* E = R.Step()) Out << R.Recording().TraceLine(*E) << '\n';
                else Out << "ended\tthe recording has ended\n";
            } else if (S.Verb == "seek") {
                if (S.Count > R.Moments()) {
                    Errors << "statmach-designer: seek:" << S.Count << ": the recording has " << R.Moments() << " moments\n";
                    return 1;
                }
                R.Seek(static_cast<size_t>(S.Count));
                TellState(R, Out);
            } else if (S.Verb == "coverage") {
                Session->ShowReplayMoment();
                platform::WriteFileReplacing(S.File, Session->Simulation()->Coverage().Write());
            } else {
                TellState(R, Out);
            }
        }
    } catch (const Exception& E) {
        Errors << "statmach-designer: " << E.Message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace designer
