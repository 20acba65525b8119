// File > Compare with...: the change list of the form as it stands against
// another version, as the trace says it and the session keeps it; the marks
// over the picture; what cannot be compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Compare.h"
#include "Session.h"
#include "common/Programs.h"
#include "common/TestSupport.h"
#include "platform/Controls/Control.h"
#include "platform/Stream/File.h"

using namespace designer;
using testing_support::TRun;
using Strings = std::vector<std::string>;

namespace {

// The actions go in double quotes because they contain values in single quotes, such as 'Pay'.
// Each call is a process of its own, so one play hands its form to the next only through a saved
// file.
TRun Play(const std::string& Actions, const std::string& File = "") {
    return testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --trace --play \"" + Actions + "\" " + File);
}

// The trace lines that begin with Prefix, in order.
Strings Starting(const Strings& Lines, const std::string& Prefix) {
    Strings Out;
    std::copy_if(Lines.begin(), Lines.end(), std::back_inserter(Out), [&](const std::string& L) { return L.rfind(Prefix, 0) == 0; });
    return Out;
}

// The order matters: the machine is dropped before the states placed in it, and StateStop1 exists
// before the transition names it. The trailing comma lets a test append its next action directly.
const std::string TwoStates =
    "drop:TStateMachine:Form1:0:0,set:StateMachine1.Width=300,set:StateMachine1.Height=200,"
    "drop:TStateStart:StateMachine1:16:16,drop:TStateStop:StateMachine1:16:144,"
    "set:StateStart1.DefaultTransition=StateStop1,";

class Compare : public testing_support::FilesTest {
protected:
    // The tests that use TSession run the designer inside this process, so they need a headless
    // window system here; the programs started by Play do not use it. The base call creates the
    // folder that Path refers to.
    void SetUp() override {
        FilesTest::SetUp();
        platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
        platform::Application->Reset();
    }
    // Pending messages are handled before the application is reset, and the test's folder goes
    // last.
    void TearDown() override {
        platform::Application->ProcessMessages();
        platform::Application->Reset();
        FilesTest::TearDown();
    }
};

} // namespace

TEST_F(Compare, TracesWhatChangedSinceTheFileInTheDiffsWords) {
    const std::string Form = Path("vending.dfm");
    ASSERT_EQ(Play(TwoStates + "save:" + Form).Status, 0);
    TRun R = Play("drop:TStateNode:StateMachine1:120:16,set:StateNode1.Hint='Pay',set:StateStart1.DefaultTransition=StateNode1,"
                  "compare:" + Form, Form);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Three edits make two changes: the new state's Hint is not listed apart, as the line for the
    // added state stands for it.
    EXPECT_EQ(Starting(R.Lines, "compare\t"), Strings{"compare\t" + Form + "\t2"});
    EXPECT_EQ(Starting(R.Lines, "change\t"),
              (Strings{"change\tStateStart1: DefaultTransition StateStop1 -> StateNode1",
                       "change\tStateNode1: added (TStateNode in StateMachine1)"}));
}

TEST_F(Compare, WhatCannotBeComparedIsRefusedNamingTheFile) {
    const std::string Form = Path("vending.dfm"), Notes = Path("notes.txt");
    ASSERT_EQ(Play(TwoStates + "save:" + Form).Status, 0);
    std::ofstream(Notes) << "object Broken: TForm\n  Left = \n";
    struct TCase {
        std::string File;
        const char* Said;
    } Cases[] = {
        {Path("missing.dfm"), "missing.dfm"},
        {Notes, "notes.txt: line 3: "},
    };
    for (const TCase& C : Cases) {
        TRun R = Play("compare:" + C.File, Form);
        EXPECT_EQ(R.Status, 1) << C.File;
        EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
        // The first and last place where the path occurs are the same, so it is not repeated in
        // the message.
        EXPECT_EQ(R.Err.find(C.File), R.Err.rfind(C.File)) << "the file named once: " << R.Err;
        EXPECT_TRUE(Starting(R.Lines, "compare\t").empty()) << C.File;
    }
}

// Compare is called once. The later counts must follow by themselves as properties are set and
// undone: two changes, then one, then none.
TEST_F(Compare, TheListFollowsTheFormsEditsAndUndos) {
    const std::string Form = Path("vending.dfm");
    ASSERT_EQ(Play(TwoStates + "save:" + Form).Status, 0);
    TSession S;
    S.Open(Form);
    S.Compare("");  // the file as last saved
    ASSERT_NE(S.Comparison(), nullptr);
    EXPECT_TRUE(S.Comparison()->Diff().Changes.empty());
    S.SetProperty("StateStart1.Hint='Begin'");
    S.SetProperty("StateStop1.Hint='End'");
    ASSERT_EQ(S.Comparison()->Diff().Changes.size(), 2u);
    EXPECT_EQ(S.Comparison()->Diff().Changes[0].Text(), "StateStart1: Hint (none) -> 'Begin'");
    S.Designer().Undo();
    EXPECT_EQ(S.Comparison()->Diff().Changes.size(), 1u);
    S.Designer().Undo();
    EXPECT_TRUE(S.Comparison()->Diff().Changes.empty());
    S.EndComparison();
    EXPECT_EQ(S.Comparison(), nullptr);
}

// A refused comparison must throw and leave no half-made comparison behind.
TEST_F(Compare, AnUnsavedFormHasNoLastSavedVersion) {
    TSession S;
    EXPECT_THROW(S.Compare(""), platform::Exception);
    EXPECT_EQ(S.Comparison(), nullptr);
}

TEST_F(Compare, AnotherFormOpenedEndsTheComparison) {
    const std::string Form = Path("vending.dfm");
    ASSERT_EQ(Play(TwoStates + "save:" + Form).Status, 0);
    TSession S;
    S.Open(Form);
    S.Compare(Form);
    // Even opening the same file again ends the comparison, since it belongs to the form that was
    // open before.
    S.Open(Form);
    EXPECT_EQ(S.Comparison(), nullptr);
}

// The same pixel is read before, during and after the comparison, so the test sees the mark both
// appear and vanish. The state is added after the file was saved, which makes it an added one in
// the change list.
TEST_F(Compare, TheMarksAreDrawnOverThePictureAndGoWithTheComparison) {
    const std::string Form = Path("vending.dfm");
    ASSERT_EQ(Play(TwoStates + "save:" + Form).Status, 0);
    TSession S;
    S.Open(Form);
    S.Designer().AddComponent("TStateNode", dynamic_cast<platform::TWinControl*>(S.Find("StateMachine1")), {120, 16});
    auto* Added = dynamic_cast<platform::TControl*>(S.Find("StateNode1"));
    ASSERT_NE(Added, nullptr);
    // Left and Top are relative to the machine that holds the state, while the picture is sampled
    // in the form's coordinates.
    const platform::TPoint Corner = Added->Parent()->ClientToForm({Added->Left(), Added->Top()});
    // The added state's frame, two pixels out from its top left corner: green.
    auto At = [&](const platform::TSurface& P) { return P.Pixel(Corner.X - 2, Corner.Y + Added->Height() / 2); };
    const uint32_t Plain = At(S.Picture());
    S.Compare(Form);
    const uint32_t Marked = At(S.Picture());
    EXPECT_NE(Marked, Plain);
    // The mask drops the top byte, so that only red, green and blue are compared.
    EXPECT_EQ(Marked & 0xFFFFFF, 0x00AA00u) << std::hex << Marked;
    S.EndComparison();
    EXPECT_EQ(At(S.Picture()), Plain);
}
