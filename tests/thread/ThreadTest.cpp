// Posting from other threads while the loop runs: messages, calls and
// transitions requested by worker threads. Built plain and under
// ThreadSanitizer (scripts/test.sh), which reports any race these provoke.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "statmach/live/Live.h"

using namespace platform;
using namespace statmach;

namespace {

constexpr uint32_t WM_COUNT = WM_USER + 7;
constexpr int Workers = 4;
constexpr int PerWorker = 250;

class TCounter : public TWinControl {
    PLATFORM_CLASS(TCounter, TWinControl)

public:
    using TWinControl::TWinControl;
    // Per worker, the sequence numbers in the order they arrived.
    std::vector<std::vector<int>> Seen = std::vector<std::vector<int>>(Workers);
    int Total = 0;

protected:
    ~TCounter() override = default;
    void WMCount(TMessage& M) {
        Seen[M.WParam].push_back(static_cast<int>(M.LParam));
        ++Total;
    }
};

PLATFORM_IMPLEMENT_CLASS(TCounter, C.Message<&TCounter::WMCount>(WM_COUNT);)

class ThreadTest : public platform::testing::AppTest {
protected:
    // Runs the loop on this thread until Done, waiting as a program's loop waits.
    static void RunUntil(const std::function<bool()>& Done) {
        Application->HoldLoop();
        while (!Done()) {
            if (!Application->ProcessOneMessage()) Application->WaitMessage(50);
        }
        Application->ReleaseLoop();
    }
};

TEST_F(ThreadTest, MessagesPostedByWorkersAllArriveInEachWorkersOrder) {
    auto* Counter = new TCounter(nullptr);
    HWND Wnd = Counter->Handle();
    std::vector<std::thread> Threads;
    for (int W = 0; W < Workers; ++W)
        Threads.emplace_back([W, Wnd] {
            for (int I = 0; I < PerWorker; ++I) EXPECT_TRUE(PostMessage(Wnd, WM_COUNT, W, I));
        });
    RunUntil([&] { return Counter->Total == Workers * PerWorker; });
    for (auto& T : Threads) T.join();
    for (int W = 0; W < Workers; ++W) {
        ASSERT_EQ(Counter->Seen[W].size(), static_cast<size_t>(PerWorker));
        for (int I = 0; I < PerWorker; ++I) EXPECT_EQ(Counter->Seen[W][I], I) << "worker " << W;
    }
    TObject::Free(Counter);
}

TEST_F(ThreadTest, CallsPostedByWorkersRunOnTheLoopsThread) {
    std::atomic<int> Ran{0};
    std::atomic<int> Elsewhere{0};
    std::vector<std::thread> Threads;
    for (int W = 0; W < Workers; ++W)
        Threads.emplace_back([&] {
            for (int I = 0; I < PerWorker; ++I)
                Application->PostCall([&] {
                    if (!Application->OnLoopThread()) ++Elsewhere;
                    ++Ran;
                });
        });
    RunUntil([&] { return Ran.load() == Workers * PerWorker; });
    for (auto& T : Threads) T.join();
    EXPECT_EQ(Elsewhere.load(), 0);
}

TEST_F(ThreadTest, AMessageFromAWorkerForAWindowGoneBeforeTheLoopRunsIsDropped) {
    auto* Counter = new TCounter(nullptr);
    HWND Wnd = Counter->Handle();
    std::thread([Wnd] { PostMessage(Wnd, WM_COUNT, 0, 1); }).join();
    TObject::Free(Counter);
    Application->ProcessMessages();  // must not reach the freed control
    EXPECT_EQ(Application->PendingMessages(), 0u);
}

TEST_F(ThreadTest, AHeldLoopWaitsForAWorkerInsteadOfEnding) {
    Application->HoldLoop();
    std::thread Worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Application->PostCall([] { Application->Terminate(); });
    });
    Application->Run();  // without the hold it would end at once: nothing queued, no input
    Worker.join();
    Application->ReleaseLoop();
    EXPECT_TRUE(Application->Terminated());
}

// A machine whose states wait (running the loop) until a worker requests
// the next transition; every request is checked and made on the loop's
// thread. Returns how often each state was entered against how often it was
// asked for.
struct TWorkedMachine {
    std::map<std::string, int> Entered, Wanted;
};

TWorkedMachine RunWorkedMachine(const std::function<void(TForm*)>& Opened = nullptr) {
    auto* Form = new TForm(Application);
    Form->SetName("Worked");
    auto* Machine = new TStateMachine(Form);
    Machine->SetName("Machine");
    Machine->SetParent(Form);
    Machine->SetOptions({});  // any state may follow any other
    std::vector<TStateNode*> Nodes;
    for (int I = 0; I < 3; ++I) {
        auto* N = new TStateNode(Form);
        N->SetName("Node" + std::to_string(I));
        N->SetParent(Machine);
        Nodes.push_back(N);
    }
    Machine->Handle();
    if (Opened) Opened(Form);
    struct TWatch : TRunObserver {
        std::map<std::string, int> Entered;
        int Total = 0;
        bool Requested = false;
        void StateEntered(TStateMachine*, TStateControl* S) override {
            ++Entered[S->Name()];
            ++Total;
            Requested = false;
        }
        void TransitionRequested(TStateMachine*, TStateControl*, TStateControl*) override { Requested = true; }
    } Watch;
    Machine->AddObserver(&Watch);
    const int Expected = 1 + Workers * PerWorker;
    for (TStateNode* N : Nodes)
        N->OnEnterState = [&](TObject*) {
            while (!Watch.Requested && Watch.Total < Expected)
                if (!Application->ProcessOneMessage()) Application->WaitMessage(50);
        };
    std::atomic<bool> Go{false};
    std::vector<std::thread> Threads;
    for (int W = 0; W < Workers; ++W)
        Threads.emplace_back([&, W] {
            while (!Go.load()) std::this_thread::yield();
            for (int I = 0; I < PerWorker; ++I) Machine->ChangeState(Nodes[(W + I) % 3]);
        });
    Application->OnException = [](TObject*, Exception* E) { ADD_FAILURE() << E->Message(); };
    Application->HoldLoop();
    Machine->SetState(Nodes[0]);
    Go = true;
    Machine->Execute();  // returns once Node0 has had its request
    while (Watch.Total < Expected)
        if (!Application->ProcessOneMessage()) Application->WaitMessage(50);
    Application->ReleaseLoop();
    for (auto& T : Threads) T.join();
    Application->OnException = nullptr;
    TWorkedMachine Result;
    Result.Entered = Watch.Entered;
    // Worker W asks for node (W + I) % 3; the run begins at Node0.
    Result.Wanted["Node0"] = 1;
    for (int W = 0; W < Workers; ++W)
        for (int I = 0; I < PerWorker; ++I) ++Result.Wanted["Node" + std::to_string((W + I) % 3)];
    Machine->RemoveObserver(&Watch);
    TObject::Free(Form);
    return Result;
}

TEST_F(ThreadTest, TransitionsRequestedByWorkersAreAllTaken) {
    TWorkedMachine R = RunWorkedMachine();
    EXPECT_EQ(R.Entered, R.Wanted);
}

// The same with the live endpoint open and a peer attached that reads all
// and sets and clears a breakpoint as it goes: the endpoint's thread, the
// workers and the loop together.
TEST_F(ThreadTest, TransitionsRequestedByWorkersWhileAPeerIsAttached) {
    char Folder[] = "/tmp/sm-thread-XXXXXX";
    ASSERT_NE(mkdtemp(Folder), nullptr);
    std::string Received;
    std::thread Peer;
    std::atomic<bool> Ready{false};
    int Fd = -1;
    TWorkedMachine R = RunWorkedMachine([&](TForm*) {
        live::TLiveOptions Options;
        Options.Folder = Folder;
        std::string Path = live::StartLiveEndpoint(Options);
        Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, Path.c_str(), sizeof A.sun_path - 1);
        ASSERT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
        Peer = std::thread([&, Fd] {
            char Buffer[65536];
            ssize_t N;
            bool Asked = false;
            while ((N = read(Fd, Buffer, sizeof Buffer)) > 0) {
                Received.append(Buffer, static_cast<size_t>(N));
                if (!Ready && Received.find("ready\n") != std::string::npos) Ready = true;
                if (Ready && !Asked) {
                    const char Ask[] = "break NoSuchState\ncoverage\nclear NoSuchState\n";
                    Asked = write(Fd, Ask, sizeof Ask - 1) > 0;
                }
            }
        });
        while (!Ready)
            if (!Application->ProcessOneMessage()) Application->WaitMessage(10);
    });
    EXPECT_EQ(R.Entered, R.Wanted);
    live::StopLiveEndpoint();  // final coverage and bye, then the socket closes
    Peer.join();
    close(Fd);
    std::filesystem::remove_all(Folder);
    EXPECT_NE(Received.find("bye\n"), std::string::npos);
    EXPECT_NE(Received.find("ok\tclear\n"), std::string::npos);
    size_t Enters = 0;
    for (size_t At = 0; (At = Received.find("\nenter\t", At)) != std::string::npos; ++At) ++Enters;
    if (Received.find("\ndropped\t") == std::string::npos) {
        EXPECT_EQ(Enters, static_cast<size_t>(1 + Workers * PerWorker));
    }
}


// A peer holds the run at a breakpoint; while it is held a worker requests
// transitions, and only then does the peer say continue. The held state is
// entered (once, after the hold), then each request in the order made, each
// target once. Nothing is entered while the run is held.
TEST_F(ThreadTest, RequestsMadeWhileARunIsHeldWaitTheirTurn) {
    constexpr int Requests = 600;
    auto* Form = new TForm(Application);
    Form->SetName("Held");
    auto* Machine = new TStateMachine(Form);
    Machine->SetName("Machine");
    Machine->SetParent(Form);
    Machine->SetOptions({});
    std::vector<TStateNode*> Nodes;
    for (int I = 0; I < 4; ++I) {
        auto* N = new TStateNode(Form);
        N->SetName("Node" + std::to_string(I));
        N->SetParent(Machine);
        Nodes.push_back(N);
    }
    Machine->Handle();

    char Folder[] = "/tmp/sm-thread-XXXXXX";
    ASSERT_NE(mkdtemp(Folder), nullptr);
    live::TLiveOptions Options;
    Options.Folder = Folder;
    const std::string Path = live::StartLiveEndpoint(Options);
    const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, Path.c_str(), sizeof A.sun_path - 1);
    ASSERT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);

    // The peer: a breakpoint on Node1; once paused there it waits for the
    // worker's requests, asks for coverage (its answer comes after the loop
    // has seen every request), then lets go.
    std::atomic<bool> Armed{false}, Paused{false}, Posted{false}, Released{false};
    std::string Received;
    std::thread Peer([&] {
        char Buffer[65536];
        ssize_t N;
        bool AskedBreak = false, AskedCoverage = false;
        auto Say = [&](const char* Text) { return write(Fd, Text, std::strlen(Text)) > 0; };
        while ((N = read(Fd, Buffer, sizeof Buffer)) > 0) {
            Received.append(Buffer, static_cast<size_t>(N));
            if (!AskedBreak && Received.find("ready\n") != std::string::npos) AskedBreak = Say("break Node1\n");
            if (!Armed && Received.find("ok\tbreak\n") != std::string::npos) Armed = true;
            if (const size_t At = Received.find("pause\t"); !Paused && At != std::string::npos) {
                const size_t End = Received.find('\n', At);
                if (End != std::string::npos) {
                    EXPECT_NE(Received.substr(At, End - At).find("\tHeld.Machine\tNode1"), std::string::npos);
                    Paused = true;
                }
            }
            if (Paused && !AskedCoverage) {
                while (!Posted) std::this_thread::yield();
                AskedCoverage = Say("coverage\n");
            }
            if (AskedCoverage && !Released && Received.find("coverage\tHeld\t") != std::string::npos)
                Released = Say("continue\n");
        }
    });
    std::thread Worker([&] {
        while (!Paused) std::this_thread::yield();
        for (int I = 0; I < Requests; ++I) Machine->ChangeState(Nodes[2 + I % 2]);
        Posted = true;
    });

    struct TWatch : TRunObserver {
        std::vector<std::string> Entered;
        int Ended = 0;
        bool Requested = false;
        void StateEntered(TStateMachine*, TStateControl* S) override {
            Entered.push_back(S->Name());
            Requested = false;
        }
        void TransitionRequested(TStateMachine*, TStateControl*, TStateControl*) override { Requested = true; }
        void RunEnded(TStateMachine*, TRunEndReason, TStateControl*) override { ++Ended; }
    } Watch;
    Machine->AddObserver(&Watch);
    std::vector<std::string> EnterHandlers;
    const size_t Expected = 2 + Requests;
    // Bounds every wait below, so a fault shows as a failure, not a hang.
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto InTime = [&] { return std::chrono::steady_clock::now() < GiveUp; };
    for (TStateNode* N : Nodes)
        N->OnEnterState = [&, N](TObject*) {
            EnterHandlers.push_back(N->Name());
            if (N == Nodes[0]) {
                Machine->ChangeState(Nodes[1]);
                return;
            }
            // Each state waits for the next request, as a program waiting on its workers.
            while (!Watch.Requested && Watch.Entered.size() < Expected && InTime())
                if (!Application->ProcessOneMessage()) Application->WaitMessage(20);
        };
    Application->OnException = [](TObject*, Exception* E) { ADD_FAILURE() << E->Message(); };
    Application->HoldLoop();
    while (!Armed && InTime())
        if (!Application->ProcessOneMessage()) Application->WaitMessage(10);
    Machine->SetState(Nodes[0]);
    Machine->Execute();
    while (Watch.Entered.size() < Expected && Watch.Ended == 0 && InTime())
        if (!Application->ProcessOneMessage()) Application->WaitMessage(20);
    Application->ProcessMessages();
    Application->ReleaseLoop();
    Worker.join();
    live::StopLiveEndpoint();
    Peer.join();
    close(Fd);
    std::filesystem::remove_all(Folder);
    Application->OnException = nullptr;
    Machine->RemoveObserver(&Watch);

    std::vector<std::string> Wanted = {"Node0", "Node1"};
    for (int I = 0; I < Requests; ++I) Wanted.push_back(Nodes[2 + I % 2]->Name());
    EXPECT_TRUE(Released.load()) << "the peer never let go";
    EXPECT_EQ(Watch.Entered, Wanted);
    EXPECT_EQ(EnterHandlers, Wanted);
    EXPECT_GE(Watch.Ended, 1);
    // Between the pause and the peer's continue the stream tells no state entered.
    const size_t Pause = Received.find("pause\t");
    const size_t Go = Received.find("ok\tcontinue\n");
    ASSERT_NE(Pause, std::string::npos);
    ASSERT_NE(Go, std::string::npos);
    EXPECT_EQ(Received.substr(Pause, Go - Pause).find("\nenter\t"), std::string::npos) << "entered while held";
    TObject::Free(Form);
}

} // namespace
