#include "Attach.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Stream/File.h"
#include "FileKinds.h"
#include "statmach/live/Live.h"
#include "statmach/live/RunTrace.h"
#include "script/Script.h"

namespace designer {

using platform::Exception;
using platform::Excerpt;
using statmach::live::TMessage;
namespace live = statmach::live;

namespace {

constexpr int WaitLimitMs = 60000;
// What one Poll takes in at most: a program that sends without pause does
// not keep the window from its frame.
constexpr int PollReads = 16;
// How long a pid's socket is waited for while its program starts.
constexpr double StartingSeconds = 10;

// Seconds since process Pid started; negative when there is none.
double ProcessAge(int Pid) {
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text;
    if (!std::getline(Stat, Text)) return -1;
    // The 22nd field, counted after the name's closing parenthesis.
    size_t At = Text.rfind(')');
    if (At == std::string::npos) return -1;
    std::istringstream Rest(Text.substr(At + 2));
    std::string Field;
    for (int I = 3; I <= 22 && Rest >> Field; ++I) {
    }
    double Uptime = 0;
    std::ifstream("/proc/uptime") >> Uptime;
    const long Ticks = sysconf(_SC_CLK_TCK);
    if (Field.empty() || Ticks <= 0) return -1;
    return Uptime - std::strtod(Field.c_str(), nullptr) / static_cast<double>(Ticks);
}

// Whether a recording can be written at Path when it ends: tried now, so a
// missing folder or a target that is no file is told before the run, not
// after it.
void CheckRecordTarget(const std::string& Path) {
    const std::string Name = Excerpt(Path, 200);
    struct stat St{};
    if (::stat(Path.c_str(), &St) == 0 && !S_ISREG(St.st_mode))
        throw Exception("cannot record to " + Name + ": it is " +
                        (S_ISDIR(St.st_mode) ? "a folder" : S_ISFIFO(St.st_mode) ? "a FIFO" : S_ISSOCK(St.st_mode) ? "a socket" : "a device") +
                        ", not a file");
    const std::string Folder = std::filesystem::path(Path).parent_path().string();
    if (::stat(Folder.c_str(), &St) != 0)
        throw Exception("cannot record to " + Name + ": its folder " + Excerpt(Folder, 200) + " does not exist");
    if (!S_ISDIR(St.st_mode)) throw Exception("cannot record to " + Name + ": " + Excerpt(Folder, 200) + " is not a folder");
    // A file of our own beside it, made and removed: what the write at the end does.
    std::string Probe = Folder + "/.statmach-record.XXXXXX";
    int Fd = mkostemp(Probe.data(), O_CLOEXEC);
    if (Fd < 0) throw Exception("cannot record to " + Name + ": " + std::strerror(errno));
    close(Fd);
    unlink(Probe.c_str());
}

bool AllDigits(const std::string& S) {
    if (S.empty() || S.size() > 9) return false;
    for (char C : S)
        if (C < '0' || C > '9') return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- the client

TLiveClient::TLiveClient(std::function<void(const std::string&)> Trace, std::function<void(const std::string&)> Note)
    : FTraceOut(std::move(Trace)), FNote(std::move(Note)) {}

TLiveClient::~TLiveClient() {
    StopRecording();
    if (FFd >= 0) close(FFd);
}

void TLiveClient::Open(const std::string& Path) {
    struct stat St{};
    if (::stat(Path.c_str(), &St) != 0)
        throw Exception("cannot attach to " + Excerpt(Path, 200) + ": " + std::strerror(errno));
    if (!S_ISSOCK(St.st_mode))
        throw Exception("cannot attach to " + Excerpt(Path, 200) + ": it is not a socket (a live program's endpoint)");
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path) throw Exception("the socket's path is too long: " + Excerpt(Path, 200));
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd < 0) throw Exception(std::string("cannot make a socket: ") + std::strerror(errno));
    if (connect(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
        throw Exception("cannot attach to " + Excerpt(Path, 200) + ": " + std::strerror(errno));
    ucred Cred{};
    socklen_t Len = sizeof Cred;
    if (getsockopt(FFd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Cred.uid != geteuid())
        throw Exception("the program at " + Excerpt(Path, 200) + " is another user's (" + std::to_string(Cred.uid) + ")");
    TMessage M;
    while (Next(M)) {
        if (M.Verb() == live::TErrorLine::Verb)
            throw Exception("the program refused: " + (M.Fields.size() > 1 ? M.Fields[1] : std::string()));
        if (M.Verb() == live::THello::Verb) FNote("attached to " + FProgram + " (pid " + FPid + ")");
        if (FReady) return;
    }
    throw Exception(FFault.empty() ? "the program went away before it said hello" : FFault);
}

bool TLiveClient::Send(const std::string& Line) {
    if (FFd < 0 || FGone) return false;
    std::string Data = Line + "\n";
    size_t Done = 0;
    while (Done < Data.size()) {
        ssize_t N = send(FFd, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return false;
        Done += static_cast<size_t>(N);
    }
    return true;
}

bool TLiveClient::Command(const std::string& Verb, const std::string& Argument) {
    if (!Send(Argument.empty() ? Verb : Verb + "\t" + Argument)) return false;
    TMessage M;
    while (Next(M))
        if (M.Verb() == live::TOkLine::Verb && M.Fields.size() > 1 && M.Fields[1] == Verb) {
            if (Verb == "continue" || Verb == "step") FHeld = false;
            return true;
        }
    return false;
}

void TLiveClient::Break(const std::string& Line) {
    if (FBroken) return;
    FBroken = true;
    FFault = Line;
    MarkGone();
}

// Reads what comes within TimeoutMs into the queue; false when nothing did.
bool TLiveClient::Read(int TimeoutMs) {
    if (FGone) return false;
    pollfd P{FFd, POLLIN, 0};
    if (poll(&P, 1, TimeoutMs) <= 0) return false;
    char Buffer[65536];
    ssize_t N = read(FFd, Buffer, sizeof Buffer);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (N <= 0) {
        if (!FReader.Finish()) FFault = "the program's last words were cut: " + FReader.Error();
        MarkGone();
        return false;
    }
    bool Good = FReader.Feed(Buffer, static_cast<size_t>(N));
    for (TMessage& Each : FReader.Messages()) FQueue.push_back(std::move(Each));
    FReader.Messages().clear();
    if (!Good) Break("the program sent what is not the live protocol: " + FReader.Error());
    return true;
}

bool TLiveClient::Next(TMessage& M) {
    auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs);
    while (FQueue.empty() && !FGone) {
        int Left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now()).count());
        if (Left <= 0) {
            FFault = "nothing came from the program for " + std::to_string(WaitLimitMs / 1000) + " s";
            return false;
        }
        Read(Left);
    }
    if (FQueue.empty()) return false;
    M = std::move(FQueue.front());
    FQueue.pop_front();
    Handle(M);
    return true;
}

bool TLiveClient::Poll() {
    for (int I = 0; I < PollReads && Read(0); ++I) {
    }
    while (!FQueue.empty()) {
        TMessage M = std::move(FQueue.front());
        FQueue.pop_front();
        Handle(M);
    }
    return !FGone;
}

std::string TLiveClient::Stream() {
    if (!Send("stream")) throw Exception("the program went away");
    TMessage M;
    while (Next(M))
        if (M.Verb() == "stream" && M.HasBlock) return M.Block;
    throw Exception(FFault.empty() ? std::string("no form came from the program") : FFault);
}

void TLiveClient::Record(const std::string& Path) {
    if (Path.empty()) throw Exception("no file to record to");
    // Said in full: the window's folder is not the reader's.
    const std::string Full = std::filesystem::absolute(Path).lexically_normal().string();
    CheckSaveTarget(Full, fkRecording);  // a recording never replaces the form or anything else
    CheckRecordTarget(Full);
    StopRecording();
    FRecordLost = false;
    FRecorded = FHeader;
    FRecordPath = Full;
    // The form goes into the recording as the stream answer is handled.
    Stream();
    FNote("recording to " + Full);
}

bool TLiveClient::StopRecording() {
    if (FRecordPath.empty()) return true;
    const std::string Path = FRecordPath;
    FRecordPath.clear();
    // The last coverage the program sent (its final one, at its end).
    if (!FHeldCoverage.empty()) Keep(FHeldCoverage);
    FHeldCoverage.clear();
    try {
        platform::WriteFileReplacing(Path, FRecorded);
        FRecordedPath = Path;
    } catch (const Exception& E) {
        FNote("the recording was not written: " + E.Message());
        FRecordLost = true;
    }
    FRecorded.clear();
    FRecorded.shrink_to_fit();
    return !FRecordLost;
}

void TLiveClient::Detach() {
    if (FFd < 0) return;
    Send("detach");
    FDetaching = true;
    // What the program had sent before it heard is still told.
    shutdown(FFd, SHUT_WR);
    TMessage M;
    while (!FGone && Next(M)) {
    }
    FGone = true;
    close(FFd);
    FFd = -1;
    StopRecording();
}

void TLiveClient::MarkGone() {
    if (FGone) return;
    FGone = true;
    FHeld = false;
    if (FBroken)
        FNote(FFault);
    else if (!FDetaching)
        FTraceOut(live::TraceLine({live::evEnded, {}, "the program has ended"}));
    // While detaching, what the program sent last is still read.
    if (!FDetaching) StopRecording();
}

void TLiveClient::Keep(const std::string& Line) {
    if (FRecorded.size() + Line.size() > platform::MaxInputFileSize) {
        // A recording larger than a replay reads would be of no use.
        if (!FRecordLost) FNote("the recording is full; what the program sends now is not in it");
        FRecordLost = true;
    } else {
        FRecorded += Line;
    }
}

bool TLiveClient::NestedMachine(const std::string& Machine) const {
    if (FNestedForms.empty()) return false;
    const size_t Dot = Machine.rfind('.');
    return FNestedForms.count(Dot == std::string::npos ? std::string() : Machine.substr(0, Dot)) > 0;
}

bool TLiveClient::RunsEnded() const {
    if (FRunsEnded.empty()) return false;
    for (const std::string& M : FRunning)
        if (!FRunsEnded.count(M)) return false;
    return true;
}

bool TLiveClient::Running() const {
    for (const std::string& M : FRunning)
        if (!FRunsEnded.count(M)) return true;
    return false;
}

// The trace of Run mode: enter, pause, ended (and exception, dropped).
void TLiveClient::Handle(const TMessage& M) {
    live::TProgramLine Line;
    std::string Error = live::ReadProgramLine(M, Line);
    const bool Known = Error.empty() || Error.find("is not a line of the live protocol") == std::string::npos;
    if (!Error.empty() && Known) {
        // A verb this designer knows, damaged: nothing after it is trusted.
        Break("the program sent a line that cannot be read: " + Error);
        return;
    }
    if (!FReady || !FRecordPath.empty()) {
        // As the program sent it (the reader took every field as it came).
        std::string Text;
        for (size_t I = 0; I < M.Fields.size(); ++I) Text += (I ? "\t" : "") + M.Fields[I];
        if (M.HasBlock) Text += "\t" + std::to_string(M.Block.size()) + "\n" + M.Block;
        Text += '\n';
        if (!FReady) {
            if (M.Verb() == "hello" || M.Verb() == "machine" || M.Verb() == "ready" || M.Verb() == "pause") {
                // Bounded as a recording is: a greeting that does not end is no program's.
                if (FHeader.size() + Text.size() > platform::MaxInputFileSize) {
                    Break("the program's greeting is longer than " + std::to_string(platform::MaxInputFileSize >> 20) +
                          " MiB without its 'ready'");
                    return;
                }
                FHeader += Text;
            }
        } else if (M.Verb() == live::TCoverageBlock::Verb) {
            // Totals asked for again and again are not recorded each time: a
            // replay counts from the events. The last is kept for the end.
            FHeldCoverage = std::move(Text);
        } else {
            if (M.Verb() == live::TByeLine::Verb && !FHeldCoverage.empty()) {
                Keep(FHeldCoverage);
                FHeldCoverage.clear();
            }
            Keep(Text);
        }
    }
    if (Error.empty()) {
        std::visit(
            [&](const auto& L) {
                using T = std::decay_t<decltype(L)>;
                if constexpr (std::is_same_v<T, live::THello>) {
                    FProgram = L.Program;
                    FPid = L.Pid;
                } else if constexpr (std::is_same_v<T, live::TMachineLine>) {
                    if (L.Active) FRunning.insert(L.Machine);
                    // A machine a sub-state runs: its form traces its levels.
                    if (!L.Runner.empty()) FNestedForms.insert(L.Form);
                } else if constexpr (std::is_same_v<T, live::TReady>) {
                    FReady = true;
                } else if constexpr (std::is_same_v<T, live::TEnterLine>) {
                    ++FEntered;
                    FRunning.insert(L.Machine);
                    FRunsEnded.erase(L.Machine);
                    FTraceOut(live::TraceLine(live::RunEventOf(L, NestedMachine(L.Machine))));
                } else if constexpr (std::is_same_v<T, live::TPauseLine>) {
                    FHeld = true;
                    FTraceOut(live::TraceLine(live::RunEventOf(L)));
                } else if constexpr (std::is_same_v<T, live::TEndedLine>) {
                    // A single step halts the run without ending it.
                    if (L.Reason != "single step") FRunsEnded.insert(L.Machine);
                    FTraceOut(live::TraceLine(live::RunEventOf(L)));
                } else if constexpr (std::is_same_v<T, live::TExceptionLine> || std::is_same_v<T, live::TDroppedLine>) {
                    FTraceOut(live::TraceLine(live::RunEventOf(L)));
                } else if constexpr (std::is_same_v<T, live::TCoverageBlock>) {
                    FCoverage = L.Block;
                    FHaveCoverage = true;
                } else if constexpr (std::is_same_v<T, live::TErrorLine>) {
                    FNote("the program refused: " + L.Text);
                    FRefused = true;
                }
            },
            Line);
    }
    if (OnMessage) OnMessage(M);
}

// ---------------------------------------------------------------- finding programs

std::vector<TLiveProgram> FindLivePrograms() {
    std::vector<TLiveProgram> Found;
    std::string Error;
    std::string Folder = statmach::live::LiveFolder(Error);
    if (Folder.empty()) return Found;
    DIR* D = opendir(Folder.c_str());
    if (!D) return Found;
    while (dirent* E = readdir(D)) {
        std::string Name = E->d_name;
        size_t Dot = Name.rfind('.');
        if (Dot == std::string::npos || !AllDigits(Name.substr(Dot + 1))) continue;
        std::string Path = Folder + "/" + Name;
        struct stat St{};
        if (lstat(Path.c_str(), &St) != 0 || !S_ISSOCK(St.st_mode)) continue;
        int Pid = std::stoi(Name.substr(Dot + 1));
        if (kill(Pid, 0) != 0 && errno == ESRCH) continue;  // left behind by a program that crashed
        Found.push_back({Path, Name.substr(0, Dot), Pid});
    }
    closedir(D);
    std::sort(Found.begin(), Found.end(), [](const TLiveProgram& A, const TLiveProgram& B) { return A.Pid < B.Pid; });
    return Found;
}

std::string LiveSocket(const std::string& Target, int WaitMs) {
    if (!AllDigits(Target)) return Target;
    const int Pid = std::stoi(Target);
    // The program may be starting: its socket appears when it is ready. A
    // program that has run for a while without one was not started live,
    // and a pid that runs nothing has none to wait for.
    auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        for (const TLiveProgram& P : FindLivePrograms())
            if (P.Pid == Pid) return P.Socket;
        const double Age = ProcessAge(Pid);
        if (Age < 0 || Age > StartingSeconds || std::chrono::steady_clock::now() >= Until) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// ---------------------------------------------------------------- headless play

namespace {

using script::soDone;
using TOutcome = script::TOutcome;

// What the attach verbs act on: the one client, and where a person reads.
struct TAttached {
    TLiveClient& C;
    std::ostream& Errors;
    TMessage M;

    // The action could not be done: the program's own fault when it is gone with one.
    [[noreturn]] void Fail(const TAction& S, const std::string& Why) const {
        script::Fail(S.Text + ": " + (C.Fault().empty() || !C.Gone() ? Why : C.Fault()));
    }
    // The verbs below need a program that still runs.
    void NeedRunning(const TAction& S) const {
        if (C.Gone()) Fail(S, "the program has ended");
    }
    void WaitHeld(const TAction& S) {
        while (!C.Held() && C.Next(M)) {
        }
        if (!C.Held()) Fail(S, "the program did not pause");
    }
};

TOutcome Wait(TAttached& A, const TAction& S) {
    if (S.Args[0] == "ended") {
        // The end of the machines' runs, or of the program.
        while (!A.C.RunsEnded() && A.C.Next(A.M)) {
        }
        if (!A.C.Gone() && !A.C.RunsEnded()) A.Fail(S, "the program did not end");
        return soDone;
    }
    A.NeedRunning(S);
    if (S.Args[0] == "pause") {
        A.WaitHeld(S);
        return soDone;
    }
    const uint64_t Want = A.C.Entered() + std::min(S.Count, UINT64_MAX - A.C.Entered());
    while (A.C.Entered() < Want && A.C.Next(A.M)) {
    }
    if (A.C.Entered() < Want) A.Fail(S, "fewer states were entered");
    return soDone;
}

// pause and step: told, then held (a pause when held already is done).
TOutcome Hold(TAttached& A, const TAction& S) {
    A.NeedRunning(S);
    if (S.Verb == "pause" && A.C.Held()) return soDone;
    if (!A.C.Command(S.Verb)) A.Fail(S, "the program went away");
    A.WaitHeld(S);
    return soDone;
}

// continue, break and clear: told, and the program's ok waited for.
TOutcome Tell(TAttached& A, const TAction& S) {
    A.NeedRunning(S);
    if (!A.C.Command(S.Verb, S.Args.empty() ? std::string() : S.Args[0])) A.Fail(S, "the program went away");
    return soDone;
}

TOutcome Coverage(TAttached& A, const TAction& S) {
    // A program that has ended sent its final coverage last.
    if (!A.C.Gone()) {
        A.C.ForgetCoverage();
        A.C.Send("coverage");
        while (!A.C.Coverage() && A.C.Next(A.M)) {
        }
    }
    if (!A.C.Coverage()) A.Fail(S, "no coverage came");
    platform::WriteFileReplacing(S.Args[0], *A.C.Coverage());
    return soDone;
}

TOutcome Stream(TAttached& A, const TAction& S) {
    A.NeedRunning(S);
    platform::WriteFileReplacing(S.Args[0], A.C.Stream());
    return soDone;
}

TOutcome Record(TAttached& A, const TAction& S) {
    A.C.Record(S.Args[0]);
    return soDone;
}

TOutcome Detach(TAttached& A, const TAction& S) {
    A.NeedRunning(S);
    A.C.Detach();
    A.Errors << "statmach-designer: detached; the program runs on\n";
    return soDone;
}

using script::akChoice;
using script::akText;
using script::raFailed;

const script::TVerb<TAttached> Verbs[] = {
    {{"wait", {akChoice, "N|pause|ended"}, "waits for N more states entered, for the program to pause, or for it to end"},
     Wait, raFailed},
    {{"pause", {}, "holds the program before the next state it enters (waits until it does)"}, Hold, raFailed},
    {{"step", {}, "lets one state be entered and holds again (waits until it does)"}, Hold, raFailed},
    {{"continue", {}, "lets a held program go on"}, Tell, raFailed},
    {{"break", {akText, "NAME"}, "holds the program before it enters state NAME"}, Tell, raFailed},
    {{"clear", {akText, "NAME"}, "takes the breakpoint off state NAME"}, Tell, raFailed},
    {{"coverage", {akText, "FILE"}, "writes the program's coverage now (or its last, when it has ended) to FILE"},
     Coverage, raFailed},
    {{"stream", {akText, "FILE"}, "writes the program's first form as it is now, as text, to FILE"}, Stream, raFailed},
    {{"record", {akText, "FILE"}, "records the run from now on to FILE, with the form, for --replay (written at the end)"},
     Record, raFailed},
    {{"detach", {}, "lets go of the program, which runs on"}, Detach, raFailed},
};

const script::TLanguage Language{"attached (--attach PID|SOCKET --play ACTIONS), comma-separated:",
                                 " when attached (see --help)", 24};

} // namespace

std::string AttachHelp() { return script::Help(Verbs, Language); }

script::TMode AttachMode() { return {Language, script::Syntaxes(Verbs)}; }

int PlayAttached(const std::string& Target, const std::string& Script, std::ostream& Out, std::ostream& Errors) {
    std::vector<TAction> Steps;
    std::string Error;
    if (!script::Parse(Verbs, Language, Script, Steps, Error)) {
        Errors << "statmach-designer: " << Error << '\n';
        return 2;
    }
    const std::string Path = LiveSocket(Target, 30000);
    if (Path.empty()) {
        Errors << "statmach-designer: no program of pid " << Target
               << " is open to attach (is it running, and started with --live or STATMACH_LIVE=1?)\n";
        return 1;
    }
    TLiveClient C([&](const std::string& Line) { Out << Line << std::endl; },
                  [&](const std::string& Line) { Errors << "statmach-designer: " << Line << '\n'; });
    try {
        C.Open(Path);
    } catch (const Exception& E) {
        Errors << "statmach-designer: " << E.Message() << '\n';
        return 1;
    }
    TAttached Attached{C, Errors, {}};
    for (const TAction& S : Steps) {
        const script::TResult R = script::Perform(Verbs, Attached, S);
        if (R.Outcome != soDone) {
            Errors << "statmach-designer: " << R.Why << '\n';
            return 1;
        }
    }
    try {
        if (!C.Gone()) C.Detach();  // at the end of the script
    } catch (const Exception& E) {
        Errors << "statmach-designer: " << E.Message() << '\n';
        return 1;
    }
    if (!C.StopRecording()) return 1;
    return C.Refused() || C.RecordLost() || C.Broken() ? 1 : 0;
}

} // namespace designer
