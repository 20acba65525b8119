// The demo program run headless, as users and scripts run it: the road it
// takes and what each button and check box does to it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <sstream>

#include "platform/Graphics/Canvas.h"
#include "common/Programs.h"
#include "platform/Graphics/Png.h"

namespace {

using Strings = std::vector<std::string>;

using testing_support::TRun;

TRun Demo(const std::string& Arguments) { return testing_support::RunProgram(STATMACH_DEMO_PATH, Arguments); }

// The single quotes keep the actions one shell argument, as "tick:Make exception" holds a space.
// An apostrophe inside Actions would end the quoting.
TRun Play(const std::string& Actions) { return Demo("--headless --fast --trace --play '" + Actions + "'"); }

// The captions of the states entered, in order.
Strings Entered(const TRun& R) {
    // The caption is whatever follows the last tab, so "enter\tStateStart1\tStart" gives "Start".
    // Exception and message lines are left out.
    Strings Out;
    for (const std::string& L : R.Lines)
        if (L.rfind("enter\t", 0) == 0) Out.push_back(L.substr(L.rfind('\t') + 1));
    return Out;
}

// A run shorter than N gives a shorter list, which then fails the comparison instead of reading
// past the end.
Strings Head(const Strings& S, size_t N) { return Strings(S.begin(), S.begin() + std::min(N, S.size())); }

// Eighteen captions: two rounds end in Get new book and the third in Lick finger and Turn page.
// The doubled "A" is two different links, StateLink1 and StateLink2, with the same caption.
const Strings Road = {"Start",    "Read page",    "Think...",  "More pages?", "A",           "A",
                      "Get new book", "Read page", "Think...", "More pages?", "A",           "A",
                      "Get new book", "Read page", "Think...", "More pages?", "Lick finger", "Turn page"};

} // namespace

// Only the first eighteen entries are compared, since the default play goes on for longer than
// Road.
TEST(Demo, RoadFromAFreshStart) {
    TRun R = Demo("--headless --fast --trace");  // the default play: start, 20 states, a snapshot, close
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(Head(Entered(R), Road.size()), Road);
    EXPECT_NE(R.Err.find("headless"), std::string::npos) << "the chosen window system is named: " << R.Err;
    EXPECT_EQ(R.Lines.front(), "enter\tStateStart1\tStart") << "tab-separated: the name, then the caption";
}

// The play has no start action, so the trace must hold no entered state, and the snapshot shows
// the window as it opens. Its size is checked as well because the pixel positions depend on the
// layout.
TEST(Demo, AtStartUpStartIsHighlightedAndNothingRuns) {
    std::string Snap = ::testing::TempDir() + "demo-start.png";
    TRun R = Play("snapshot:" + Snap + ",close");
    EXPECT_EQ(R.Status, 0);
    EXPECT_TRUE(Entered(R).empty());
    platform::TSurface S = platform::LoadPng(Snap);
    EXPECT_EQ(S.Width(), 378);
    EXPECT_EQ(S.Height(), 265);
    EXPECT_EQ(S.Pixel(26, 40), 0xFF0000u) << "the current state, Start, has a red panel";
    EXPECT_EQ(S.Pixel(24, 86), 0xFFFFFFu) << "Read page is not current";
}

// Road's 18 states and the three added here make 21, so waiting for 22 leaves enough entries to
// compare.
TEST(Demo, ResetTickedGoesFromTurnPageToResetAndStart) {
    Strings E = Entered(Play("tick:Reset,start,wait:22,close"));
    Strings Want = Road;
    Want.push_back("Reset");
    Want.push_back("Start");
    Want.push_back("Read page");
    EXPECT_EQ(Head(E, Want.size()), Want);
}

// Compares whole trace lines rather than captions, to fix where the exception and its message fall
// between the failed state and Reset. Fifteen of the expected lines are entered states, so wait:16
// covers them. The second visit to StateNode3 is the last line compared; that it does not fail
// again shows in the message count below.
TEST(Demo, MakeExceptionFailsGetNewBookOnceThenResetsAndStartsAgain) {
    TRun R = Play("tick:Make exception,start,wait:16,close");
    Strings Want = {"enter\tStateStart1\tStart",           "enter\tStateNode1\tRead page",
                    "enter\tStateTransitionLoop\tThink...", "enter\tStateBoolean1\tMore pages?",
                    "enter\tStateLink1\tA",                  "enter\tStateLink2\tA",
                    "enter\tStateNode3\tGet new book",       "exception\tStateNode3\tThe new book fell apart",
                    "message\tThe new book fell apart",      "enter\tStateNodeReset\tReset",
                    "enter\tStateStart1\tStart",             "enter\tStateNode1\tRead page",
                    "enter\tStateTransitionLoop\tThink...", "enter\tStateBoolean1\tMore pages?",
                    "enter\tStateLink1\tA",                  "enter\tStateLink2\tA",
                    "enter\tStateNode3\tError!"};
    EXPECT_EQ(Head(R.Lines, Want.size()), Want) << "the failed state keeps its caption \"Error!\"";
    int Messages = 0;
    for (const std::string& L : R.Lines) Messages += L.rfind("message\t", 0) == 0;
    EXPECT_EQ(Messages, 1) << "the boxes were unticked by Reset";
}

// While the box is ticked, start and two continues enter one state each, three in all. The first
// play then unticks it, and the third continue runs on freely to at least six. The second play
// closes before that, so its list must be exactly the three.
TEST(Demo, SingleStepEntersOneStatePerContinue) {
    TRun R = Play("tick:Single Step,start,idle,continue,idle,continue,idle,untick:Single Step,continue,wait:3,close");
    Strings E = Entered(R);
    EXPECT_EQ(Head(E, 6), (Strings{"Start", "Read page", "Think...", "More pages?", "A", "A"}));
    TRun Stepped = Play("tick:Single Step,start,idle,continue,idle,continue,idle,close");
    EXPECT_EQ(Entered(Stepped), (Strings{"Start", "Read page", "Think..."}));
}

// The first run only shows how far the play gets before the stop; the second is a new process that
// repeats it and continues. The resumed run must have entered at least ten states, or its head
// would be shorter than Road's.
TEST(Demo, StopThenContinueGoesOnFromTheStateShown) {
    TRun Stopped = Play("start,wait:3,stop,idle,close");
    Strings E = Entered(Stopped);
    ASSERT_GE(E.size(), 3u);
    TRun Resumed = Play("start,wait:3,stop,idle,continue,wait:4,close");
    Strings R = Entered(Resumed);
    ASSERT_GT(R.size(), E.size());
    EXPECT_EQ(Head(R, 10), Head(Road, 10)) << "no state skipped or repeated across the stop";
}

// With no start action before it, Continue has to begin at Start and follow the same first five
// states.
TEST(Demo, ContinueBeforeStartRunsFromStart) {
    EXPECT_EQ(Head(Entered(Play("continue,wait:5,close")), 5), Head(Road, 5));
}

TEST(Demo, ClosingDuringARunEndsWithoutError) {
    TRun R = Play("start,wait:5,close");
    EXPECT_EQ(R.Status, 0);
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(R.Err.find("rror"), std::string::npos) << R.Err;
}

// Calls Demo directly, because Play would add valid options of its own. The cases are an unknown
// option, a missing script, an unknown action, a count that is no number, and a play without the
// headless option.
TEST(Demo, BadArgumentsAreRefusedWithStatusTwo) {
    for (const char* Args : {"--bogus", "--headless --play", "--headless --play jump", "--headless --play wait:x",
                             "--play start"}) {
        TRun R = Demo(Args);
        EXPECT_EQ(R.Status, 2) << Args;
        EXPECT_NE(R.Err.find("statmach-demo: "), std::string::npos) << Args;
        EXPECT_NE(R.Err.find("usage:"), std::string::npos) << Args;
    }
}

// A well-formed action that names no existing box gives status 1, not the 2 of bad arguments, and
// the play continues. Positions count from 1, so the refused untick after start is action 2. The
// last run ticks a box that exists, to show that status 0 is still reached.
TEST(Demo, RefusedActionsAreSaidWithTheirPositionAndThePlayGoesOn) {
    struct TCase {
        std::string Script, Said;
    } Cases[] = {
        {"tick:No such box,start,wait:3,close", "statmach-demo: action 1 (tick:No such box): there is no check box"},
        {"start,untick:Nothing,wait:3,close", "statmach-demo: action 2 (untick:Nothing): there is no check box"},
    };
    for (const TCase& C : Cases) {
        TRun R = Play(C.Script);
        EXPECT_EQ(R.Status, 1) << C.Script;
        EXPECT_NE(R.Err.find(C.Said), std::string::npos) << C.Script << "\n" << R.Err;
        EXPECT_GE(Entered(R).size(), 3u) << "the actions after the refused one were played: " << C.Script;
    }
    TRun Done = Play("tick:Single Step,untick:Single Step,start,wait:3,close");
    EXPECT_EQ(Done.Status, 0) << Done.Err;
}

TEST(Demo, WaitCountsTheStatesEnteredAfterTheActionBeforeItWasHandled) {
    // Pressing Start enters the first states at once; wait:N counts N more.
    const size_t AtOnce = Entered(Play("start,close")).size();
    // The bounds are relative to AtOnce: if Start alone enters 2 states, wait:5 must end with 7 or
    // 8.
    for (int N : {5, 20}) {
        TRun R = Play("start,wait:" + std::to_string(N) + ",close");
        EXPECT_GE(Entered(R).size(), AtOnce + N) << "start,wait:" << N;
        EXPECT_LE(Entered(R).size(), AtOnce + N + 1) << "start,wait:" << N << ": the close may meet one more state";
    }
}
