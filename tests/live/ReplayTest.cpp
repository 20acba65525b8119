// A recorded live trace played again headless: the timeline's moments, and
// recordings that are damaged refused with their line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Programs.h"

namespace {

using testing_support::FilesTest;

// A small recording as the designer writes one: the hello, the machines, the
// form's stream block (lines 4 to 6), then what the program sent.
const std::string Form = "object Main: TForm\nend";
const std::string Recording = "hello\tstatmach-live\t1\tdemo\t42\n"
                              "machine\tMain\tMain.Machine1\tIdle\tactive\n"
                              "ready\n"
                              "stream\tMain\t" + std::to_string(Form.size()) + "\n" + Form + "\n" +
                              "enter\t100\tMain.Machine1\tA\tAlpha\n"     // line 7
                              "enter\t200\tMain.Machine1\tB\tBravo\n"     // line 8
                              "pause\t250\tMain.Machine1\tC\n"            // line 9
                              "enter\t300\tMain.Machine1\tC\tCharlie\n"   // line 10
                              "ended\t400\tMain.Machine1\tstopped\tC\n";  // line 11

class ReplayTest : public FilesTest {
protected:
    testing_support::TRun Replay(const std::string& Text, const std::string& Script) {
        std::ofstream(Path("run.trace"), std::ios::binary) << Text;
        return testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --replay " + Path("run.trace") + " --play " + Script);
    }
    static std::string Replaced(std::string Text, const std::string& Old, const std::string& New) {
        size_t At = Text.find(Old);
        EXPECT_NE(At, std::string::npos) << Old;
        return Text.replace(At, Old.size(), New);
    }
};

TEST_F(ReplayTest, PlayGivesTheTraceLinesOfRunMode) {
    auto R = Replay(Recording, "play");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Lines, (std::vector<std::string>{"enter\tA\tAlpha", "enter\tB\tBravo", "pause\tC", "enter\tC\tCharlie",
                                                 "ended\tstopped"}));
}

TEST_F(ReplayTest, SeekShowsTheStatesOfThatMomentFromEitherSide) {
    struct {
        std::string Script;
        std::vector<std::string> Lines;
    } Cases[] = {
        {"seek:0", {"moment\t0\t5\t0", "state\tMain.Machine1\tIdle"}},
        {"seek:2", {"moment\t2\t5\t100", "state\tMain.Machine1\tB"}},
        {"seek:3", {"moment\t3\t5\t150", "state\tMain.Machine1\tB", "held\tC"}},
        {"seek:5,seek:2", {"moment\t5\t5\t300", "state\tMain.Machine1\tC", "moment\t2\t5\t100", "state\tMain.Machine1\tB"}},
        {"seek:1,step,state", {"moment\t1\t5\t0", "state\tMain.Machine1\tA", "enter\tB\tBravo", "moment\t2\t5\t100",
                               "state\tMain.Machine1\tB"}},
        {"seek:4,play,step", {"moment\t4\t5\t200", "state\tMain.Machine1\tC", "ended\tstopped", "ended\tthe recording has ended"}},
    };
    for (const auto& C : Cases) {
        auto R = Replay(Recording, C.Script);
        EXPECT_EQ(R.Status, 0) << C.Script << ": " << R.Err;
        EXPECT_EQ(R.Lines, C.Lines) << C.Script;
    }
}

TEST_F(ReplayTest, ADamagedRecordingIsRefusedWithItsLine) {
    struct {
        std::string Text, Says;
    } Cases[] = {
        {Replaced(Recording, "enter\t200", "enter\t50"), "line 8: the time goes back"},
        {Replaced(Recording, "enter\t300\tMain.Machine1\tC\tCharlie", "enter\t300\tMain.Machine1"), "line 10: 'enter' needs 5 fields"},
        {Replaced(Recording, "enter\t300", "enter\tsoon"), "line 10: the time of 'enter' is not a count"},
        {Replaced(Recording, "pause\t250\tMain.Machine1\tC", "jump\t250"), "line 9: 'jump' is not a line of the live protocol"},
        {Recording.substr(0, Recording.size() - 6), "line 11: the recording is cut off"},
        {Recording.substr(0, Recording.find("end\n") + 1), "line 6: the recording is cut off: the input ends inside the block"},
        {Replaced(Recording, "hello\tstatmach-live\t1", "hello\tstatmach-live\t2"), "line 1: "},
        {Replaced(Recording, "hello", "hi"), "line 1: not a statmach live program"},
        {Replaced(Recording, "ready\n", "ready\n\n"), "line 4: an empty line"},
        {Replaced(Recording, "stream\tMain\t" + std::to_string(Form.size()), "stream\tMain\t5"), "line 5: a block of 'stream' longer than its count"},
        {Replaced(Recording, "stream\tMain\t" + std::to_string(Form.size()) + "\n" + Form + "\n", ""), "holds no form"},
        {"", "the recording is empty"},
    };
    for (const auto& C : Cases) {
        auto R = Replay(C.Text, "play");
        EXPECT_EQ(R.Status, 1) << C.Says;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
        EXPECT_NE(R.Err.find("run.trace"), std::string::npos) << R.Err;
    }
}

TEST_F(ReplayTest, ABadScriptIsAWrongCommandLine) {
    for (const char* Script : {"seek", "seek:x", "step:2", "rewind"}) {
        auto R = Replay(Recording, Script);
        EXPECT_EQ(R.Status, 2) << Script << ": " << R.Err;
    }
    auto R = Replay(Recording, "seek:6");
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("5 moments"), std::string::npos) << R.Err;
}

// A recording made by the designer and demo of an earlier build replays as
// it did then: the protocol's bytes have not changed.
TEST_F(ReplayTest, ARecordingMadeBeforeReplaysTheSame) {
    const std::string Data = STATMACH_TEST_DATA "/live/demo-run.trace";
    auto Play = testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --replay " + Data + " --play play");
    EXPECT_EQ(Play.Status, 0) << Play.Err;
    std::ifstream Expected(STATMACH_TEST_DATA "/live/demo-run.play");
    std::vector<std::string> Lines;
    for (std::string L; std::getline(Expected, L);) Lines.push_back(L);
    EXPECT_EQ(Play.Lines, Lines);
    auto Coverage = testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --replay " + Data + " --play play,coverage:" + Path("run.cov"));
    EXPECT_EQ(Coverage.Status, 0) << Coverage.Err;
    std::ifstream A(Path("run.cov")), B(STATMACH_TEST_DATA "/live/demo-run.cov");
    std::stringstream SA, SB;
    SA << A.rdbuf();
    SB << B.rdbuf();
    EXPECT_EQ(SA.str(), SB.str());
}

// A recording of a form with sub-diagrams replays the enter lines of Run mode:
// each names its machine (without its form). The program says which forms
// have sub-diagrams in its machine lines (the sub-state that runs each);
// a recording made before it said so is known by the form it holds. Forms
// without sub-diagrams keep their lines as they were.
TEST_F(ReplayTest, AnEnterOfAFormWithSubDiagramsNamesItsMachine) {
    const std::string Nested = "object Main: TForm\n  object Sub: TStateSubmachine\n    Submachine = Inner\n  end\nend";
    const std::string Flat = "object Main: TForm\n  object Note: TStateNode\n    Hint = 'Submachine = Inner'\n  end\nend";
    auto Make = [](const std::string& Machines, const std::string& Block) {
        return "hello\tstatmach-live\t1\tdemo\t42\n" + Machines + "ready\n" + "stream\tMain\t" +
               std::to_string(Block.size()) + "\n" + Block + "\n" +
               "enter\t100\tMain.Outer\tSub\tSub\n"
               "enter\t200\tMain.Inner\tIn1\tFirst in\n"
               "enter\t300\tOther.Solo\tS1\tS1\n";
    };
    const std::string Outer = "machine\tMain\tMain.Outer\tStart\tactive\n";
    const std::string InnerSaid = "machine\tMain\tMain.Inner\t\tidle\tSub\n";
    const std::string InnerUnsaid = "machine\tMain\tMain.Inner\t\tidle\n";
    const std::string Solo = "machine\tOther\tOther.Solo\tS0\tactive\n";
    const struct {
        const char* Title;
        std::string Recording;
        std::vector<std::string> Lines;
    } Cases[] = {
        {"the machine lines say it", Make(Outer + InnerSaid + Solo, Form),
         {"enter\tSub\tSub\tOuter", "enter\tIn1\tFirst in\tInner", "enter\tS1\tS1"}},
        {"a recording made before: the form says it", Make(Outer + InnerUnsaid + Solo, Nested),
         {"enter\tSub\tSub\tOuter", "enter\tIn1\tFirst in\tInner", "enter\tS1\tS1"}},
        {"a one-level form: lines as they were", Make(Outer + InnerUnsaid + Solo, Flat),
         {"enter\tSub\tSub", "enter\tIn1\tFirst in", "enter\tS1\tS1"}},
    };
    for (const auto& Case : Cases) {
        auto R = Replay(Case.Recording, "play");
        EXPECT_EQ(R.Status, 0) << Case.Title << ": " << R.Err;
        EXPECT_EQ(R.Lines, Case.Lines) << Case.Title;
    }
}

TEST_F(ReplayTest, EveryCountTheProgramCanSendIsACount) {
    auto R = Replay(Recording + "dropped\t18446744073709551615\n", "play");
    EXPECT_EQ(R.Status, 0) << R.Err;
    ASSERT_FALSE(R.Lines.empty());
    EXPECT_EQ(R.Lines.back(), "dropped\t18446744073709551615");
}

// The recorded form is read as a form file: what is wrong with it is told
// with the recording's name and where the form begins.
TEST_F(ReplayTest, ABadFormInARecordingIsToldWithTheFile) {
    const std::string Bad = "object Main: TForm\n  Left = x y\nend";
    auto R = Replay(Replaced(Recording, "stream\tMain\t" + std::to_string(Form.size()) + "\n" + Form,
                             "stream\tMain\t" + std::to_string(Bad.size()) + "\n" + Bad),
                    "play,coverage:" + Path("run.cov"));
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("run.trace"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("line 5"), std::string::npos) << R.Err;
}

// Replay memory is a small multiple of the recording, however small its
// lines are (a line of ten bytes is a moment).
TEST_F(ReplayTest, ALargeRecordingReplaysInASmallMultipleOfItsSize) {
    std::string Big = Recording;
    const std::string Line = "dropped\t1\n";
    Big.reserve(size_t{32} << 20);
    while (Big.size() + Line.size() < (size_t{32} << 20)) Big += Line;
    std::ofstream(Path("big.trace"), std::ios::binary) << Big;
    auto R = testing_support::RunProgram("/usr/bin/time -f 'peak %M' " STATMACH_DESIGNER_PATH,
                                         "--headless --replay " + Path("big.trace") + " --play seek:3,state");
    EXPECT_EQ(R.Status, 0) << R.Err;
    const size_t At = R.Err.rfind("peak ");
    ASSERT_NE(At, std::string::npos) << R.Err;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(std::stol(R.Err.substr(At + 5)), 6 * 32 * 1024) << "KiB for a recording of 32 MiB";
#else
    // AddressSanitizer's shadow and quarantine say nothing of the program's own memory.
    (void)At;
#endif
}

} // namespace
