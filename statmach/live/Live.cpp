#include "statmach/live/Live.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Application.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Scope.h"
#include "platform/Stream/Filer.h"
#include "statmach/Coverage.h"
#include "statmach/StateControl.h"
#include "statmach/StateMachine.h"
#include "statmach/live/Protocol.h"
#include "statmach/live/RunTrace.h"

namespace statmach::live {

using platform::Application;
using platform::Exception;

namespace {

// Events a peer may fall behind by before they are dropped.
constexpr size_t RingCapacity = 4096;
// Events in the ring that wake the sending thread before its next look.
constexpr size_t WakeAt = 256;
// How often the sending thread looks at the ring while a peer is attached.
constexpr int LookMs = 10;
// Bytes of answers (streams, coverage, ok...) a peer may leave unread in the
// ring before further answers are dropped like events and told as lost: a
// peer that asks and never reads costs the program this much, no more.
constexpr size_t AnswerBytes = 2 * MaxBlock;
// Bytes of commands taken from the peer at one time; the next are read
// once the loop has run these.
constexpr size_t CommandBytes = 1024;

uint64_t Microseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The program's title, taken once: the endpoint's thread logs too.
std::string Title;
uint64_t Serials = 0;

void Log(const std::string& Text) { std::cerr << Title << ": live: " << Text << '\n'; }

// A folder that is ours alone: made 0700 when missing, else checked.
bool PrivateFolder(const std::string& Path, std::string& Error) {
    if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) {
        Error = "cannot make " + Path + ": " + std::strerror(errno);
        return false;
    }
    struct stat St{};
    if (lstat(Path.c_str(), &St) != 0) {
        Error = "cannot look at " + Path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(St.st_mode) || !S_ISDIR(St.st_mode)) {
        Error = Path + " is not a folder (a link or a file is not used)";
        return false;
    }
    if (St.st_uid != geteuid()) {
        Error = Path + " belongs to another user";
        return false;
    }
    if ((St.st_mode & 077) != 0) {
        char Mode[8];
        std::snprintf(Mode, sizeof Mode, "%03o", static_cast<unsigned>(St.st_mode & 0777));
        Error = Path + " is open to other users (mode " + Mode + ")";
        return false;
    }
    return true;
}

// The program's name as a part of a file name.
std::string SafeName(const std::string& Name) {
    std::string Out;
    for (char C : Name.substr(0, 40))
        Out += (std::isalnum(static_cast<unsigned char>(C)) || C == '-' || C == '_') ? C : '_';
    return Out.empty() ? "program" : Out;
}

// One line in the ring, for the peer it was made for.
struct TRingLine {
    uint64_t Peer;
    bool Answer;
    std::string Text;
};

const char* ReasonText(TRunEndReason Reason) {
    switch (Reason) {
    case reStopped: return "stopped";
    case reSingleStep: return "single step";
    case reNowhereToGo: return "nowhere to go";
    case reException: return "exception";
    }
    return "?";
}

class TEndpoint : public TRunObserver {
public:
    TEndpoint(const TLiveOptions& Options, const std::string& Path, int Listen);
    ~TEndpoint() override;
    const std::string& Path() const { return FPath; }
    void WatchForms();
    void Stop();

    void StateEntering(TStateMachine* M, TStateControl* S) override;
    void StateEntered(TStateMachine* M, TStateControl* S) override;
    void StateLeft(TStateMachine* M, TStateControl* S) override;
    void TransitionRequested(TStateMachine* M, TStateControl* From, TStateControl* To) override;
    void RunEnded(TStateMachine* M, TRunEndReason Reason, TStateControl* S) override;
    void ExceptionRouted(TStateMachine* M, TStateControl* Node, const Exception& E) override;
    void MachineDestroying(TStateMachine* M) override;

private:
    // ---- the loop's thread
    void Attach(uint64_t Peer);
    void Detach(uint64_t Peer, bool Released);
    void Run(uint64_t Peer, std::vector<TCommand> Batch);
    void Run(const TCommand& C);
    void Event(std::string Line);
    void Reply(std::string Line);
    // Whether an answer would still fit for the attached peer.
    bool AnswerRoom();
    std::string MachineName(TStateMachine* M) const;
    void EndWaiting();
    std::string CoverageOf(platform::TComponent* Form) const;
    platform::TComponent* FindForm(const std::string& Name) const;
    void Hold(TStateMachine* M, TStateControl* S);
    // Runs Call on the loop's thread, unless this endpoint has gone by then.
    void Post(std::function<void()> Call);
    void Arm() { FArmed = FPauseNext || !FBreakpoints.empty(); }

    std::vector<TStateMachine*> FMachines;
    // By the form's name: a form may go before the endpoint does.
    std::map<std::string, std::unique_ptr<TCoverageObserver>, TNameLess> FCoverage;
    uint64_t FAttached = 0;  // the peer the loop talks to, 0 when none
    bool FWaiting = false;   // holding the loop open for a first peer
    bool FArmed = false;     // a hold may come: the only test on the fast path
    bool FPauseNext = false;
    bool FHeld = false;
    std::string FHeldLine;  // the pause line of the hold under way
    std::set<std::string, TNameLess> FBreakpoints;

    // ---- the I/O thread
    void Serve();
    void Accept();
    void ReadPeer();
    bool WritePeer();
    void ClosePeer(const std::string& Why);
    void Wake();

    std::string FPath;
    const uint64_t FSerial = ++Serials;
    int FListen = -1;
    int FWake = -1;
    int FPeer = -1;
    uint64_t FPeerId = 0;
    TCommandReader FReader;
    std::atomic<bool> FBatchOut{false};  // a batch of commands posted, not yet run
    std::string FOut;
    bool FClosing = false;  // the peer detached: close once what is queued is sent
    std::thread FThread;
    std::atomic<bool> FStopping{false};

    // ---- shared: the ring, under FRingLock
    std::mutex FRingLock;
    std::deque<TRingLine> FRing;
    size_t FEvents = 0;       // droppable lines in the ring
    size_t FAnswerBytes = 0;  // bytes of answers in the ring
    uint64_t FDropped = 0;
    uint64_t FDroppedPeer = 0;  // the peer FDropped were lost for
    uint64_t FRingPeer = 0;     // the peer the loop's lines are for now
};

std::unique_ptr<TEndpoint> Endpoint;

TEndpoint::TEndpoint(const TLiveOptions& Options, const std::string& Path, int Listen)
    : FPath(Path), FListen(Listen) {
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWake < 0) throw Exception(std::string("live endpoint: cannot make an event descriptor: ") + std::strerror(errno));
    if (Options.WaitForPeer) {
        // Until a peer has come and let the first hold go, nothing must end
        // the program's loop for want of work.
        FWaiting = true;
        FPauseNext = true;
        Application->HoldLoop();
        Arm();
    }
    WatchForms();
    FThread = std::thread([this] { Serve(); });
}

TEndpoint::~TEndpoint() {
    // A program that never stopped the endpoint: its thread ends here, at exit.
    if (FThread.joinable()) {
        FStopping = true;
        Wake();
        FThread.join();
        unlink(FPath.c_str());
    }
    for (TStateMachine* M : std::vector<TStateMachine*>(FMachines)) M->RemoveObserver(this);
    if (FWake >= 0) close(FWake);
    if (FListen >= 0) close(FListen);
}

void TEndpoint::WatchForms() {
    for (platform::TCustomForm* Form : Application->Forms()) {
        for (int32_t I = 0; I < Form->ComponentCount(); ++I) {
            auto* M = dynamic_cast<TStateMachine*>(Form->Components(I));
            if (!M || std::find(FMachines.begin(), FMachines.end(), M) != FMachines.end()) continue;
            FMachines.push_back(M);
            M->AddObserver(this);
            auto& C = FCoverage[Form->Name()];
            if (!C) C = std::make_unique<TCoverageObserver>();
            C->Watch(M);
        }
    }
}

void TEndpoint::Stop() {
    if (FAttached) {
        for (auto& [Form, C] : FCoverage) {
            try {
                Reply(Write(TCoverageBlock{Form, C->Coverage().Write()}));
            } catch (const Exception& E) {
                Reply(Write(TErrorLine{E.Message()}));  // an unnamed form has no coverage file
            }
        }
        Reply(Write(TByeLine{}));
    }
    EndWaiting();
    FAttached = 0;
    FStopping = true;
    Wake();
    if (FThread.joinable()) FThread.join();
    unlink(FPath.c_str());
}

// ---------------------------------------------------------------- events

std::string TEndpoint::MachineName(TStateMachine* M) const {
    return M->Owner() ? M->Owner()->Name() + "." + M->Name() : M->Name();
}

void TEndpoint::EndWaiting() {
    if (!FWaiting) return;
    FWaiting = false;
    Application->ReleaseLoop();
}

void TEndpoint::Event(std::string Line) {
    bool Filling;
    {
        std::lock_guard Lock(FRingLock);
        if (FRingPeer != FAttached) return;
        if (FEvents >= RingCapacity) {
            ++FDropped;
            FDroppedPeer = FRingPeer;
            return;
        }
        FRing.push_back({FRingPeer, false, std::move(Line)});
        Filling = ++FEvents == WakeAt;
    }
    // No call into the kernel for each event: the thread looks every few
    // milliseconds while a peer is attached, and at once when the ring fills.
    if (Filling) Wake();
}

void TEndpoint::Reply(std::string Line) {
    if (!FAttached) return;
    {
        std::lock_guard Lock(FRingLock);
        if (FRingPeer != FAttached) return;
        // A peer that asks and does not read loses answers as it loses
        // events; the program's memory is not its to fill.
        if (FAnswerBytes + Line.size() > AnswerBytes) {
            ++FDropped;
            FDroppedPeer = FRingPeer;
            return;
        }
        FAnswerBytes += Line.size();
        FRing.push_back({FRingPeer, true, std::move(Line)});
    }
    Wake();
}

bool TEndpoint::AnswerRoom() {
    std::lock_guard Lock(FRingLock);
    return FAnswerBytes + MaxBlock <= AnswerBytes;
}

void TEndpoint::StateEntering(TStateMachine* M, TStateControl* S) {
    if (FArmed) Hold(M, S);
}

void TEndpoint::StateEntered(TStateMachine* M, TStateControl* S) {
    if (!FAttached) return;
    Event(Write(TEnterLine{Microseconds(), MachineName(M), S->Name(), S->Label()}));
}

void TEndpoint::StateLeft(TStateMachine* M, TStateControl* S) {
    if (!FAttached) return;
    Event(Write(TLeftLine{Microseconds(), MachineName(M), S->Name()}));
}

void TEndpoint::TransitionRequested(TStateMachine* M, TStateControl* From, TStateControl* To) {
    if (!FAttached) return;
    Event(Write(TRequestLine{Microseconds(), MachineName(M), From ? From->Name() : "", To ? To->Name() : ""}));
}

void TEndpoint::RunEnded(TStateMachine* M, TRunEndReason Reason, TStateControl* S) {
    if (!FAttached) return;
    Event(Write(TEndedLine{Microseconds(), MachineName(M), ReasonText(Reason), S ? S->Name() : ""}));
}

void TEndpoint::ExceptionRouted(TStateMachine* M, TStateControl* Node, const Exception& E) {
    if (!FAttached) return;
    Event(Write(TExceptionLine{Microseconds(), MachineName(M), Node ? Node->Name() : "", E.Message()}));
}

void TEndpoint::MachineDestroying(TStateMachine* M) {
    FMachines.erase(std::remove(FMachines.begin(), FMachines.end(), M), FMachines.end());
}

// Holds the run before S: the loop goes on (painting, input, the peer's
// commands) until the peer lets go, goes away, or the program ends.
void TEndpoint::Hold(TStateMachine* M, TStateControl* S) {
    if (!FPauseNext && !FBreakpoints.count(S->Name())) return;
    if (!FAttached && !FWaiting) return;
    FPauseNext = false;
    Arm();
    FHeld = true;
    FHeldLine = Write(TPauseLine{Microseconds(), MachineName(M), S->Name()});
    Reply(FHeldLine);
    // Only the peer's commands and input run meanwhile; transitions wait.
    // The peer's commands come as posts: the loop waits for them while held.
    Application->BeginRunHold();
    Application->HoldLoop();
    {
        platform::TScopeExit Held([] {
            Application->ReleaseLoop();
            Application->EndRunHold();
        });
        while (FHeld && !Application->Terminated()) {
            if (Application->ProcessOneMessage()) continue;
            Application->PaintDirtyForms();
            Application->WaitMessage(100);
        }
    }
    FHeld = false;
    // A program that waited for its first peer runs on its own from here.
    EndWaiting();
}

// ---------------------------------------------------------------- commands

void TEndpoint::Attach(uint64_t Peer) {
    WatchForms();
    {
        // Each peer starts clean: whatever was queued for one before is
        // not this one's (the sending thread skips it too).
        std::lock_guard Lock(FRingLock);
        FRingPeer = Peer;
        FRing.clear();
        FEvents = 0;
        FAnswerBytes = 0;
        FDropped = 0;
    }
    // Nor are an earlier peer's breakpoints, or a pause it asked for.
    FBreakpoints.clear();
    FPauseNext = FWaiting && !FHeld;
    Arm();
    FAttached = Peer;
    THello Hello;
    Hello.Program = Application->Title();
    Hello.Pid = std::to_string(getpid());
    Reply(Write(Hello));
    for (TStateMachine* M : FMachines) {
        TMachineLine Line{M->Owner() ? M->Owner()->Name() : "", MachineName(M), M->State() ? M->State()->Name() : "",
                          M->Active()};
        // The sub-state that runs it, so that a peer traces the form's
        // levels as the designer's Run mode does.
        if (platform::TComponent* Form = M->Owner())
            for (int32_t I = 0; I < Form->ComponentCount() && Line.Runner.empty(); ++I)
                if (auto* S = dynamic_cast<TStateControl*>(Form->Components(I)); S && S->SubMachine() == M)
                    Line.Runner = S->Name();
        Reply(Write(Line));
    }
    if (FHeld) Reply(FHeldLine);
    Reply(Write(TReady{}));
}

void TEndpoint::Detach(uint64_t Peer, bool Released) {
    if (Peer != FAttached) return;
    FAttached = 0;
    {
        std::lock_guard Lock(FRingLock);
        if (!Released) FRing.clear();
        FRingPeer = 0;
    }
    // Nobody is watching: the program runs on as if none had been.
    FBreakpoints.clear();
    FPauseNext = false;
    FHeld = false;
    Arm();
    EndWaiting();
}

platform::TComponent* TEndpoint::FindForm(const std::string& Name) const {
    for (platform::TCustomForm* Form : Application->Forms())
        if (platform::SameText(Form->Name(), Name)) return Form;
    return nullptr;
}

std::string TEndpoint::CoverageOf(platform::TComponent* Form) const {
    auto It = FCoverage.find(Form->Name());
    if (It != FCoverage.end()) return It->second->Coverage().Write();
    if (Form->Name().empty()) throw Exception("the form has no name and no state machine: there is no coverage of it");
    TCoverage Empty;  // a form without a machine covers nothing
    Empty.FormName = Form->Name();
    return Empty.Write();
}

// A batch of commands read together: a run of the same command is done
// once (a flood of "break X" costs the program one), each in order.
void TEndpoint::Run(uint64_t Peer, std::vector<TCommand> Batch) {
    FBatchOut = false;
    Wake();  // the sending thread may read the next
    if (Peer != FAttached) return;
    for (size_t I = 0; I < Batch.size(); ++I) {
        if (I > 0 && Batch[I].Kind == Batch[I - 1].Kind && Batch[I].Argument == Batch[I - 1].Argument) continue;
        Run(Batch[I]);
        if (Peer != FAttached) return;
    }
}

void TEndpoint::Run(const TCommand& C) {
    switch (C.Kind) {
    case ckStream:
    case ckCoverage: {
        platform::TComponent* Form = C.Argument.empty() && !Application->Forms().empty() ? Application->Forms().front()
                                                                                       : FindForm(C.Argument);
        if (!Form) {
            Reply(Write(TErrorLine{"there is no form '" + C.Argument + "'"}));
            return;
        }
        // Not made at all when it could not be sent: a peer asking faster
        // than it reads costs no work either.
        if (!AnswerRoom()) {
            Reply(Write(TErrorLine{"answers are waiting to be read; '" + std::string(CommandVerb(C.Kind)) + "' was dropped"}));
            return;
        }
        std::string Block;
        try {
            Block = C.Kind == ckStream ? platform::WriteComponentToText(Form) : CoverageOf(Form);
        } catch (const Exception& E) {
            Reply(Write(TErrorLine{E.Message()}));
            return;
        }
        Reply(C.Kind == ckStream ? Write(TStreamBlock{Form->Name(), std::move(Block)})
                                 : Write(TCoverageBlock{Form->Name(), std::move(Block)}));
        return;
    }
    case ckPause:
        if (!FHeld) FPauseNext = true;
        break;
    case ckContinue:
        FPauseNext = false;
        FHeld = false;
        break;
    case ckStep:
        FPauseNext = true;
        FHeld = false;
        break;
    case ckBreak: FBreakpoints.insert(C.Argument); break;
    case ckClear: FBreakpoints.erase(C.Argument); break;
    case ckDetach: return;  // the I/O thread closes, and Detach follows
    }
    Arm();
    // Lines before this were sent before the command took effect: a peer
    // knows from here that a hold it let go of is over.
    Reply(Write(TOkLine{std::string(CommandVerb(C.Kind))}));
}

// ---------------------------------------------------------------- the I/O thread

void TEndpoint::Post(std::function<void()> Call) {
    Application->PostCall(
        [Serial = FSerial, Call = std::move(Call)] {
            if (Endpoint && Endpoint->FSerial == Serial) Call();
        },
        platform::TCallTurn::DuringHolds);
}

void TEndpoint::Wake() {
    uint64_t One = 1;
    [[maybe_unused]] ssize_t N = write(FWake, &One, sizeof One);
}

void TEndpoint::Serve() {
    while (!FStopping) {
        // The peer's next commands are read once the loop has run the last
        // ones: a peer cannot queue work on the loop faster than it is done.
        pollfd P[3] = {{FWake, POLLIN, 0}, {FListen, POLLIN, 0}, {FPeer, static_cast<short>(FBatchOut ? 0 : POLLIN), 0}};
        bool Pending = !FOut.empty();
        if (!Pending) {
            std::lock_guard Lock(FRingLock);
            Pending = !FRing.empty() || FDropped > 0;
        }
        if (FPeer >= 0 && Pending) P[2].events |= POLLOUT;
        if (poll(P, FPeer >= 0 ? 3 : 2, FPeer >= 0 ? LookMs : 200) < 0 && errno != EINTR) break;
        if (P[0].revents & POLLIN) {
            uint64_t Count;
            [[maybe_unused]] ssize_t N = read(FWake, &Count, sizeof Count);
        }
        // A peer that has gone is closed before a new one is taken.
        if (FPeer >= 0 && (P[2].revents & (POLLIN | POLLHUP | POLLERR)) && !FBatchOut) ReadPeer();
        if (FPeer >= 0 && (P[2].revents & (POLLHUP | POLLERR)) && FBatchOut) ClosePeer("");
        if (P[1].revents & POLLIN) Accept();
        if (FPeer >= 0 && !WritePeer()) ClosePeer("");
        if (FPeer >= 0 && FClosing && FOut.empty()) ClosePeer("");
    }
    // The last words (final coverage, bye) get a moment to leave.
    auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (FPeer >= 0 && std::chrono::steady_clock::now() < Until) {
        if (!WritePeer()) break;
        bool Empty = FOut.empty();
        if (Empty) {
            std::lock_guard Lock(FRingLock);
            Empty = FRing.empty();
        }
        if (Empty) break;
        pollfd P{FPeer, POLLOUT, 0};
        poll(&P, 1, 50);
    }
    if (FPeer >= 0) close(FPeer);
    FPeer = -1;
}

void TEndpoint::Accept() {
    int Fd = accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (Fd < 0) return;
    ucred Cred{};
    socklen_t Len = sizeof Cred;
    if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Cred.uid != geteuid()) {
        Log("refused a connection from user " + std::to_string(Cred.uid) + " (pid " + std::to_string(Cred.pid) +
            "): only user " + std::to_string(geteuid()) + " may attach");
        close(Fd);
        return;
    }
    if (FPeer >= 0) {
        // Sent as every line to a peer is: one that has gone already gets
        // nothing, and the program no signal that would end it.
        const char Busy[] = "error\tanother peer is attached\n";
        [[maybe_unused]] ssize_t N = send(Fd, Busy, sizeof Busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        close(Fd);
        return;
    }
    FPeer = Fd;
    uint64_t Id = ++FPeerId;
    FReader = TCommandReader();
    FOut.clear();
    FClosing = false;
    FBatchOut = false;
    Post([this, Id] { Attach(Id); });
}

void TEndpoint::ReadPeer() {
    char Buffer[CommandBytes];
    for (;;) {
        ssize_t N = read(FPeer, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0 && errno == EAGAIN) return;
        if (N <= 0) {
            ClosePeer(FReader.Finish() ? "" : FReader.Error());
            return;
        }
        if (FClosing) continue;  // after detach, nothing more is taken
        bool Good = FReader.Feed(Buffer, static_cast<size_t>(N));
        std::vector<TCommand> Batch;
        for (TCommand& C : FReader.Commands()) {
            Batch.push_back(std::move(C));
            if (Batch.back().Kind == ckDetach) {
                FClosing = true;
                break;
            }
        }
        FReader.Commands().clear();
        if (!Batch.empty()) {
            FBatchOut = true;
            Post([this, Id = FPeerId, Batch = std::move(Batch)]() mutable { Run(Id, std::move(Batch)); });
        }
        if (!Good) {
            ClosePeer(FReader.Error());
            return;
        }
        if (FBatchOut) return;  // the rest waits until the loop has run these
    }
}

bool TEndpoint::WritePeer() {
    if (FOut.empty()) {
        std::lock_guard Lock(FRingLock);
        // Taken a bounded batch at a time; the ring is free again at once.
        // What was made for an earlier peer is not this one's.
        while (!FRing.empty() && FOut.size() < 256 * 1024) {
            TRingLine& Line = FRing.front();
            if (Line.Peer == FPeerId) FOut += Line.Text;
            if (Line.Answer)
                FAnswerBytes -= std::min(FAnswerBytes, Line.Text.size());
            else if (FEvents > 0)
                --FEvents;
            FRing.pop_front();
        }
        // Told after what came before the loss, before what came after it.
        if (FDropped > 0 && FDroppedPeer == FPeerId && FRing.empty()) {
            FOut += Write(TDroppedLine{FDropped});
            FDropped = 0;
        } else if (FDroppedPeer != FPeerId) {
            FDropped = 0;
        }
    }
    while (!FOut.empty()) {
        ssize_t N = send(FPeer, FOut.data(), FOut.size(), MSG_NOSIGNAL);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0 && errno == EAGAIN) return true;  // the peer is slow: the ring fills, events drop
        if (N <= 0) return false;
        FOut.erase(0, static_cast<size_t>(N));
    }
    return true;
}

void TEndpoint::ClosePeer(const std::string& Why) {
    if (!Why.empty()) Log("closed the connection: " + Why);
    close(FPeer);
    FPeer = -1;
    FOut.clear();
    uint64_t Id = FPeerId;
    bool Released = FClosing;
    FClosing = false;
    Post([this, Id, Released] { Detach(Id, Released); });
}

} // namespace

std::string LiveFolder(std::string& Error) {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (Runtime && *Runtime == '/') {
        std::string Path = std::string(Runtime) + "/statmach";
        if (PrivateFolder(Path, Error)) return Path;
        return {};
    }
    const char* Tmp = std::getenv("TMPDIR");
    std::string Base = Tmp && *Tmp == '/' ? Tmp : "/tmp";
    std::string Path = Base + "/statmach-" + std::to_string(geteuid());
    if (PrivateFolder(Path, Error)) return Path;
    return {};
}

std::string StartLiveEndpoint(const TLiveOptions& Options) {
    if (Endpoint) return Endpoint->Path();
    Title = Application->Title();
    std::string Error;
    std::string Folder = Options.Folder.empty() ? LiveFolder(Error) : Options.Folder;
    if (Folder.empty()) throw Exception("live endpoint: " + Error);
    std::string Path = Folder + "/" + SafeName(Application->Title()) + "." + std::to_string(getpid());
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path) throw Exception("live endpoint: the socket's path is too long: " + Path);
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) throw Exception(std::string("live endpoint: cannot make a socket: ") + std::strerror(errno));
    unlink(Path.c_str());  // one left by an earlier program of this pid
    if (bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || chmod(Path.c_str(), 0600) != 0 ||
        listen(Fd, 4) != 0) {
        std::string Why = std::strerror(errno);
        close(Fd);
        unlink(Path.c_str());
        throw Exception("live endpoint: cannot listen at " + Path + ": " + Why);
    }
    try {
        Endpoint = std::make_unique<TEndpoint>(Options, Path, Fd);
    } catch (...) {
        close(Fd);
        unlink(Path.c_str());
        throw;
    }
    return Path;
}

bool StartLiveEndpointFromEnvironment() {
    const char* Value = std::getenv("STATMACH_LIVE");
    if (!Value || !*Value || std::string(Value) == "0") return false;
    TLiveOptions Options;
    Options.WaitForPeer = std::string(Value) == "wait";
    try {
        std::string Path = StartLiveEndpoint(Options);
        Log("listening at " + Path);
        return true;
    } catch (const Exception& E) {
        std::cerr << Application->Title() << ": " << E.Message() << " (the program runs without it)\n";
        return false;
    }
}

void StopLiveEndpoint() {
    if (!Endpoint) return;
    Endpoint->Stop();
    Endpoint.reset();
}

bool LiveEndpointOpen() { return Endpoint != nullptr; }

} // namespace statmach::live
