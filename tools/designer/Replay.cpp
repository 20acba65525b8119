#include "Replay.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <ostream>
#include <sstream>

#include "platform/Exception.h"
#include "Session.h"
#include "Simulation.h"
#include "platform/Stream/File.h"
#include "statmach/live/Protocol.h"

namespace designer {

using platform::Exception;
using platform::Excerpt;
using statmach::live::TMessage;

namespace {

bool ParseCount(const std::string& S, uint64_t& N) {
    if (S.empty() || S.size() > 19) return false;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), N);
    return Ec == std::errc() && End == S.data() + S.size();
}

// The least number of fields of each line a recording may hold; events are
// the ones with a time in their second field.
struct TKnown {
    const char* Verb;
    size_t Fields;
    bool Event;
};
const TKnown Known[] = {
    {"hello", 5, false}, {"machine", 5, false},  {"ready", 1, false},    {"enter", 5, true},
    {"left", 4, true},   {"request", 5, true},   {"exception", 5, true}, {"ended", 5, true},
    {"pause", 4, true},  {"dropped", 2, false},  {"stream", 2, false},   {"coverage", 2, false},
    {"ok", 2, false},    {"error", 2, false},    {"bye", 1, false},
};

[[noreturn]] void Fault(size_t Line, const std::string& Why) {
    throw Exception("line " + std::to_string(Line) + ": " + Why);
}

void Take(TRecording& R, const TMessage& M, size_t Line, uint64_t& LastTime, bool& HaveForm,
          std::vector<std::pair<std::string, std::string>>& Requests) {
    const TKnown* K = nullptr;
    for (const TKnown& Each : Known)
        if (M.Verb() == Each.Verb) K = &Each;
    if (!K) Fault(Line, "'" + Excerpt(M.Verb(), 40) + "' is not a line of the live protocol");
    if (M.Fields.size() < K->Fields)
        Fault(Line, "'" + M.Verb() + "' needs " + std::to_string(K->Fields) + " fields, it has " + std::to_string(M.Fields.size()));
    const auto& F = M.Fields;
    uint64_t Time = 0;
    if (K->Event) {
        if (!ParseCount(F[1], Time)) Fault(Line, "the time of '" + M.Verb() + "' is not a count ('" + Excerpt(F[1], 40) + "')");
        if (Time < LastTime) Fault(Line, "the time goes back (" + F[1] + " after " + std::to_string(LastTime) + ")");
        LastTime = Time;
    }
    const size_t Before = R.Events.size();
    TReplayEvent E;
    E.Line = Line;
    E.Time = LastTime;
    E.Kind = M.Verb();
    if (M.Verb() == "hello") {
        R.Program = F[3];
        R.Pid = F[4];
    } else if (M.Verb() == "machine") {
        R.Start[F[2]] = F[3];  // named FORM.MACHINE already, as in the events
    } else if (M.Verb() == "stream") {
        if (!HaveForm) R.Form = M.Block;
        HaveForm = true;
    } else if (M.Verb() == "request") {
        Requests.emplace_back(F[3], F[4]);
    } else if (M.Verb() == "enter" || M.Verb() == "exception") {
        E.Machine = F[2];
        E.State = F[3];
        E.Text = F[4];
        R.Events.push_back(std::move(E));
    } else if (M.Verb() == "ended") {
        E.Machine = F[2];
        E.Text = F[3];
        E.State = F[4];
        R.Events.push_back(std::move(E));
    } else if (M.Verb() == "pause") {
        E.Machine = F[2];
        E.State = F[3];
        R.Events.push_back(std::move(E));
    } else if (M.Verb() == "dropped") {
        uint64_t N = 0;
        if (!ParseCount(F[1], N)) Fault(Line, "the count of 'dropped' is not a count ('" + Excerpt(F[1], 40) + "')");
        E.Text = F[1];
        R.Events.push_back(std::move(E));
    }
    if (R.Events.size() > Before) {
        R.Events.back().Requests = std::move(Requests);
        Requests.clear();
    }
}

} // namespace

std::string TReplayEvent::TraceLine() const {
    if (Kind == "enter") return "enter\t" + State + "\t" + Text;
    if (Kind == "pause") return "pause\t" + State;
    if (Kind == "ended") return "ended\t" + Text;
    if (Kind == "exception") return "exception\t" + State + "\t" + Text;
    return "dropped\t" + Text;
}

TRecording ReadRecording(std::string_view Text) {
    statmach::live::TMessageReader Reader;
    TRecording R;
    uint64_t LastTime = 0;
    bool HaveForm = false;
    std::vector<std::pair<std::string, std::string>> Requests;  // not yet followed by a moment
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
        for (const TMessage& M : Reader.Messages()) Take(R, M, Start, LastTime, HaveForm, Requests);
        if (!Reader.Messages().empty()) Start = Line + 1;
        Reader.Messages().clear();
    }
    if (!Reader.Finish()) Fault(Line, "the recording is cut off: " + Reader.Error());
    R.LastRequests = std::move(Requests);
    if (Line == 0) throw Exception("the recording is empty");
    if (!HaveForm) throw Exception("the recording holds no form (no 'stream' block in its " + std::to_string(Line) + " lines)");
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

void TReplay::Apply(const TReplayEvent& E) {
    for (const auto& Request : E.Requests) ++FRequested[Request];
    if (E.Kind == "enter") {
        FStates[E.Machine] = E.State;
        ++FEntered[E.State];
        FHeld.clear();
    } else if (E.Kind == "pause") {
        FHeld = E.State;
    } else if (E.Kind == "ended") {
        if (!E.State.empty()) FStates[E.Machine] = E.State;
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
    const TReplayEvent& E = FRecording.Events[FMoment++];
    Apply(E);
    // What was requested after the last moment counts once the end is reached.
    if (AtEnd())
        for (const auto& Request : FRecording.LastRequests) ++FRequested[Request];
    return &E;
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
                while (const TReplayEvent* E = R.Step()) Out << E->TraceLine() << '\n';
            } else if (S.Verb == "step") {
                if (const TReplayEvent* E = R.Step()) Out << E->TraceLine() << '\n';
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
