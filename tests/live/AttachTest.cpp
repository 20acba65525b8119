// The demo with its live endpoint open and the designer attached to it
// headless: what the designer sees against what the demo itself traced.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Attach.h"
#include "RunSource.h"
#include "Session.h"
#include "Simulation.h"
#include "common/Programs.h"
#include "platform/Application.h"
#include "platform/backend/Headless.h"
#include "statmach/Coverage.h"
#include "statmach/StateMachine.h"

extern char** environ;

namespace {

using testing_support::FilesTest;

std::string Slurp(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

std::vector<std::string> LinesStarting(const std::string& Text, const std::string& Prefix) {
    std::vector<std::string> Out;
    std::stringstream S(Text);
    for (std::string L; std::getline(S, L);)
        if (L.rfind(Prefix, 0) == 0) Out.push_back(L);
    return Out;
}

class AttachTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Short: a socket's path has room for about a hundred bytes.
        char Template[] = "/tmp/sm-live-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Runtime = Template;
    }
    void TearDown() override {
        if (DemoPid > 0) {
            kill(DemoPid, SIGKILL);
            waitpid(DemoPid, nullptr, 0);
        }
        std::filesystem::remove_all(Runtime);
        FilesTest::TearDown();
    }

    // Starts the demo in the background with the given arguments; its
    // standard output and error go to demo.out and demo.err.
    void StartDemo(const std::string& Arguments, const std::string& Prefix = "") {
        // What an earlier demo wrote must not be read as this one's.
        std::remove(Path("demo.out").c_str());
        std::remove(Path("demo.err").c_str());
        std::string Command = "exec " + Prefix + "env XDG_RUNTIME_DIR=" + Runtime + " " + STATMACH_DEMO_PATH + " --headless --fast " +
                              Arguments + " >" + Path("demo.out") + " 2>" + Path("demo.err");
        const char* Argv[] = {"sh", "-c", Command.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&DemoPid, "/bin/sh", nullptr, nullptr, const_cast<char**>(Argv), environ), 0);
    }
    // The demo's exit status (it must end by itself within the test's time).
    int DemoStatus() {
        int Status = 0;
        waitpid(DemoPid, &Status, 0);
        DemoPid = 0;
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    // The socket the demo said it listens at (waiting for it to say so).
    std::string DemoSocket() {
        for (int I = 0; I < 1200; ++I) {  // thirty seconds: a loaded machine starts slowly
            std::string Err = Slurp(Path("demo.err"));
            size_t At = Err.find("live at ");
            if (At != std::string::npos && Err.find('\n', At) != std::string::npos)
                return Err.substr(At + 8, Err.find('\n', At) - At - 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return {};
    }
    // Starts the program built from the nested form Order.dfm, waiting for a peer.
    void StartNestedOrder() {
        std::remove(Path("demo.err").c_str());
        std::string Command = "exec env XDG_RUNTIME_DIR=" + Runtime + " " STATMACH_NESTED_ORDER_PATH " >" + Path("demo.out") +
                              " 2>" + Path("demo.err");
        const char* Argv[] = {"sh", "-c", Command.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&DemoPid, "/bin/sh", nullptr, nullptr, const_cast<char**>(Argv), environ), 0);
    }
    testing_support::TRun Designer(const std::string& Script) {
        return testing_support::RunProgram("env XDG_RUNTIME_DIR=" + Runtime + " " STATMACH_DESIGNER_PATH,
                                           "--headless --attach " + std::to_string(DemoPid) + " --play " + Script);
    }
    static std::vector<std::string> Enters(const std::vector<std::string>& Lines) {
        std::vector<std::string> Out;
        for (const std::string& L : Lines)
            if (L.rfind("enter\t", 0) == 0) Out.push_back(L);
        return Out;
    }

    // A connection to the demo's endpoint, as a peer of our own making.
    int Connect(const std::string& Socket) {
        int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, Socket.c_str(), sizeof A.sun_path - 1);
        EXPECT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0) << Socket;
        return Fd;
    }
    // The demo's peak memory so far, in KiB (0 when it has gone).
    long DemoPeakKiB() {
        std::ifstream Status("/proc/" + std::to_string(DemoPid) + "/status");
        for (std::string Line; std::getline(Status, Line);)
            if (Line.rfind("VmHWM:", 0) == 0) return std::stol(Line.substr(6));
        return 0;
    }

    std::string Runtime;
    pid_t DemoPid = 0;
};

// A program of the test's own making at a socket: it says what Talk writes
// (Talk gets the connection) and goes.
class TFakeProgram {
public:
    TFakeProgram(const std::string& Path, std::function<void(int)> Talk) : FPath(Path) {
        FListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, Path.c_str(), sizeof A.sun_path - 1);
        EXPECT_EQ(bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
        EXPECT_EQ(listen(FListen, 1), 0);
        FThread = std::thread([this, Talk = std::move(Talk)] {
            int Fd = accept(FListen, nullptr, nullptr);
            if (Fd < 0) return;
            Talk(Fd);
            close(Fd);
        });
    }
    ~TFakeProgram() {
        shutdown(FListen, SHUT_RDWR);
        FThread.join();
        close(FListen);
        unlink(FPath.c_str());
    }
    static void Say(int Fd, const std::string& Bytes) {
        size_t Done = 0;
        while (Done < Bytes.size()) {
            ssize_t N = send(Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
            if (N <= 0) return;
            Done += static_cast<size_t>(N);
        }
    }

private:
    std::string FPath;
    int FListen = -1;
    std::thread FThread;
};

const std::string Greeting = "hello\tstatmach-live\t1\tfake\t1\nmachine\tF\tF.M\tA\tactive\nready\n";

TEST_F(AttachTest, DesignerSeesTheSameStatesAsTheDemosTraceAndTheSameCoverage) {
    StartDemo("--live-wait --trace --coverage " + Path("demo.cov") + " --play start,wait:40,close");
    auto R = Designer("continue,wait:ended,coverage:" + Path("live.cov"));
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    auto Demo = LinesStarting(Slurp(Path("demo.out")), "enter\t");
    EXPECT_GE(Demo.size(), 40u);
    EXPECT_EQ(Enters(R.Lines), Demo);
    EXPECT_EQ(R.Lines.back(), "ended\tthe program has ended");
    EXPECT_EQ(Slurp(Path("live.cov")), Slurp(Path("demo.cov")));
}

TEST_F(AttachTest, ARecordedRunReplaysTheDemosStatesAndSeeksToEachMoment) {
    StartDemo("--live-wait --trace --coverage " + Path("demo.cov") + " --play start,wait:40,close");
    const std::string Recording = Path("demo.trace");
    auto R = Designer("record:" + Recording + ",continue,wait:ended");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    auto Demo = LinesStarting(Slurp(Path("demo.out")), "enter\t");
    EXPECT_GE(Demo.size(), 40u);
    // The form the demo ran is in the recording, as the program sent it.
    EXPECT_NE(Slurp(Recording).find("\nstream\t"), std::string::npos);

    auto Replay = [&](const std::string& Script) {
        return testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --replay " + Recording + " --play " + Script);
    };
    auto Played = Replay("play");
    EXPECT_EQ(Played.Status, 0) << Played.Err;
    EXPECT_EQ(Enters(Played.Lines), Demo);
    // Played to its end, the recording took what the program counted: the
    // same states and connectors as the demo's own coverage file.
    auto Covered = Replay("play,coverage:" + Path("replay.cov"));
    EXPECT_EQ(Covered.Status, 0) << Covered.Err;
    EXPECT_EQ(Slurp(Path("replay.cov")), Slurp(Path("demo.cov")));
    // Each moment shows the state last entered before it, reached from the
    // start or dragged back from the end.
    size_t First = 0;  // the moment of the first state entered (the demo was held before it)
    while (First < Played.Lines.size() && Played.Lines[First].rfind("enter\t", 0) != 0) ++First;
    for (size_t Moment : {First + 1, First + 7, Played.Lines.size() / 2, Played.Lines.size()}) {
        std::string Last;
        for (size_t I = 0; I < Moment; ++I)
            if (Played.Lines[I].rfind("enter\t", 0) == 0) Last = Played.Lines[I].substr(6, Played.Lines[I].find('\t', 6) - 6);
        for (const std::string& Script : {"seek:" + std::to_string(Moment), "play,seek:" + std::to_string(Moment)}) {
            auto S = Replay(Script);
            EXPECT_EQ(S.Status, 0) << S.Err;
            auto States = LinesStarting([&] {
                std::string All;
                for (const auto& L : S.Lines) All += L + "\n";
                return All;
            }(), "state\t");
            ASSERT_EQ(States.size(), 1u) << Script;
            EXPECT_EQ(States[0].substr(States[0].rfind('\t') + 1), Last) << Script;
        }
    }
}

TEST_F(AttachTest, ABreakpointHoldsTheDemoBeforeItsStateAndContinueEntersIt) {
    StartDemo("--live-wait --trace --play start,wait:20,close");
    auto R = Designer("break:StateNode2,continue,wait:pause,clear:StateNode2,continue,wait:ended");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(DemoStatus(), 0);
    auto Pause = std::find(R.Lines.begin(), R.Lines.end(), "pause\tStateNode2");
    ASSERT_NE(Pause, R.Lines.end()) << ::testing::PrintToString(R.Lines);
    for (auto L = R.Lines.begin(); L != Pause; ++L) EXPECT_NE(L->rfind("enter\tStateNode2", 0), 0u) << "entered before the pause";
    ASSERT_NE(Pause + 1, R.Lines.end());
    EXPECT_EQ(Pause[1].rfind("enter\tStateNode2\t", 0), 0u) << Pause[1];
    // Held, the demo entered nothing: its own trace has the same states.
    EXPECT_EQ(Enters(R.Lines), LinesStarting(Slurp(Path("demo.out")), "enter\t"));
}

TEST_F(AttachTest, DetachingLeavesTheDemoRunningToItsEnd) {
    StartDemo("--live-wait --trace --play start,wait:30,close");
    auto R = Designer("continue,wait:5,detach");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    EXPECT_GE(Enters(R.Lines).size(), 5u);
    EXPECT_GE(LinesStarting(Slurp(Path("demo.out")), "enter\t").size(), 30u);
}

// A peer that sends what is not the protocol loses its connection (the
// program says why); the program runs on to its end, as when any peer goes.
TEST_F(AttachTest, BadMessagesCloseTheirConnectionAndTheProgramRunsOn) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Logged;
    };
    const TCase Cases[] = {
        {"malformed", "pause\nthis is not a command\n", "unknown command"},
        {"oversized", std::string(5000, 'x'), "longer than"},
        {"truncated", "brea", "ends inside a command"},
    };
    for (const TCase& C : Cases) {
        StartDemo("--live-wait --trace --play start,wait:10,close");
        std::string Socket = DemoSocket();
        ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
        int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, Socket.c_str(), sizeof A.sun_path - 1);
        ASSERT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0) << C.Name;
        ASSERT_EQ(send(Fd, C.Bytes.data(), C.Bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(C.Bytes.size())) << C.Name;
        shutdown(Fd, SHUT_WR);  // a truncated message ends with its connection
        char Buffer[4096];
        ssize_t N;
        while ((N = read(Fd, Buffer, sizeof Buffer)) > 0) {
        }
        EXPECT_LE(N, 0) << C.Name;  // the end, or a reset when our bytes were left unread
        close(Fd);
        EXPECT_EQ(DemoStatus(), 0) << C.Name << ": " << Slurp(Path("demo.err"));
        EXPECT_NE(Slurp(Path("demo.err")).find(C.Logged), std::string::npos) << C.Name << ": " << Slurp(Path("demo.err"));
        EXPECT_GE(LinesStarting(Slurp(Path("demo.out")), "enter\t").size(), 10u) << C.Name;
    }
}

// The program runs as another user (nobody); this test's user may reach its
// socket (root passes the folder's mode) but is refused by the check of the
// peer's user, which the program logs.
TEST_F(AttachTest, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user (setpriv --reuid=65534)";
    if (system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
    // nobody needs a runtime folder of its own and a way to the program.
    std::string Theirs = Runtime + "/nobody";
    mkdir(Theirs.c_str(), 0700);
    ASSERT_EQ(chown(Theirs.c_str(), 65534, 65534), 0);
    chmod(Runtime.c_str(), 0755);
    chmod(Dir.c_str(), 0755);
    std::string Ours = Runtime;
    Runtime = Theirs;
    StartDemo("--live-wait --play start,wait:3,close", "setpriv --reuid=65534 --regid=65534 --clear-groups ");
    std::string Socket = DemoSocket();
    if (Socket.empty() && Slurp(Path("demo.err")).find("Permission denied") != std::string::npos)
        GTEST_SKIP() << "nobody cannot reach the program or its folder here: " << Slurp(Path("demo.err"));
    ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
    int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, Socket.c_str(), sizeof A.sun_path - 1);
    ASSERT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    char Buffer[256];
    EXPECT_EQ(read(Fd, Buffer, sizeof Buffer), 0) << "no hello for another user";
    close(Fd);
    for (int I = 0; I < 100 && Slurp(Path("demo.err")).find("refused") == std::string::npos; ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(Slurp(Path("demo.err")).find("refused a connection from user 0"), std::string::npos) << Slurp(Path("demo.err"));
    // And the designer will not talk to another user's program either.
    auto R = testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --attach " + Socket + " --play continue");
    EXPECT_EQ(R.Status, 1);
    kill(DemoPid, SIGTERM);
    Runtime = Ours;
}

// After one designer has gone, the next is greeted with its hello first and
// its own commands hold and release the run: nothing of the first is left.
TEST_F(AttachTest, ASecondDesignerStartsClean) {
    // Long enough to be running still when the second comes (it is killed at the end).
    StartDemo("--live-wait --trace --play start,wait:10000000,close");
    const std::string Socket = DemoSocket();
    ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
    // The first lets the run go, sets a breakpoint, detaches and goes
    // without reading a byte: events and answers were queued for it.
    int Fd = Connect(Socket);
    const std::string First = "continue\nbreak StateNode2\ndetach\n";
    ASSERT_EQ(send(Fd, First.data(), First.size(), MSG_NOSIGNAL), static_cast<ssize_t>(First.size()));
    close(Fd);
    auto Second = Designer("break:StateNode3,wait:pause,continue,wait:5,detach");
    EXPECT_EQ(Second.Status, 0) << Second.Err;
    EXPECT_EQ(Second.Err.find("not the live protocol"), std::string::npos) << Second.Err;
    EXPECT_EQ(Second.Err.find("not a statmach live program"), std::string::npos) << Second.Err;
    EXPECT_EQ(std::find(Second.Lines.begin(), Second.Lines.end(), "pause\tStateNode2"), Second.Lines.end())
        << "the first one's breakpoint held the second";
    auto Pause = std::find(Second.Lines.begin(), Second.Lines.end(), "pause\tStateNode3");
    ASSERT_NE(Pause, Second.Lines.end()) << ::testing::PrintToString(Second.Lines) << Second.Err;
    ASSERT_NE(Pause + 1, Second.Lines.end());
    EXPECT_EQ(Pause[1].rfind("enter\tStateNode3\t", 0), 0u) << Pause[1];
}

// A peer that asks for the form again and again and never reads costs the
// program bounded memory, and its run goes on to its end.
TEST_F(AttachTest, APeerThatAsksAndNeverReadsCostsBoundedMemory) {
    StartDemo("--live-wait --trace --play start,wait:200,close");
    const std::string Socket = DemoSocket();
    ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
    int Fd = Connect(Socket);
    int Small = 4096;
    setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &Small, sizeof Small);
    std::string Flood;
    for (int I = 0; I < 20000; ++I) Flood += "stream\n";
    Flood += "continue\n";
    for (size_t Done = 0; Done < Flood.size();) {
        ssize_t N = send(Fd, Flood.data() + Done, Flood.size() - Done, MSG_NOSIGNAL);
        if (N <= 0) break;
        Done += static_cast<size_t>(N);
    }
    long Peak = 0;
    int Status = -1;
    for (;;) {
        Peak = std::max(Peak, DemoPeakKiB());
        int S = 0;
        if (waitpid(DemoPid, &S, WNOHANG) == DemoPid) {
            DemoPid = 0;
            Status = WIFEXITED(S) ? WEXITSTATUS(S) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(Fd);
    EXPECT_EQ(Status, 0) << Slurp(Path("demo.err"));
    EXPECT_GE(LinesStarting(Slurp(Path("demo.out")), "enter\t").size(), 200u);
    EXPECT_LT(Peak, 300 * 1024) << "KiB";
}

// A flood of the same command is done once; the run is not slowed to a crawl.
TEST_F(AttachTest, AFloodOfCommandsIsCoalescedAndTheRunGoesOn) {
    StartDemo("--live-wait --trace --play start,wait:100,close");
    const std::string Socket = DemoSocket();
    ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
    int Fd = Connect(Socket);
    std::atomic<bool> Stop{false};
    std::thread Reader([&] {
        char Buffer[65536];
        while (!Stop && read(Fd, Buffer, sizeof Buffer) > 0) {
        }
    });
    std::string Flood = "continue\n";
    for (int I = 0; I < 200000; ++I) Flood += "break x\n";
    for (size_t Done = 0; Done < Flood.size();) {
        ssize_t N = send(Fd, Flood.data() + Done, Flood.size() - Done, MSG_NOSIGNAL);
        if (N <= 0) break;
        Done += static_cast<size_t>(N);
    }
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    Stop = true;
    shutdown(Fd, SHUT_RDWR);
    Reader.join();
    close(Fd);
    EXPECT_GE(LinesStarting(Slurp(Path("demo.out")), "enter\t").size(), 100u);
}

// Peers that come while another is attached and go at once, before the
// program has told them it is busy, cost it nothing: telling a peer that
// has gone is no signal that ends the program.
TEST_F(AttachTest, PeersThatComeAndGoWhileAnotherIsAttachedLeaveTheProgramRunning) {
    StartDemo("--live-wait --trace --play start,wait:20,close");
    const std::string Socket = DemoSocket();
    ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
    // Reads from F until Want has come (false at the end of the stream, or after 30 s of nothing).
    auto ReadUntil = [](int F, std::string& Into, const std::string& Want) {
        char Buffer[4096];
        while (Into.find(Want) == std::string::npos) {
            pollfd P{F, POLLIN, 0};
            if (poll(&P, 1, 30000) <= 0) return false;
            ssize_t N = read(F, Buffer, sizeof Buffer);
            if (N <= 0) return false;
            Into.append(Buffer, static_cast<size_t>(N));
        }
        return true;
    };
    int Fd = Connect(Socket);
    std::string Seen;
    ASSERT_TRUE(ReadUntil(Fd, Seen, "ready\n")) << Seen;
    for (int I = 0; I < 100; ++I) close(Connect(Socket));
    // One more stays to hear the answer, which comes after the others were taken.
    int Last = Connect(Socket);
    std::string Busy;
    EXPECT_TRUE(ReadUntil(Last, Busy, "error\tanother peer is attached\n")) << Busy;
    close(Last);
    const std::string Go = "continue\ndetach\n";
    EXPECT_EQ(send(Fd, Go.data(), Go.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Go.size()));
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    close(Fd);
}

// A headless program watched live ends when its work is done, and the
// designer's wait:ended ends with the machine's run.
TEST_F(AttachTest, AHeadlessProgramWatchedEndsWhenItsWorkIsDone) {
    StartDemo("--live-wait --trace --play start,wait:10,stop");
    auto R = Designer("record:" + Path("run.trace") + ",continue,wait:ended");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    EXPECT_TRUE(std::filesystem::exists(Path("run.trace")));
    EXPECT_EQ(Enters(R.Lines), LinesStarting(Slurp(Path("demo.out")), "enter\t"));
}

// What the program sends that cannot be read is said, with status 1, and is
// never taken for the program's end.
TEST_F(AttachTest, ALineTheDesignerCannotReadIsSaidAsSuch) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Says;
    };
    const TCase Cases[] = {
        {"control character", Greeting + "enter\t1\tF.M\tA\tred\x1b[31m\n", "control characters"},
        {"damaged field", Greeting + "enter\tsoon\tF.M\tA\tAy\n", "the time of 'enter' is not a count"},
        {"too few fields", Greeting + "enter\t1\tF.M\n", "'enter' needs 5 fields"},
    };
    for (const TCase& C : Cases) {
        const std::string Socket = Runtime + "/fake.sock";
        TFakeProgram Fake(Socket, [&](int Fd) {
            TFakeProgram::Say(Fd, C.Bytes);
            char Buffer[256];
            while (read(Fd, Buffer, sizeof Buffer) > 0) {
            }
        });
        auto R = testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --attach " + Socket + " --play wait:ended");
        EXPECT_EQ(R.Status, 1) << C.Name << ": " << R.Err;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << C.Name << ": " << R.Err;
        EXPECT_EQ(std::find(R.Lines.begin(), R.Lines.end(), "ended\tthe program has ended"), R.Lines.end()) << C.Name;
    }
}

// Lines before "ready" are bounded as a recording is.
TEST_F(AttachTest, AGreetingWithoutEndIsRefused) {
    const std::string Socket = Runtime + "/fake.sock";
    TFakeProgram Fake(Socket, [](int Fd) {
        TFakeProgram::Say(Fd, "hello\tstatmach-live\t1\tfake\t1\n");
        std::string Many;
        for (int I = 0; I < 20000; ++I) Many += "machine\tF\tF.M\tA\tactive\n";
        for (int I = 0; I < 200; ++I) TFakeProgram::Say(Fd, Many);  // about 100 MB
    });
    auto R = testing_support::RunProgram("/usr/bin/time -f 'peak %M' " STATMACH_DESIGNER_PATH,
                                         "--headless --attach " + Socket + " --play continue");
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("greeting is longer than"), std::string::npos) << R.Err;
    const size_t At = R.Err.rfind("peak ");
    ASSERT_NE(At, std::string::npos) << R.Err;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(std::stol(R.Err.substr(At + 5)), 400 * 1024) << R.Err;
#else
    // AddressSanitizer's shadow and quarantine say nothing of the program's own memory.
    (void)At;
#endif
}

// A recording that could not be written at the end is refused at its start.
TEST_F(AttachTest, ARecordingsTargetIsCheckedWhenRecordingStarts) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const std::pair<std::string, const char*> Cases[] = {
        {Path("missing/run.trace"), "does not exist"},
        {Path("fifo"), "a FIFO"},
        {Dir.string(), "a folder"},
        {"/dev/null", "a device"},
    };
    for (const auto& [Target, Says] : Cases) {
        StartDemo("--live-wait --trace --play start,wait:5,close");
        auto R = Designer("record:" + Target + ",continue,wait:ended");
        EXPECT_EQ(R.Status, 1) << Target << ": " << R.Err;
        EXPECT_NE(R.Err.find(Says), std::string::npos) << Target << ": " << R.Err;
        EXPECT_TRUE(Enters(R.Lines).empty()) << Target << ": refused before the run";
        EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    }
}

// What is not a live program is said at once, and as what it is.
TEST_F(AttachTest, ATargetThatIsNoLiveProgramIsSaidAtOnce) {
    auto Start = std::chrono::steady_clock::now();
    auto One = testing_support::RunProgram("env XDG_RUNTIME_DIR=" + Runtime + " " STATMACH_DESIGNER_PATH,
                                           "--headless --attach 1 --play continue");
    EXPECT_EQ(One.Status, 1) << One.Err;
    EXPECT_NE(One.Err.find("no program of pid 1"), std::string::npos) << One.Err;
    // Pid 1 has run for long without a socket: it is not waited for (thirty seconds before).
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
    auto Passwd = testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --attach /etc/passwd --play continue");
    EXPECT_EQ(Passwd.Status, 1);
    EXPECT_NE(Passwd.Err.find("is not a socket"), std::string::npos) << Passwd.Err;
}

// The runtime folder open to others is refused with its mode in octal.
TEST_F(AttachTest, AFolderOpenToOthersIsToldWithItsModeInOctal) {
    ASSERT_EQ(mkdir((Runtime + "/statmach").c_str(), 0700), 0);
    ASSERT_EQ(chmod((Runtime + "/statmach").c_str(), 0777), 0);
    StartDemo("--live --play start,wait:1,close");
    DemoStatus();
    EXPECT_NE(Slurp(Path("demo.err")).find("(mode 777)"), std::string::npos) << Slurp(Path("demo.err"));
}

// The designer's live view against the program: held at a breakpoint it
// shows the state the program shows (the one held before); its coverage,
// counted from the program's lines, is the program's own at that moment;
// once the machine's run has ended it says so while the program still runs.
TEST_F(AttachTest, TheLiveViewShowsWhatTheProgramShows) {
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    StartDemo("--live-wait --trace --play start,wait:30,stop,idle");
    const std::string Socket = DemoSocket();
    ASSERT_FALSE(Socket.empty()) << Slurp(Path("demo.err"));
    {
        designer::TSession Session;
        Session.AttachLive(Socket);
        designer::TLiveClient& Live = *Session.Live();
        statmach::live::TMessage M;
        EXPECT_TRUE(Session.ToggleBreakpoint("StateNode3"));  // the window's click
        ASSERT_TRUE(Live.Command("continue"));
        for (int Round = 0; Round < 3; ++Round) {
            while (!Live.Held() && Live.Next(M)) {
            }
            ASSERT_TRUE(Live.Held()) << Live.Fault();
            statmach::TStateMachine* Machine = Session.Simulation()->Machine();
            ASSERT_NE(Machine->State(), nullptr);
            EXPECT_EQ(Machine->State()->Name(), "StateNode3") << "round " << Round;
            EXPECT_EQ(Session.Simulation()->Status(), designer::rsPaused);
            // Held, the program's coverage is what the view counted.
            const statmach::TCoverage Counted = Session.Simulation()->Coverage();
            Live.ForgetCoverage();
            ASSERT_TRUE(Live.Send("coverage"));
            while (!Live.Coverage() && Live.Next(M)) {
            }
            ASSERT_NE(Live.Coverage(), nullptr);
            const statmach::TCoverage Program = statmach::TCoverage::Read(*Live.Coverage());
            EXPECT_EQ(Counted.States, Program.States) << "round " << Round;
            EXPECT_EQ(Counted.Connectors, Program.Connectors) << "round " << Round;
            if (Round == 2) {
                EXPECT_FALSE(Session.ToggleBreakpoint("StateNode3"));
            }
            ASSERT_TRUE(Live.Command("continue"));
        }
        // Once the machine says its run has ended, so does the view, while
        // the program still runs: the demo's Stop ends it before the demo
        // closes, and that end must come.
        bool Ended = false;
        while (Live.Next(M)) {
            if (M.Verb() == "ended" && !Live.Gone()) {
                Ended = true;
                EXPECT_EQ(Session.Simulation()->Status(), designer::rsEnded) << "the run has ended";
                EXPECT_STREQ(designer::StatusText(Session.Simulation()->Status(), true), "Ended");
            }
        }
        EXPECT_TRUE(Ended) << "the program never said its run ended";
        EXPECT_TRUE(Live.Gone());
        // The overlay followed to the end: its states are those the
        // program's own trace entered, each as often.
        std::map<std::string, uint64_t> Traced;
        for (const std::string& L : LinesStarting(Slurp(Path("demo.out")), "enter\t"))
            ++Traced[L.substr(6, L.find('\t', 6) - 6)];
        std::map<std::string, uint64_t> Shown;
        for (const auto& [State, Times] : Session.Simulation()->Coverage().States)
            if (Times > 0) Shown[State] = Times;
        EXPECT_EQ(Shown, Traced);
        // And the view's own trace is the program's.
        std::vector<std::string> ViewEnters;
        for (const std::string& L : Session.Simulation()->Trace())
            if (L.rfind("enter\t", 0) == 0) ViewEnters.push_back(L);
        EXPECT_EQ(ViewEnters, LinesStarting(Slurp(Path("demo.out")), "enter\t"));
    }
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    platform::Application->Reset();
}

// What the live view says of the program's run, line by line as a program
// sends them: never "Running" (with Pause to press) when no machine runs.
// A program whose machine ran to its end before the designer came, or has
// not started, runs nothing; a machine's end is the run's only when no
// other machine of the program runs on.
TEST_F(AttachTest, TheLiveViewSaysRunningOnlyWhileAMachineRuns) {
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    // Two machines: M (A to B to C) and N (D to E).
    const std::string Form = "object F: TF\n  ClientWidth = 400\n  ClientHeight = 300\n"
                             "  object M: TStateMachine\n    Width = 400\n    Height = 140\n    State = A\n"
                             "    object A: TStateStart\n      Left = 10\n      Top = 10\n      DefaultTransition = B\n    end\n"
                             "    object B: TStateNode\n      Left = 110\n      Top = 10\n      DefaultTransition = C\n    end\n"
                             "    object C: TStateStop\n      Left = 210\n      Top = 10\n    end\n  end\n"
                             "  object N: TStateMachine\n    Top = 150\n    Width = 400\n    Height = 140\n    State = D\n"
                             "    object D: TStateStart\n      Left = 10\n      Top = 10\n      DefaultTransition = E\n    end\n"
                             "    object E: TStateStop\n      Left = 110\n      Top = 10\n    end\n  end\nend\n";
    struct TCase {
        const char* Name;
        std::string Greeting;  // after hello, up to ready
        std::string Lines;     // sent after the form
        designer::TRunStatus Shown;
        const char* Says;
    };
    const std::string Idle = "machine\tF\tF.M\tA\tidle\nmachine\tF\tF.N\tD\tidle\n";
    const std::string OneRuns = "machine\tF\tF.M\tB\tactive\nmachine\tF\tF.N\tD\tidle\n";
    const std::string BothRun = "machine\tF\tF.M\tB\tactive\nmachine\tF\tF.N\tD\tactive\n";
    const TCase Cases[] = {
        {"ended before the designer came", "machine\tF\tF.M\tC\tidle\nmachine\tF\tF.N\tE\tidle\n", "", designer::rsIdle,
         "Not running"},
        {"not started", Idle, "", designer::rsIdle, "Not running"},
        {"running", OneRuns, "", designer::rsRunning, "Running"},
        {"held before a state", OneRuns + "pause\t5\tF.M\tC\n", "", designer::rsPaused, "Paused"},
        {"ran to its end", OneRuns, "enter\t6\tF.M\tC\tC\nended\t7\tF.M\tnowhere to go\tC\n", designer::rsEnded, "Ended"},
        {"stopped", OneRuns, "ended\t6\tF.M\tstopped\tB\n", designer::rsEnded, "Ended"},
        {"started when attached, then ended", Idle,
         "enter\t6\tF.M\tA\tA\nenter\t7\tF.M\tB\tB\nenter\t8\tF.M\tC\tC\nended\t9\tF.M\tnowhere to go\tC\n",
         designer::rsEnded, "Ended"},
        {"ended and started again", OneRuns, "ended\t6\tF.M\tstopped\tB\nenter\t7\tF.M\tA\tA\n", designer::rsRunning,
         "Running"},
        {"one machine of two ended", BothRun, "enter\t6\tF.N\tE\tE\nended\t7\tF.N\tnowhere to go\tE\n",
         designer::rsRunning, "Running"},
        {"both machines ended", BothRun,
         "ended\t6\tF.N\tnowhere to go\tE\nenter\t7\tF.M\tC\tC\nended\t8\tF.M\tnowhere to go\tC\n", designer::rsEnded,
         "Ended"},
        {"a single step is no end", OneRuns, "enter\t6\tF.M\tC\tC\nended\t7\tF.M\tsingle step\tC\n", designer::rsRunning,
         "Running"},
    };
    for (const TCase& C : Cases) {
        const std::string Socket = Runtime + "/fake.sock";
        TFakeProgram Fake(Socket, [&](int Fd) {
            TFakeProgram::Say(Fd, "hello\tstatmach-live\t1\tfake\t1\n" + C.Greeting + "ready\n");
            // The designer asks for the form; then the case's lines, and a
            // coverage block that says they are all sent.
            std::string Asked;
            char Ch;
            while (Asked.find("stream\n") == std::string::npos && read(Fd, &Ch, 1) == 1) Asked += Ch;
            TFakeProgram::Say(Fd, "stream\tF\t" + std::to_string(Form.size()) + "\n" + Form + "\n" + C.Lines);
            TFakeProgram::Say(Fd, "coverage\tF\t0\n\n");
            // Connected until the designer lets go: the program runs on.
            char Buffer[256];
            while (read(Fd, Buffer, sizeof Buffer) > 0) {
            }
        });
        {
            designer::TSession Session;
            Session.AttachLive(Socket);
            designer::TLiveClient& Live = *Session.Live();
            statmach::live::TMessage M;
            while (Live.Next(M) && M.Verb() != "coverage") {
            }
            ASSERT_FALSE(Live.Gone()) << C.Name << ": " << Live.Fault();
            designer::TRunSource& Run = *Session.RunSource();
            EXPECT_EQ(Run.Status(), C.Shown) << C.Name;
            EXPECT_STREQ(designer::StatusText(Run.Status(), true), C.Says) << C.Name;
            Session.Design();  // detaches: the fake program's connection ends
        }
    }
    // The program going away ends the run, whatever it said before.
    {
        const std::string Socket = Runtime + "/fake.sock";
        TFakeProgram Fake(Socket, [&](int Fd) {
            TFakeProgram::Say(Fd, "hello\tstatmach-live\t1\tfake\t1\n" + OneRuns + "ready\n");
            std::string Asked;
            char Ch;
            while (Asked.find("stream\n") == std::string::npos && read(Fd, &Ch, 1) == 1) Asked += Ch;
            TFakeProgram::Say(Fd, "stream\tF\t" + std::to_string(Form.size()) + "\n" + Form + "\n");
        });
        designer::TSession Session;
        Session.AttachLive(Socket);
        statmach::live::TMessage M;
        while (Session.Live()->Next(M)) {
        }
        Session.RunSource()->Poll(0);
        EXPECT_EQ(Session.RunSource()->Status(), designer::rsEnded);
    }
    platform::Application->Reset();
}

} // namespace

// ---------------------------------------------------------------- sub-diagrams

// The states of Order.dfm's run, three levels deep, as the designer's Run
// mode traces them: each enter names its machine.
const std::vector<std::string> OrderEnters = {
    "enter\tBegin\tBegin\tMain",
    "enter\tCheckout\tCheck out\tMain",
    "enter\tPayStart\tPayStart\tCheckoutDiagram",
    "enter\tCharge\tCharge the card\tCheckoutDiagram",
    "enter\tVerify\tVerify\tCheckoutDiagram",
    "enter\tCheckStart\tCheckStart\tVerifyDiagram",
    "enter\tCheck\tCheck\tVerifyDiagram",
    "enter\tChecked\tChecked\tVerifyDiagram",
    "enter\tPaid\tPaid\tCheckoutDiagram",
    "enter\tFinish\tFinish\tMain",
};

// A program built with statmach_add_forms from a form with sub-diagrams,
// watched live: a breakpoint two levels down holds it before the inner
// state, with the enter lines of every machine up to there, and the run
// goes on to its end.
TEST_F(AttachTest, ANestedProgramIsHeldInsideItsSubDiagramAndRunsToItsEnd) {
    StartNestedOrder();
    auto R = Designer("break:Check,continue,wait:pause,continue,wait:ended");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    auto Pause = std::find(R.Lines.begin(), R.Lines.end(), "pause\tCheck");
    ASSERT_NE(Pause, R.Lines.end()) << ::testing::PrintToString(R.Lines);
    const std::vector<std::string> Before(R.Lines.begin(), Pause), After(Pause + 1, R.Lines.end());
    EXPECT_EQ(Enters(Before), std::vector<std::string>(OrderEnters.begin(), OrderEnters.begin() + 6));
    EXPECT_EQ(Enters(After), std::vector<std::string>(OrderEnters.begin() + 6, OrderEnters.end()));
    // Main's run ends at its stop state (the program checks it got there).
    EXPECT_EQ(R.Lines.back(), "ended\tnowhere to go");
}

// The same nested run seen in Run mode, live and in a replay of its
// recording: the same enter lines, each naming its machine.
TEST_F(AttachTest, RunModeLiveAndReplayTraceANestedRunAlike) {
    const std::string Form = STATMACH_TEST_DATA "/live/Order.dfm";
    auto Run = testing_support::RunProgram(STATMACH_DESIGNER_PATH,
                                           "--headless --trace --play run,start,wait:1000,close " + Form);
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(Enters(Run.Lines), OrderEnters);

    StartNestedOrder();
    const std::string Recording = Path("order.trace");
    auto Live = Designer("record:" + Recording + ",continue,wait:ended");
    EXPECT_EQ(Live.Status, 0) << Live.Err;
    EXPECT_EQ(DemoStatus(), 0) << Slurp(Path("demo.err"));
    EXPECT_EQ(Enters(Live.Lines), OrderEnters);

    auto Replay = testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --replay " + Recording + " --play play");
    EXPECT_EQ(Replay.Status, 0) << Replay.Err;
    EXPECT_EQ(Enters(Replay.Lines), OrderEnters);
}
