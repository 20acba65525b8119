// Run mode through the run-source interface: where the run is, breakpoints,
// and the states that ask, learned from their kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CoverRest.h"
#include "RunSource.h"
#include "Session.h"
#include "Simulation.h"
#include "common/Programs.h"
#include "common/TestSupport.h"
#include "platform/Application.h"
#include "statmach/Register.h"
#include "statmach/Statmach.h"

namespace {

using RunSource = platform::testing::AppTest;

const std::string Demo = testing_support::ReadFile(STATMACH_DEMO_DFM);

// Runs until State is where the run is, at most Steps states.
bool RunTo(designer::TRunSource& Run, const std::string& State, int Steps) {
    for (int I = 0; I < Steps; ++I) {
        const auto Now = Run.CurrentStates();
        if (!Now.empty() && Now[0].State == State) return true;
        if (Run.Status() == designer::rsAsking) Run.Shown().Answer(true);
        if (Run.Poll(UINT64_MAX, 1) == 0 && Run.Status() != designer::rsAsking) return false;
    }
    return false;
}

TEST_F(RunSource, AOneMachineFormIsOneEntryOfWhereTheRunIs) {
    designer::TSession Session;
    Session.OpenData(Demo, "Unit1.dfm");
    EXPECT_EQ(Session.RunSource(), nullptr);
    Session.Run();
    designer::TRunSource* Run = Session.RunSource();
    ASSERT_NE(Run, nullptr);
    EXPECT_EQ(Run->Status(), designer::rsIdle);
    EXPECT_EQ(Run->CurrentStates(), (std::vector<designer::TCurrentState>{{"FormDemo.StateMachine1", "StateStart1"}}));
    Run->Start();
    ASSERT_TRUE(RunTo(*Run, "StateNode1", 10));
    const auto Now = Run->CurrentStates();
    ASSERT_EQ(Now.size(), 1u);
    EXPECT_EQ(Now[0].State, Run->Shown().State()->Name());
    EXPECT_GT(Run->TraceEvents(), 0u);
    EXPECT_EQ(Run->TraceEvent(0).rfind("enter\t", 0), 0u) << Run->TraceEvent(0);
    Session.Design();
    EXPECT_EQ(Session.RunSource(), nullptr);
}

TEST_F(RunSource, ABreakpointHoldsTheRunBeforeItsStateAndStepGoesOnByOne) {
    designer::TSession Session;
    Session.OpenData(Demo, "Unit1.dfm");
    EXPECT_FALSE(Session.ToggleBreakpoint("StateNode2")) << "nothing to set it in, in design mode";
    Session.Run();
    designer::TRunSource& Run = *Session.RunSource();
    EXPECT_TRUE(Session.ToggleBreakpoint("StateNode2"));
    EXPECT_TRUE(Run.HasBreakpoint("StateNode2"));
    Run.Shown().AnswerWithDefaults = true;
    Run.Start();
    for (int I = 0; I < 50 && Run.Status() == designer::rsRunning; ++I) Run.Poll(UINT64_MAX, 1);
    ASSERT_EQ(Run.Status(), designer::rsPaused);
    EXPECT_EQ(Run.TraceEvent(Run.TraceEvents() - 1), "pause\tStateNode2");
    const size_t Before = Run.Shown().Entered();
    Run.Step();
    Run.Poll(UINT64_MAX);
    EXPECT_EQ(Run.Shown().Entered(), Before + 1);
    EXPECT_EQ(Run.Status(), designer::rsPaused);
    EXPECT_FALSE(Session.ToggleBreakpoint("StateNode2"));
    EXPECT_FALSE(Run.HasBreakpoint("StateNode2"));
}

// Run > Cover the rest answers the decisions itself while it plays, and gives
// the run its own "answer with defaults" back at the end: also when it is
// chosen again while it plays (the second cover must not take the first's
// "no defaults" for the person's choice), and whether the person had it on or off.
TEST_F(RunSource, CoverTheRestChosenAgainWhileItPlaysGivesBackAnswerWithDefaults) {
    for (const bool Defaults : {true, false}) {
        SCOPED_TRACE(Defaults ? "answer with defaults on" : "answer with defaults off");
        designer::TSession Session;
        Session.OpenData(Demo, "Unit1.dfm");
        Session.Run();
        designer::TSimulation& Run = Session.RunSource()->Shown();
        Run.AnswerWithDefaults = Defaults;
        designer::TCoverRest& First = Session.CoverTheRest();
        First.Advance(UINT64_MAX, false, 3);
        ASSERT_TRUE(First.Underway());
        EXPECT_FALSE(Run.AnswerWithDefaults) << "the cover gives the answers while it plays";
        designer::TCoverRest& Second = Session.CoverTheRest();
        EXPECT_EQ(Run.AnswerWithDefaults, Defaults) << "the first cover, ended, gave the run its choice back";
        Second.Advance(UINT64_MAX, false, 3);
        ASSERT_TRUE(Second.Underway());
        Second.PlayAll();
        EXPECT_FALSE(Second.Underway());
        EXPECT_EQ(Run.AnswerWithDefaults, Defaults) << "the second cover, played to its end, gave the run's choice back";
        // And chosen again once it is done: nothing to give back twice.
        Session.CoverTheRest().PlayAll();
        EXPECT_EQ(Run.AnswerWithDefaults, Defaults);
    }
}

// Only a kind whose references lead out on the answers yes and no asks; the
// simulation asks those and no other.
TEST_F(RunSource, TheStatesThatAskAreTheKindsWithYesAndNo) {
    statmach::RegisterStatmachClasses();
    ASSERT_GE(statmach::StateKinds().size(), 6u);
    auto* Form = new platform::TForm(nullptr);
    for (const statmach::TStateKind* Kind : statmach::StateKinds()) {
        SCOPED_TRACE(Kind->Name);
        auto* State = dynamic_cast<statmach::TStateControl*>(Kind->Class->Factory()(Form));
        ASSERT_NE(State, nullptr);
        const bool YesNo = std::any_of(Kind->References.begin(), Kind->References.end(),
                                       [](const statmach::TStateReferenceInfo& R) { return std::strcmp(R.Event, "yes") == 0; }) &&
                           std::any_of(Kind->References.begin(), Kind->References.end(),
                                       [](const statmach::TStateReferenceInfo& R) { return std::strcmp(R.Event, "no") == 0; });
        EXPECT_EQ(State->AskWith([](bool&) {}), YesNo);
    }
    platform::TObject::Free(Form);
}

// The form a recording (or a watched program) holds is a copy: back in
// design it has no file of its own, so a save and its header ask for one
// instead of writing beside a file named after the recording.
TEST_F(RunSource, AFormFromARecordingHasNoFileOfItsOwnBackInDesign) {
    designer::TSession Session;
    Session.OpenData(Demo, "Unit1.dfm");
    Session.OpenReplay(STATMACH_TEST_DATA "/live/demo-run.trace");
    EXPECT_NE(Session.Title().find("demo-run.trace ("), std::string::npos) << Session.Title();
    Session.Design();
    EXPECT_EQ(Session.FileName(), "");
    EXPECT_NE(Session.Title().find("replay)"), std::string::npos) << Session.Title();
    try {
        Session.GenerateHeader();
        ADD_FAILURE() << "a header was written for a form without a file";
    } catch (const platform::Exception& E) {
        EXPECT_NE(E.Message().find("save the form first"), std::string::npos) << E.Message();
    }
    const std::string Saved = (std::filesystem::temp_directory_path() / "statmach-from-replay.dfm").string();
    Session.Save(Saved);
    std::filesystem::remove(Saved);
    EXPECT_EQ(Session.Title().find("pid"), std::string::npos) << Session.Title();
}

// Held at a breakpoint, a recording highlights the state the run holds
// before, as the program and the live view do (not the state entered last).
TEST_F(RunSource, AReplayHeldAtABreakpointShowsTheStateItHoldsBefore) {
    designer::TSession Session;
    Session.OpenData(Demo, "Unit1.dfm");
    Session.OpenReplay(STATMACH_TEST_DATA "/live/demo-run.trace");
    designer::TRunSource& Run = *Session.RunSource();
    std::vector<std::string> Held;
    for (int I = 0; I < 2000 && Run.Status() != designer::rsEnded; ++I) {
        Run.Step();
        if (Run.Status() == designer::rsPaused && Run.Shown().State()) Held.push_back(Run.Shown().State()->Name());
    }
    ASSERT_EQ(Run.Status(), designer::rsEnded);
    // The recording was held before StateNode3 at a breakpoint.
    EXPECT_NE(std::find(Held.begin(), Held.end(), "StateNode3"), Held.end())
        << "held at: " << testing::PrintToString(Held);
}

// A recording whose program waited a minute (for a designer, or held) plays
// that wait as two seconds, not as a minute of a frozen clock.
TEST_F(RunSource, AReplayPlaysALongWaitOfTheProgramAsTwoSeconds) {
    std::istringstream In(testing_support::ReadFile(STATMACH_TEST_DATA "/live/demo-run.trace"));
    std::string Text, Line;
    bool AfterFirstPause = false;
    for (int Number = 1; std::getline(In, Line); ++Number) {
        // Every event after the first one comes a minute later.
        static const char* const Timed[] = {"enter\t", "request\t", "left\t", "pause\t", "ended\t", "exception\t"};
        const bool IsTimed = std::any_of(std::begin(Timed), std::end(Timed), [&](const char* K) { return Line.rfind(K, 0) == 0; });
        if (IsTimed && AfterFirstPause) {
            const size_t A = Line.find('\t') + 1, B = Line.find('\t', A);
            Line = Line.substr(0, A) + std::to_string(std::stoull(Line.substr(A, B - A)) + 60'000'000) + Line.substr(B);
        }
        AfterFirstPause = AfterFirstPause || (IsTimed && Line.rfind("pause\t", 0) == 0);
        Text += Line + "\n";
    }
    const std::string Path = (std::filesystem::temp_directory_path() / "statmach-long-wait.trace").string();
    std::ofstream(Path, std::ios::binary) << Text;
    designer::TSession Session;
    Session.OpenData(Demo, "Unit1.dfm");
    Session.OpenReplay(Path);
    std::filesystem::remove(Path);
    designer::TRunSource& Run = *Session.RunSource();
    Run.Poll(1000);
    Run.Continue();
    Run.Poll(1000);
    const size_t Shown = Run.TraceEvents();
    Run.Poll(1000 + 1500);
    EXPECT_EQ(Run.TraceEvents(), Shown) << "the wait is played, two seconds of it";
    Run.Poll(1000 + 2100);
    EXPECT_GT(Run.TraceEvents(), Shown) << "a minute's wait held the play past two seconds";
}

} // namespace
