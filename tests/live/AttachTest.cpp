// The demo with its live endpoint open and the designer attached to it
// headless: what the designer sees against what the demo itself traced.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Programs.h"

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

    std::string Runtime;
    pid_t DemoPid = 0;
};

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

} // namespace
