// Attach sessions against a running machine: the input is a script of what
// peers do at the live endpoint (connect, send commands, read or not, drop)
// and of the transitions the program requests meanwhile, made by the states'
// own handlers on the loop's thread or posted from another thread. A peer may
// hold the run at a breakpoint, pause it, step it and let it go.
//
// What must hold whatever the script: every requested transition enters its
// target once, in the order requested, each after the state it leaves was
// entered; nothing moves while the run is held; the run ends once; a peer is
// greeted with its hello, its machines and ready before anything else (no
// leftover of an earlier peer), and reads only what the protocol says, and
// the states it is told of in the order they were entered. A peer that never
// reads costs bounded memory (the run goes on; -rss_limit_mb would fire), and
// nothing waits without end (each wait below is bounded).
//
// The program is the loop's thread (libFuzzer's); the script runs on a thread
// of its own, which is the peers and the worker that posts requests. Each
// input opens the endpoint afresh (waiting for its first peer, or not) and
// closes it at the end. ATTACH_FUZZ_ECHO=1 prints what the script does and
// what its peers read, to follow a finding.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "statmach/live/Live.h"
#include "statmach/live/Protocol.h"

using namespace platform;
using namespace statmach;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int NodeCount = 4;
constexpr int PeerSlots = 3;
constexpr size_t MaxOps = 64;
// What a read takes at most in one go: a script's work stays bounded.
constexpr size_t ReadCap = 1 << 20;

[[noreturn]] void Fail(const std::string& What) {
    std::fprintf(stderr, "AttachSessionFuzz: %s\n", What.c_str());
    std::fflush(stderr);
    std::abort();
}

// The program: one form, one machine of four states, any may follow any.
struct TProgram {
    TForm* Form = nullptr;
    TStateMachine* Machine = nullptr;
    std::vector<TStateNode*> Nodes;
    std::string Folder;
};

// The run as the program sees it. Counters are read by the script's thread;
// the rest belongs to the loop's.
struct TRun : TRunObserver {
    std::atomic<int> Made{0};     // requests made (checked and posted) on the loop's thread
    std::atomic<int> Entered{0};  // OnEnterState calls
    std::atomic<int> Issued{0};   // requests the script has asked for
    std::atomic<bool> Done{false};
    std::atomic<bool> Ended{false};
    int Ends = 0;
    std::vector<int> EnteredNodes;
    std::vector<std::pair<int, int>> Requests;  // from, to
    std::vector<int> IssuedTargets;             // the script's thread's, read after it has ended
    std::mutex OwnLock;
    std::deque<int> Own;  // targets the states' handlers request themselves

    static int Index(TStateControl* S) { return S ? S->Name().back() - '0' : -1; }

    void TransitionRequested(TStateMachine*, TStateControl* From, TStateControl* To) override {
        if (Application->RunHeld()) Fail("a transition was requested while the run was held");
        if (Entered.load() != Made.load() + 1)
            Fail("request " + std::to_string(Made.load() + 1) + " was made with " + std::to_string(Entered.load()) +
                 " states entered: before the state it leaves was entered");
        Requests.emplace_back(Index(From), Index(To));
        ++Made;
    }
    void StateEntered(TStateMachine*, TStateControl* S) override {
        if (Application->RunHeld()) Fail(S->Name() + " was entered while the run was held");
    }
    void StateLeft(TStateMachine*, TStateControl* S) override {
        if (Application->RunHeld()) Fail(S->Name() + " was left while the run was held");
    }
    void RunEnded(TStateMachine*, TRunEndReason Reason, TStateControl* S) override {
        if (++Ends > 1)
            Fail("the run ended twice (the second time for reason " + std::to_string(Reason) + " at " +
                 (S ? S->Name() : "nil") + ")");
        Ended = true;
    }
    void ExceptionRouted(TStateMachine*, TStateControl*, const Exception& E) override {
        Fail("an exception was routed: " + E.Message());
    }
};

TProgram& Program() {
    static TProgram P = [] {
        TProgram P;
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        Application->SetTitle("attachfuzz");
        Application->OnException = [](TObject*, Exception* E) { Fail("the loop raised: " + E->Message()); };
        P.Form = new TForm(Application);
        P.Form->SetName("AttachFuzz");
        P.Machine = new TStateMachine(P.Form);
        P.Machine->SetName("Machine");
        P.Machine->SetParent(P.Form);
        P.Machine->SetOptions({});
        for (int I = 0; I < NodeCount; ++I) {
            auto* N = new TStateNode(P.Form);
            N->SetName("Node" + std::to_string(I));
            N->SetParent(P.Machine);
            P.Nodes.push_back(N);
        }
        P.Machine->Handle();  // requests from another thread are posted to it
        char Template[] = "/tmp/sm-attachfuzz-XXXXXX";
        if (!mkdtemp(Template)) Fail("cannot make a folder for the socket");
        P.Folder = Template;
        static char Made[sizeof Template];
        std::memcpy(Made, Template, sizeof Template);
        std::atexit([] { std::filesystem::remove_all(Made); });
        return P;
    }();
    return P;
}

// ---------------------------------------------------------------- peers

struct TPeer {
    int Fd = -1;
    std::string First;  // bytes before the first line is whole
    bool Busy = false;  // told another peer is attached
    bool Started = false;
    bool Ready = false;
    bool Bad = false;  // sent what closes the connection: what came last may be cut
    live::TMessageReader Reader;
    std::vector<std::string> Enters;  // the states it was told of, in order
};

const std::string BusyLine = "error\tanother peer is attached\n";

void Take(TPeer& P, const char* Data, size_t Size) {
    if (P.Busy) return;
    if (!P.Started) {
        P.First.append(Data, Size);
        size_t End = P.First.find('\n');
        if (End == std::string::npos) {
            if (P.First.size() > live::MaxMessageLine) Fail("the first line never ends");
            return;
        }
        P.Started = true;
        if (P.First.compare(0, End + 1, BusyLine) == 0) {
            P.Busy = true;
            return;
        }
        std::string Bytes;
        Bytes.swap(P.First);
        if (!P.Reader.Feed(Bytes.data(), Bytes.size())) Fail("a peer read what is not the protocol: " + P.Reader.Error());
    } else if (!P.Reader.Feed(Data, Size)) {
        Fail("a peer read what is not the protocol: " + P.Reader.Error());
    }
    static const bool Echo = std::getenv("ATTACH_FUZZ_ECHO") != nullptr;
    for (live::TMessage& M : P.Reader.Messages()) {
        const std::string& Verb = M.Verb();
        if (Echo) std::fprintf(stderr, "peer %d read %s %s\n", P.Fd, Verb.c_str(), M.Fields.size() > 2 ? M.Fields[2].c_str() : "");
        if (!P.Ready) {
            // The greeting: hello (the reader checks it comes first), the
            // machines, the hold under way if any, ready. Nothing else.
            if (Verb == "ready")
                P.Ready = true;
            else if (Verb != "hello" && Verb != "machine" && Verb != "pause")
                Fail("a fresh peer was sent '" + Verb + "' before its greeting was done");
            continue;
        }
        if (Verb == "hello" || Verb == "ready") Fail("a second '" + Verb + "' to one peer");
        if (Verb == "enter") {
            live::TEnterLine E;
            if (std::string Error = live::Read(M, E); !Error.empty()) Fail("an enter line: " + Error);
            if (E.Machine != "AttachFuzz.Machine") Fail("an enter of machine '" + E.Machine + "'");
            P.Enters.push_back(E.State);
        }
    }
    P.Reader.Messages().clear();
}

// Reads what has come, waiting up to WaitMs for the first of it.
void Drain(TPeer& P, int WaitMs) {
    if (P.Fd < 0) return;
    pollfd Poll{P.Fd, POLLIN, 0};
    if (poll(&Poll, 1, WaitMs) <= 0) return;
    char Buffer[65536];
    size_t Total = 0;
    while (Total < ReadCap) {
        ssize_t N = recv(P.Fd, Buffer, sizeof Buffer, MSG_DONTWAIT);
        if (N <= 0) return;
        Total += static_cast<size_t>(N);
        Take(P, Buffer, static_cast<size_t>(N));
    }
}

void Send(TPeer& P, const std::string& Bytes) {
    if (P.Fd < 0) return;
    // A peer whose commands are not taken (the program reads a batch at a
    // time) loses the rest: the script goes on.
    [[maybe_unused]] ssize_t N = send(P.Fd, Bytes.data(), Bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

std::string CommandBytes(uint8_t Which, bool& Closes) {
    using live::TCommand;
    const std::string Node = "Node" + std::to_string(Which % NodeCount);
    Closes = false;
    switch (Which % 19) {
    case 0: return live::WriteCommand({live::ckStream, ""});
    case 1: return live::WriteCommand({live::ckCoverage, ""});
    case 2: return live::WriteCommand({live::ckPause, ""});
    case 3: return live::WriteCommand({live::ckContinue, ""});
    case 4: return live::WriteCommand({live::ckStep, ""});
    case 5:
    case 6:
    case 7: return live::WriteCommand({live::ckBreak, Node});
    case 8:
    case 9: return live::WriteCommand({live::ckClear, Node});
    case 10: return live::WriteCommand({live::ckContinue, ""});
    case 11: return live::WriteCommand({live::ckBreak, "NoSuchState"});
    case 12: return live::WriteCommand({live::ckStream, "NoSuchForm"});
    case 13: return live::WriteCommand({live::ckStream, "AttachFuzz"});
    case 14: return live::WriteCommand({live::ckCoverage, "AttachFuzz"});
    case 15: return live::WriteCommand({live::ckStep, ""});
    case 16: Closes = true; return live::WriteCommand({live::ckDetach, ""});
    case 17: Closes = true; return "nonsense\n";
    default: Closes = true; return std::string(live::MaxCommandLine + 8, 'b') + "\n";
    }
}

// ---------------------------------------------------------------- the script

class TScript {
public:
    TScript(TRun& Run, TProgram& Prog, std::string Path, const uint8_t* Data, size_t Size, bool WaitForPeer)
        : FRun(Run), FProg(Prog), FPath(std::move(Path)), FData(Data), FSize(Size), FWaitForPeer(WaitForPeer) {}

    void Play() {
        // The run has begun (its first state entered, or held before it).
        auto Until = Clock::now() + std::chrono::milliseconds(20);
        while (FRun.Entered.load() == 0 && Clock::now() < Until) std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (size_t Op = 0; Op < MaxOps && 2 * Op + 1 < FSize; ++Op) Do(FData[2 * Op], FData[2 * Op + 1]);
        // The peers go (a hold they made is let go), then the run may end.
        for (TPeer& P : FPeers) Drop(P);
        // A program waiting for its first peer holds until one has come and
        // gone: one comes (once the endpoint is free) and goes.
        for (int Try = 0; FWaitForPeer && Try < 100; ++Try) {
            Connect(true);
            TPeer& Last = FPeers.back();
            for (int I = 0; I < 20 && !Last.Ready && !Last.Busy; ++I) Drain(Last, 2);
            const bool Greeted = Last.Ready;
            Drop(Last);
            if (Greeted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FRun.Done = true;
        Application->Wake();
    }
    const std::vector<TPeer>& Peers() const { return FPeers; }

private:
    TPeer* Slot(uint8_t Op) {
        size_t Want = (Op >> 3) % PeerSlots;
        size_t Seen = 0;
        for (TPeer& P : FPeers)
            if (P.Fd >= 0 && Seen++ == Want) return &P;
        for (auto It = FPeers.rbegin(); It != FPeers.rend(); ++It)
            if (It->Fd >= 0) return &*It;
        return nullptr;
    }
    int Open() const {
        size_t Count = 0;
        for (const TPeer& P : FPeers) Count += P.Fd >= 0;
        return static_cast<int>(Count);
    }
    void Connect(bool Always = false) {
        if (!Always && (Open() >= PeerSlots || FPeers.size() >= 16)) return;
        TPeer P;
        P.Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, FPath.c_str(), sizeof A.sun_path - 1);
        if (connect(P.Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) Fail("cannot connect to " + FPath);
        FPeers.push_back(std::move(P));
    }
    void Drop(TPeer& P) {
        if (P.Fd < 0) return;
        close(P.Fd);
        P.Fd = -1;
        // The endpoint sees the hang-up at once; a moment lets the next
        // connection find it free.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Waits until every request asked for has been made; false when that
    // did not come in WaitMs (a hold, or a run already over).
    bool Caught(int WaitMs) {
        if (FRun.Ended.load()) return false;
        auto Until = Clock::now() + std::chrono::milliseconds(WaitMs);
        while (FRun.Made.load() != FRun.Issued.load()) {
            if (FRun.Ended.load() || Clock::now() > Until) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    void Request(int Target, bool Posted) {
        if (!Caught(20)) return;
        FRun.IssuedTargets.push_back(Target);
        ++FRun.Issued;
        if (Posted) {
            FProg.Machine->ChangeState(FProg.Nodes[Target]);  // from this thread: posted to the loop's
        } else {
            std::lock_guard Lock(FRun.OwnLock);
            FRun.Own.push_back(Target);
            Application->Wake();
        }
    }
    void Settle() {
        auto Until = Clock::now() + std::chrono::milliseconds(10);
        while (Clock::now() < Until && !FRun.Ended.load() &&
               !(FRun.Made.load() == FRun.Issued.load() && FRun.Entered.load() == FRun.Made.load() + 1))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    void Do(uint8_t Op, uint8_t Arg) {
        static const bool Echo = std::getenv("ATTACH_FUZZ_ECHO") != nullptr;
        if (Echo)
            std::fprintf(stderr, "%lld op %d %d\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                    Clock::now().time_since_epoch()).count() % 10000000),
                         Op % 8, Arg);
        switch (Op % 8) {
        case 0:
            Connect();
            // Odd: the peer reads its greeting before the script goes on.
            if (Arg % 2 && !FPeers.empty())
                for (int I = 0; I < 10 && FPeers.back().Fd >= 0 && !FPeers.back().Ready && !FPeers.back().Busy; ++I)
                    Drain(FPeers.back(), 2);
            break;
        case 1:
        case 7:
            if (TPeer* P = Slot(Op)) {
                bool Closes = false;
                std::string Line = CommandBytes(Arg, Closes);
                // A flood: the same command many times at once.
                if (Op % 8 == 7) {
                    std::string One = Line;
                    for (int I = 0; I < 8 + (Op >> 5) * 8; ++I) Line += One;
                }
                P->Bad |= Closes;
                Send(*P, Line);
            }
            break;
        case 2:
            if (TPeer* P = Slot(Op)) Drain(*P, 1 + Arg % 4);
            break;
        case 3:
            if (TPeer* P = Slot(Op)) Drop(*P);
            break;
        case 4: Request(Arg % NodeCount, false); break;
        case 5: Request(Arg % NodeCount, true); break;
        case 6: Settle(); break;
        }
    }

    TRun& FRun;
    TProgram& FProg;
    std::string FPath;
    const uint8_t* FData;
    size_t FSize;
    bool FWaitForPeer;
    std::vector<TPeer> FPeers;
};

std::string Names(const std::vector<int>& Nodes) {
    std::string Out;
    for (int N : Nodes) Out += " Node" + std::to_string(N);
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TProgram& Prog = Program();
    live::TLiveOptions Options;
    Options.Folder = Prog.Folder;
    // An odd input's last byte: whether the program waits for its first peer
    // (held before its first state until a peer has let it go).
    Options.WaitForPeer = Size % 2 == 1 && (Data[Size - 1] & 1);
    const std::string Path = live::StartLiveEndpoint(Options);

    TRun Run;
    Prog.Machine->AddObserver(&Run);
    for (int I = 0; I < NodeCount; ++I)
        Prog.Nodes[I]->OnEnterState = [&Run, &Prog, I](TObject*) {
            if (Application->RunHeld()) Fail("OnEnterState ran while the run was held");
            Run.EnteredNodes.push_back(I);
            static const bool Echo = std::getenv("ATTACH_FUZZ_ECHO") != nullptr;
            if (Echo) std::fprintf(stderr, "entered Node%d\n", I);
            const int Me = ++Run.Entered;
            // The state waits for its next request, running the loop as a
            // program waiting on its workers does; with none to come the run
            // ends here.
            const auto Until = Clock::now() + std::chrono::seconds(5);
            while (Run.Made.load() < Me) {
                int Target = -1;
                {
                    std::lock_guard Lock(Run.OwnLock);
                    if (!Run.Own.empty()) {
                        Target = Run.Own.front();
                        Run.Own.pop_front();
                    }
                }
                if (Target >= 0) {
                    Prog.Machine->ChangeState(Prog.Nodes[Target]);
                    break;
                }
                if (Run.Done.load() && Run.Issued.load() == Run.Made.load()) break;
                if (Clock::now() > Until) Fail("Node" + std::to_string(I) + " waited 5 s for its next request");
                if (!Application->ProcessOneMessage()) Application->WaitMessage(2);
            }
        };

    TScript Script(Run, Prog, Path, Data, Size, Options.WaitForPeer);
    std::atomic<bool> Played{false};
    Prog.Machine->SetState(Prog.Nodes[0]);
    std::thread Peers([&] {
        Script.Play();
        Played = true;
        Application->Wake();
    });
    Application->HoldLoop();
    Prog.Machine->Execute();
    const auto Until = Clock::now() + std::chrono::seconds(8);
    while (!(Run.Ended.load() && Played.load())) {
        if (Clock::now() > Until)
            Fail(std::string("the session did not end in 8 s (") + (Played ? "the script is over" : "the script still plays") +
                 ", " + std::to_string(Run.Entered.load()) + " entered, " + std::to_string(Run.Made.load()) + " of " +
                 std::to_string(Run.Issued.load()) + " requests made)");
        if (!Application->ProcessOneMessage()) Application->WaitMessage(2);
    }
    Peers.join();
    Application->ReleaseLoop();
    live::StopLiveEndpoint();
    Application->ProcessMessages();
    Prog.Machine->RemoveObserver(&Run);
    for (TStateNode* N : Prog.Nodes) N->OnEnterState = nullptr;

    // Every request made, each target entered once, in order, from the state entered before.
    if (Run.Ends != 1) Fail("the run ended " + std::to_string(Run.Ends) + " times");
    if (Run.Made.load() != Run.Issued.load())
        Fail(std::to_string(Run.Issued.load()) + " requests asked for, " + std::to_string(Run.Made.load()) + " made");
    std::vector<int> Wanted{0};
    Wanted.insert(Wanted.end(), Run.IssuedTargets.begin(), Run.IssuedTargets.end());
    if (Run.EnteredNodes != Wanted) Fail("entered" + Names(Run.EnteredNodes) + ", requested" + Names(Wanted));
    for (size_t I = 0; I < Run.Requests.size(); ++I)
        if (Run.Requests[I].first != Wanted[I] || Run.Requests[I].second != Wanted[I + 1])
            Fail("request " + std::to_string(I + 1) + " went from Node" + std::to_string(Run.Requests[I].first) +
                 " to Node" + std::to_string(Run.Requests[I].second));
    // What each peer was told of entering is what was entered, in order (some may be lost, and told).
    for (const TPeer& P : Script.Peers()) {
        size_t At = 0;
        for (const std::string& S : P.Enters) {
            while (At < Run.EnteredNodes.size() && "Node" + std::to_string(Run.EnteredNodes[At]) != S) ++At;
            if (At++ >= Run.EnteredNodes.size()) Fail("a peer was told of entering " + S + " out of turn");
        }
    }
    return 0;
}
