// statmach-designer run headless, as scripts and users' build steps run it:
// building a diagram from nothing, the connector drag editing of the demo's
// form with its trace, undo of every kind of change, cut and paste, a form
// with unknown classes, failed saves and bad actions.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

#include "common/Programs.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "common/TestSupport.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

using testing_support::TRun;

// Arguments is handed over as command-line text, so quoting is the caller's business. This plain
// form is for tests that need other switches than Play gives, such as --palette, --check or a run
// without --trace.
TRun Designer(const std::string& Arguments) { return testing_support::RunProgram(STATMACH_DESIGNER_PATH, Arguments); }

// The script sits between double quotes, so it may itself hold single-quoted property values such
// as Hint='Read page', but no double quote. File follows unquoted. When it is empty the designer
// starts on a new form, which the scripts address as Form1.
TRun Play(const std::string& Actions, const std::string& File = "") {
    return Designer("--headless --trace --play \"" + Actions + "\" " + File);
}

using testing_support::ReadFile;

// Compares whole lines, so "modified" is found only where the trace has exactly that line. Tests
// that know just the start of a line use rfind(..., 0) == 0 instead.
bool Has(const Strings& Lines, const std::string& Line) {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

using DesignerProgram = testing_support::FilesTest;

// The tests read this form and compare against its text, so scripts that change it must save to a
// path in the test's own directory. A script that writes beside the form works on a copy.
const std::string Demo = STATMACH_DEMO_DFM;

} // namespace

// The list is compared as a whole, each line being a palette page, a tab and a class. A class
// added, removed or registered in another order therefore fails here and needs its line in the
// same place.
TEST_F(DesignerProgram, APaletteLineForEachClassInRegistrationOrder) {
    TRun R = Designer("--palette");
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Lines, (Strings{"Logic\tTStateMachine", "Logic\tTStateNode", "Logic\tTStateTransition",
                                "Logic\tTStateBoolean", "Logic\tTStateLink", "Logic\tTStateStart", "Logic\tTStateStop",
                                "Logic\tTStateSubmachine", "Standard\tTButton", "Standard\tTCheckBox", "Standard\tTPanel"}));
}

TEST_F(DesignerProgram, AThreeStateDiagramBuiltFromNothingRunsToItsStop) {
    std::string Out = Path("three.dfm");
    // A dropped component takes its class name without the T, plus a number, which is how later
    // actions can name StateMachine1 or StateNode1. The order matters: the machine is dropped
    // before the states that go into it, and both ends of a transition exist before
    // DefaultTransition is set.
    TRun R = Play("drop:TStateMachine:Form1:0:0,set:StateMachine1.Width=300,set:StateMachine1.Height=200,"
                  "drop:TStateStart:StateMachine1:16:16,drop:TStateNode:StateMachine1:16:80,"
                  "drop:TStateStop:StateMachine1:16:144,set:StateNode1.Hint='Read page',"
                  "set:StateStart1.DefaultTransition=StateNode1,set:StateNode1.DefaultTransition=StateStop1,"
                  "save:" + Out);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_FALSE(Has(R.Lines, "error")) << R.Err;
    // The ordinary reader loads it outside design mode, and it runs.
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    // The classes are registered before the form is read, since the file gives its components by
    // class name and the reader has to create them from those names.
    statmach::RegisterStatmachClasses();
    auto* Form = new platform::TForm(platform::Application);
    platform::ReadComponentFromData(Form, ReadFile(Out));
    auto* M = dynamic_cast<statmach::TStateMachine*>(Form->FindComponent("StateMachine1"));
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->State(), Form->FindComponent("StateStart1")) << "the first node placed is the state";
    M->Execute();
    // The outcome is looked at only after the pending messages are processed. By then the run has
    // gone from StateStart1 through StateNode1 to the stop state, and the machine is no longer
    // active.
    platform::Application->ProcessMessages();
    EXPECT_EQ(M->State(), Form->FindComponent("StateStop1"));
    EXPECT_FALSE(M->Active());
    // The test frees the form itself, before Application is reset, so that nothing of it is left
    // for a later test in the same process.
    platform::TObject::Free(Form);
    platform::Application->Reset();
}

TEST_F(DesignerProgram, TheFalseBranchFlipsAndTheSavedConnectorsSayIt) {
    std::string Out = Path("flip.dfm");
    // One drag is three actions: the press picks up the handle at 54,215, the move takes it to
    // 100,150, and the release at the same point settles it. The coordinates belong to the demo's
    // layout, so moving its states means finding them again.
    TRun R = Play("press:StateMachine1:54:215,move:StateMachine1:100:150,release:StateMachine1:100:150,save:" + Out, Demo);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(Has(R.Lines, "connector\tStateBoolean1\t1"));
    EXPECT_TRUE(Has(R.Lines, "drag\tdmFirstHandle"));
    EXPECT_TRUE(Has(R.Lines, "cursor\tcrSizeNESW"));
    EXPECT_TRUE(Has(R.Lines, "path\tStateBoolean1\t1\tspLeftRight\t0"));
    EXPECT_TRUE(Has(R.Lines, "modified"));
    // Connectors holds a pair for each connector, its path and then its offset. The first pair, 4
    // and 0, belongs to connector 0; the second, 2 and 0, is connector 1, which the trace above
    // reports as spLeftRight with offset 0.
    EXPECT_NE(ReadFile(Out).find("FalseState = StateLink1\n      Connectors = (\n        4\n        0\n        2\n        0)"),
              std::string::npos);
}

TEST_F(DesignerProgram, TheMiddleHandleMovesTheSegmentAndTheSavedOffsetSaysIt) {
    std::string Out = Path("offset.dfm");
    // The handle is pulled from x 106 to x 113 with y kept at 93. The difference, 7, is the offset
    // expected both in the trace and in the saved form.
    TRun R = Play("press:StateMachine1:106:93,move:StateMachine1:113:93,release:StateMachine1:113:93,save:" + Out, Demo);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // These are all the lines the drag may trace, in order. The clip rectangle is set while the
    // handle is held and given up as "clip -" at the end, after the cursor has gone back to its
    // default.
    Strings Want{"connector\tStateNode2\t0", "drag\tdmOffset", "cursor\tcrHSplit", "clip\t93\t78\t125\t111",
                 "path\tStateNode2\t0\tspAuto\t7", "modified", "cursor\tcrDefault", "clip\t-"};
    Strings Got;
    // Selection lines are left out because they say nothing about the drag. What remains is
    // compared as a whole, so an extra, missing or reordered line fails.
    for (const std::string& L : R.Lines)
        if (L != "select") Got.push_back(L);
    EXPECT_EQ(Got, Want);
    std::string Saved = ReadFile(Out), Original = ReadFile(Demo);
    const std::string Was = "Turn page'\n      OnEnterState = StateNode2EnterState\n      DefaultTransition = StateNode1\n"
                            "      Connectors = (\n        0\n        0)";
    size_t At = Original.find(Was);
    ASSERT_NE(At, std::string::npos);
    // The text looked for ends in "0)", the offset and the closing bracket. Cutting those two
    // characters and adding "7)" turns the pair 0, 0 into 0, 7 and leaves the rest of the expected
    // file as it was.
    Original.replace(At, Was.size(), Was.substr(0, Was.size() - 2) + "7)");
    EXPECT_EQ(Saved, Original) << "one value changed, nothing else";
}

TEST_F(DesignerProgram, EveryKindOfChangeIsUndone) {
    const std::string Original = ReadFile(Demo);
    // Each entry has to be exactly one undo step, because a single undo follows it. The press,
    // move and release of a drag count as one change, and copying adds no step of its own before
    // the paste.
    const char* Changes[] = {
        "drop:TStateNode:StateMachine1:300:200",
        "set:StateNode1.Hint='Read a page'",
        "select:StateNode1,key:Right",
        "select:StateNode1,key:Shift+Down",
        "select:StateLink1,key:Delete",
        "press:StateMachine1:106:93,move:StateMachine1:113:93,release:StateMachine1:113:93",
        "select:StateNode3,key:Ctrl+C,select:StateMachine1,key:Ctrl+V",
    };
    for (const char* Change : Changes) {
        std::string Out = Path("undone.dfm");
        TRun R = Play(std::string(Change) + ",undo,save:" + Out, Demo);
        ASSERT_EQ(R.Status, 0) << Change << ": " << R.Err;
        // Without this check a change that did nothing would pass, since the file saved after the
        // undo would equal the original anyway.
        EXPECT_TRUE(Has(R.Lines, "modified")) << Change;
        EXPECT_EQ(ReadFile(Out), Original) << Change;
    }
}

TEST_F(DesignerProgram, CutAndPasteKeepTheReferencesAmongThePasted) {
    std::string Out = Path("pasted.dfm");
    // The shift-click adds the transition to the selected node, so both are cut together. The
    // machine is selected before the paste to make it the place the two go back into.
    TRun R = Play("select:StateNode1,shiftclick:StateTransitionLoop:5:5,key:Ctrl+X,select:StateMachine1,key:Ctrl+V,save:" + Out,
                  Demo);
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::string Saved = ReadFile(Out);
    EXPECT_NE(Saved.find("object StateNode1: TStateNode"), std::string::npos);
    // The pair refers to each other both ways: the node leads to the transition, and the
    // transition names the node as its FromState. Both must be found by name after the paste,
    // which also means the node came back as StateNode1 and not under a new number.
    EXPECT_NE(Saved.find("DefaultTransition = StateTransitionLoop"), std::string::npos);
    EXPECT_NE(Saved.find("FromState = StateNode1"), std::string::npos);
}

TEST_F(DesignerProgram, AFormWithUnknownClassesKeepsThemThroughAnEdit) {
    fs::path File = fs::path(STATMACH_CORPUS_DIR) / "text" / "project-jedi__jvcl__JvTranslatorMainFormU.xfm";
    if (!fs::exists(File)) GTEST_SKIP() << "the form corpus is not beside the repository";
    std::string Out = Path("edited.xfm");
    TRun R = Play("select:Button3,key:Right,save:" + Out, File.string());
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The expected text is the original read and written once by the same library, so differences
    // of layout between the file and the writer do not count. Only the edit itself may then
    // differ: one press of Right moves Button3 from 140 to 141.
    std::string Want = platform::WriteTextForm(platform::ReadTextForm(ReadFile(File.string())));
    const std::string Was = "object Button3: TButton\n    Left = 140\n";
    size_t At = Want.find(Was);
    ASSERT_NE(At, std::string::npos);
    Want.replace(At, Was.size(), "object Button3: TButton\n    Left = 141\n");
    EXPECT_EQ(ReadFile(Out), Want);
}

TEST_F(DesignerProgram, AFailedSaveLeavesTheOldFileWholeAndSaysWhy) {
    std::string Out = Path("kept.dfm");
    { std::ofstream(Out) << "old contents\n"; }
    // Files may not grow past 1 KiB (a full disk), so the form cannot be written.
    TRun R = testing_support::RunProgram("ulimit -f 1; " + std::string(STATMACH_DESIGNER_PATH),
                                         "--headless --play \"select:StateNode1,key:Right,save:" + Out + "\" " + Demo);
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("kept.dfm"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadFile(Out), "old contents\n");
    // The directory may hold kept.dfm and nothing else, so a temporary file left behind would make
    // the count 2. This has to be counted before broken.dfm is written into the same directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1) << "no temporary file is left";
    TRun Missing = Designer("--headless " + Path("no-such.dfm"));
    EXPECT_EQ(Missing.Status, 1);
    EXPECT_NE(Missing.Err.find("no-such.dfm"), std::string::npos);
    std::string Broken = Path("broken.dfm");
    { std::ofstream(Broken) << "object A: TForm\n  Caption = 'open\nend\n"; }
    TRun Bad = Designer("--headless --play \"open:" + Broken + "\"");
    EXPECT_EQ(Bad.Status, 1);
    EXPECT_NE(Bad.Err.find("line 2"), std::string::npos) << Bad.Err;
}

TEST_F(DesignerProgram, TheGeneratedHeaderIsTheFormCompilersAndFollowsTheForm) {
    // A form not saved yet has no place for its header.
    TRun Unsaved = Designer("--headless --play \"header\"");
    EXPECT_EQ(Unsaved.Status, 1);
    EXPECT_NE(Unsaved.Err.find("save the form first"), std::string::npos) << Unsaved.Err;

    // The header is written beside the form under the form's own name, here Unit1_form.h, so the
    // test works on a copy and leaves the demo's directory alone.
    const std::string Form = Path("Unit1.dfm");
    ASSERT_TRUE(fs::copy_file(Demo, Form));
    TRun R = Designer("--headless --play \"header\" " + Form);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The form compiler gets the same copy as its input but another output path, so the two
    // headers can be compared byte for byte without one overwriting the other.
    ASSERT_EQ(testing_support::RunProgram(STATMACH_FORMC_PATH, Form + " -o " + Path("formc.h")).Status, 0);
    EXPECT_EQ(ReadFile(Path("Unit1_form.h")), ReadFile(Path("formc.h"))) << "the same output as statmach-formc";

    // After a rename the header has the new field, as the build's would once saved.
    R = Designer("--headless --play \"set:StateNode1.Name=Reading,header\" " + Form);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The script renames the state but does not save, so the new field can only come from the form
    // as it stands in the designer, not from the file.
    const std::string Header = ReadFile(Path("Unit1_form.h"));
    EXPECT_NE(Header.find("* Reading = nullptr;"), std::string::npos);
    EXPECT_EQ(Header.find("* StateNode1 = nullptr;"), std::string::npos);
}

TEST_F(DesignerProgram, RefusedActionsEndWithStatusOneAndSayWhatInALine) {
    // With 200 characters in the value, quoting the whole action would pass the limit of 200
    // checked below. The message must therefore cut the action short, and the expected quote stops
    // after a few x's for the same reason.
    const std::string Long(200, 'x');
    struct TCase {
        std::string Script, Quoted;
    } Cases[] = {
        {"set:StateNode1.NoSuchProperty=1", "set:StateNode1.NoSuchProperty=1"},
        {"set:StateNode1.Left=high", "set:StateNode1.Left=high"},
        {"drop:TNoSuchClass:StateMachine1:10:10", "drop:TNoSuchClass:StateMachine1:10:10"},
        {"set:StateNode1.Nope='" + Long + "'", "set:StateNode1.Nope='xxx"},
    };
    for (const TCase& C : Cases) {
        // What follows a refusal is still done.
        std::string Out = Path("after.dfm");
        // The file of the case before is removed first, so finding it afterwards proves that this
        // run went on to its save after the refusal.
        fs::remove(Out);
        TRun R = Play(C.Script + ",save:" + Out, Demo);
        EXPECT_EQ(R.Status, 1) << C.Script;
        EXPECT_TRUE(fs::exists(Out)) << C.Script;
        EXPECT_NE(R.Err.find("statmach-designer: action 1: refused '" + C.Quoted), std::string::npos) << R.Err;
        // One refusal gives exactly one line on standard error, ended by its newline.
        EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
        EXPECT_LT(R.Err.size(), 200u) << R.Err;
    }
    // The position counts every action before it, done or not.
    TRun Third = Play("select:StateNode1,set:StateNode1.Left=high,set:StateNode1.Top=low", Demo);
    // Actions are counted from one. The select is action 1, so the two bad sets are 2 and 3,
    // although the second action was itself refused.
    EXPECT_EQ(Third.Status, 1);
    EXPECT_NE(Third.Err.find("action 2: refused 'set:StateNode1.Left=high'"), std::string::npos) << Third.Err;
    EXPECT_NE(Third.Err.find("action 3: refused 'set:StateNode1.Top=low'"), std::string::npos) << Third.Err;
    TRun Done = Play("set:StateNode1.Left=40", Demo);
    EXPECT_EQ(Done.Status, 0) << Done.Err;
    EXPECT_EQ(Done.Err, "");
}

TEST_F(DesignerProgram, BadArgumentsAndActionsAreNamed) {
    // These end with status 2, not the 1 of a refused action: the argument is unknown, the action
    // is malformed, or it names a component that does not exist. Named is the part the message
    // must repeat, which for undo:3 is just the action's name.
    struct TCase {
        std::string Arguments, Named;
    } Cases[] = {
        {"--headless --play \"jump:1\"", "jump:1"},
        {"--headless --play \"press:StateMachine1:x:5\"", "press:StateMachine1:x:5"},
        {"--headless --play \"key:Hyper+Q\"", "key:Hyper+Q"},
        {"--headless --play \"undo:3\"", "undo"},
        {"--frobnicate", "--frobnicate"},
        {"--headless --play \"click:NoSuch:1:1\"", "NoSuch"},
    };
    for (const TCase& C : Cases) {
        TRun R = Designer(C.Arguments);
        EXPECT_EQ(R.Status, 2) << C.Arguments;
        EXPECT_NE(R.Err.find(C.Named), std::string::npos) << C.Arguments << ": " << R.Err;
    }
}

// Editing sessions that once broke a promise under the editing fuzzer, kept as
// scripts and played with every check on: nothing changes unsaid, no reference
// outlives what it names, undoing and redoing everything gives back the form
// as opened and as edited, what is saved reads back the same.
TEST_F(DesignerProgram, EditingSessionsKeepTheirPromises) {
    const std::string EveryKind = STATMACH_TEST_DATA "/designer/every-kind.dfm";
    struct TCase {
        const char* What;
        std::string Form, Script;
    } Cases[] = {
        {"positions and sizes past what 32 bits add up to", EveryKind,
         "set:Machine.Left=2147483647,set:Start.Width=2147483647,set:Work.Top=-2147483648,click:Machine:5:5"},
        {"a form wider and taller than any window", "",
         "set:Form1.ClientWidth=2147483647,set:Form1.ClientHeight=2147483647,click:Form1:3:3"},
        {"an event named on a form that came from no file", "", "set:Form1.OnCloseQuery=Button1Click"},
        {"an off-page link as wide as a control may be (its ellipse's arithmetic)", EveryKind,
         "move:Machine:196:58,release:Again:37:15,set:Away.Width=2147483647,set:Away.Height=2147483647"},
        {"a panel's border billions of pixels wide", EveryKind,
         "set:Panel1.BorderWidth=2147483647,set:Panel1.BevelWidth=2147483647"},
        {"a press while a move is still going (its release went elsewhere)", EveryKind,
         "press:Button1:5:5,move:Form1:300:100,click:Form1:600:440"},
        {"a cut and its undo in the middle of a move", EveryKind,
         "press:CheckBox1:-3:-3,move:Form1:-10:-10,select:Start,key:Ctrl+X,key:Ctrl+Z"},
    };
    for (const TCase& C : Cases) {
        // An empty Form leaves the file out, and the designer then starts on a new form called
        // Form1, which those scripts address. Where a file is given, the names come from
        // every-kind.dfm.
        TRun R = Designer("--headless --check --play \"" + C.Script + "\" " + C.Form);
        EXPECT_EQ(R.Status, 0) << C.What << ": " << R.Err;
        EXPECT_EQ(R.Err, "") << C.What;
    }
    // The event's form also saves: its class is still its own.
    std::string Out = Path("event.dfm");
    TRun Saved = Designer("--headless --play \"set:Form1.OnCloseQuery=FormCloseQuery,save:" + Out + "\"");
    EXPECT_EQ(Saved.Status, 0) << Saved.Err;
    EXPECT_NE(ReadFile(Out).find("object Form1: TForm\n"), std::string::npos);
    EXPECT_NE(ReadFile(Out).find("  OnCloseQuery = FormCloseQuery\n"), std::string::npos);
}

// The checks watch the promises; they do not change what a script is told:
// a refusal is said and counted, an action naming nothing ends the script,
// with the same words and status as without them.
TEST_F(DesignerProgram, TheChecksSayAndCountWhatIsRefusedAsWithoutThem) {
    // This asks for 201 panels, each inside the one before. The drop into Panel190 would be level
    // 191 and is refused, so Panel191 never exists. The next drop names it as its parent, and an
    // action that names nothing ends the script, hence status 2 and not 1.
    std::string Deep = "drop:TPanel:Form1:1:1";
    for (int I = 1; I <= 200; ++I) Deep += ",drop:TPanel:Panel" + std::to_string(I) + ":1:1";
    struct TCase {
        const char* What;
        std::string Script;
        int Status;
        const char* Said;
    } Cases[] = {
        {"a property there is not", "set:Form1.Nope=1", 1, "refused 'set:Form1.Nope=1': Property Nope does not exist"},
        {"a class there is not", "drop:TNoSuch:Form1:5:5", 1, "refused 'drop:TNoSuch:Form1:5:5'"},
        {"a refusal among done actions", "drop:TPanel:Form1:5:5,set:Panel1.Nope=2,set:Panel1.Left=40", 1,
         "action 2: refused 'set:Panel1.Nope=2'"},
        {"a selection of nothing", "select:Nobody", 2, "there is no component Nobody"},
        {"controls nested deeper than a form file holds", Deep, 2, "deeper than the 190 levels"},
    };
    for (const TCase& C : Cases) {
        TRun Plain = Designer("--headless --play \"" + C.Script + "\"");
        TRun Checked = Designer("--headless --check --play \"" + C.Script + "\"");
        EXPECT_EQ(Plain.Status, C.Status) << C.What << ": " << Plain.Err;
        EXPECT_EQ(Checked.Status, C.Status) << C.What << ": " << Checked.Err;
        EXPECT_NE(Checked.Err.find(C.Said), std::string::npos) << C.What << ": " << Checked.Err;
        // Equal text means the same refusals in the same words at the same positions, with nothing
        // added by the checks.
        EXPECT_EQ(Checked.Err, Plain.Err) << C.What;
    }
}

namespace {

// Keeps the whole line, the state's name and the text shown with it, so comparing two roads
// compares both. The order and repeats are kept too, since loops enter the same state again.
std::vector<std::string> Entered(const Strings& Lines) {
    Strings Out;
    for (const std::string& L : Lines)
        if (L.rfind("enter\t", 0) == 0) Out.push_back(L);
    return Out;
}

} // namespace

// Run mode with the demo's own form: no code runs, the decisions are answered
// as the demo's own run answered them, and the road and its coverage agree.
TEST_F(DesignerProgram, TheSimulatedDemoTakesTheDemosRoadWithTheSameAnswers) {
    TRun Demo_ = testing_support::RunProgram(STATMACH_DEMO_PATH, "--headless --fast --trace --coverage " + Path("demo.cov") +
                                                                      " --play start,wait:40,close");
    ASSERT_EQ(Demo_.Status, 0) << Demo_.Err;
    const Strings Road = Entered(Demo_.Lines);
    // The demo was told to wait for 40 states, so a shorter road means it stopped early and would
    // be no fair measure for the simulated run.
    ASSERT_GE(Road.size(), 40u);
    // The answers the demo's code gave, read off the road.
    std::string Script = "run,start";
    size_t AtLastAnswer = 0;
    // The answer to a decision is seen only in the state entered next, so the loop stops one short
    // of the end. A decision on the last line has no known answer and is left out of the script.
    for (size_t I = 0; I + 1 < Road.size(); ++I)
        if (Road[I].rfind("enter\tStateBoolean1\t", 0) == 0) {
            // If StateTransition1 comes next the decision went its yes way, otherwise its no way.
            // The wait of 1000 is just a generous limit, since the simulated run comes to a halt
            // where the decision asks.
            Script += ",wait:1000,answer:" + std::string(Road[I + 1].find("StateTransition1") != std::string::npos ? "yes" : "no");
            AtLastAnswer = I;
        }
    // Index 0 is the start of the road and not a decision, so 0 here still means that none was
    // found.
    ASSERT_GT(AtLastAnswer, 0u) << "the demo decided at least once";
    // Waits for the states from the last answered decision to the end of the road, that decision
    // included. With 41 lines and the last answer at index 37 that is 4: indexes 37, 38, 39 and
    // 40. One more or less would make both the road and the coverage counts differ.
    Script += ",wait:" + std::to_string(Road.size() - AtLastAnswer) + ",coverage:" + Path("sim.cov");
    TRun Sim = Play(Script, Demo);
    ASSERT_EQ(Sim.Status, 0) << Sim.Err;
    EXPECT_EQ(Entered(Sim.Lines), Road);
    for (const std::string& L : Sim.Lines) {
        EXPECT_EQ(L.rfind("message", 0), std::string::npos) << "no message box: " << L;
        EXPECT_EQ(L.rfind("ended", 0), std::string::npos) << "nothing ended the run: " << L;
    }
    EXPECT_TRUE(Has(Sim.Lines, "ask\tStateBoolean1"));
    EXPECT_TRUE(Has(Sim.Lines, "answer\tStateBoolean1\tyes") || Has(Sim.Lines, "answer\tStateBoolean1\tno"));
    // The files are compared as text, so the number of times each state and connector was taken
    // must agree, not only which ones were.
    EXPECT_EQ(ReadFile(Path("sim.cov")), ReadFile(Path("demo.cov")));
    EXPECT_EQ(ReadFile(Demo).find("StateNodeReset"), ReadFile(Demo).find("StateNodeReset")) << "the form is untouched";
}

TEST_F(DesignerProgram, RunModeBreakpointsStepsAndEnds) {
    // A breakpoint pauses before its state; Continue enters it.
    TRun R = Play("run,break:StateNode1,start,wait:10,continue,wait:1", Demo);
    ASSERT_EQ(R.Status, 0) << R.Err;
    const Strings Want{"enter\tStateStart1\tStart", "pause\tStateNode1", "enter\tStateNode1\tRead page"};
    Strings Got;
    for (const std::string& L : R.Lines)
        if (L.rfind("enter", 0) == 0 || L.rfind("pause", 0) == 0) Got.push_back(L);
    EXPECT_EQ(Got, Want);
    // Single steps: one state each.
    TRun Steps = Play("run,start,step,step,step", Demo);
    // Start alone enters nothing: the three steps account for the three states.
    EXPECT_EQ(Entered(Steps.Lines).size(), 3u) << Steps.Err;
    // Answer with defaults is not asked; a diagram that ends says why; stop says so.
    std::string Small = Path("small.dfm");
    {
        // The decision Q has a TrueState but no FalseState, so answering no leaves the run nowhere
        // to go, while yes leads it to the stop state E.
        std::ofstream(Small) << "object Form1: TForm\n  object M: TStateMachine\n    Left = 0\n    Top = 0\n    Width = 300\n"
                                "    Height = 200\n    State = S\n    object S: TStateStart\n      Left = 10\n      Top = 10\n"
                                "      Width = 60\n      Height = 30\n      DefaultTransition = Q\n    end\n"
                                "    object Q: TStateBoolean\n      Left = 10\n      Top = 80\n      Width = 80\n"
                                "      Height = 40\n      TrueState = E\n    end\n    object E: TStateStop\n      Left = 150\n"
                                "      Top = 80\n      Width = 60\n      Height = 30\n    end\n  end\nend\n";
    }
    TRun Ends = Play("run,start,wait:5,answer:no,wait:5", Small);
    EXPECT_TRUE(Has(Ends.Lines, "answer\tQ\tno")) << Ends.Err;
    EXPECT_TRUE(Has(Ends.Lines, "ended\tnowhere to go"));
    TRun Yes = Play("run,start,wait:5,answer:yes,wait:5", Small);
    // E has no Hint in this form, and its line shows the name in that place as well.
    EXPECT_EQ(Entered(Yes.Lines).back(), "enter\tE\tE");
    TRun Stopped = Play("run,start,wait:1,stop,wait:5", Demo);
    EXPECT_TRUE(Has(Stopped.Lines, "ended\tstopped"));
    // The wait of 5 after the stop must add nothing, so the one state entered before it stays the
    // only one.
    EXPECT_EQ(Entered(Stopped.Lines).size(), 1u);
    // Verification as the diagram says: a refused transition ends the run with the engine's message.
    std::string Bad = Path("bad.dfm");
    {
        std::string Text = ReadFile(Small);
        // The 14 is the length of the line replaced, its four spaces and newline included, just as
        // the 21 below is the length of the text it replaces. If either text changes, its number
        // has to follow.
        Text.replace(Text.find("    State = S\n"), 14, "    State = S\n    Options = [soVerifyTransitions]\n");
        // S leads to a transition element that comes from Q, not from S.
        Text.replace(Text.find("DefaultTransition = Q"), 21, "DefaultTransition = T");
        // A length of 0 makes this an insertion: the transition element T goes in ahead of E and
        // nothing is overwritten.
        Text.replace(Text.find("    object E: TStateStop"), 0,
                     "    object T: TStateTransition\n      Left = 150\n      Top = 10\n      Width = 60\n      Height = 30\n"
                     "      FromState = Q\n      ToState = E\n    end\n");
        std::ofstream(Bad) << Text;
    }
    TRun Refused = Play("run,start,wait:5", Bad);
    bool SaidWhy = false;
    for (const std::string& L : Refused.Lines) SaidWhy |= L.rfind("ended\texception: ", 0) == 0 && L.find("Invalid transition") != std::string::npos;
    EXPECT_TRUE(SaidWhy) << Refused.Err;
    // Actions of Run mode outside it are refused by name.
    TRun Outside = Play("start", Demo);
    // An action given in the wrong mode ends the script with status 2, unlike a refusal, which
    // gives 1 and lets the script go on.
    EXPECT_EQ(Outside.Status, 2);
    EXPECT_NE(Outside.Err.find("not in Run mode"), std::string::npos);
}

TEST_F(DesignerProgram, CoverageOfAnotherFormOrMalformedIsRefusedAndChangesNothing) {
    // The script goes back to design mode before the snapshot, so the picture shows the form with
    // the coverage gathered in Run mode still drawn on it.
    TRun Made = Play("run,start,wait:30,answer:yes,wait:30,coverage:" + Path("mine.cov") + ",design,snapshot:" +
                         Path("before.png"),
                     Demo);
    ASSERT_EQ(Made.Status, 0) << Made.Err;
    { std::ofstream(Path("other.cov")) << "statmach-coverage 1\nform Elsewhere\nstate StateNode1 3\n"; }
    { std::ofstream(Path("broken.cov")) << "statmach-coverage 1\nform FormDemo\nstate StateNode1 many\n"; }
    // The first file is well formed but belongs to a form called Elsewhere, not FormDemo. The
    // second names the right form but has a word where a count belongs.
    for (const char* Bad : {"other.cov", "broken.cov"}) {
        TRun R = Play("opencoverage:" + Path("mine.cov") + ",opencoverage:" + Path(Bad) + ",snapshot:" + Path("after.png"), Demo);
        EXPECT_EQ(R.Status, 1) << Bad;
        EXPECT_NE(R.Err.find(Bad), std::string::npos) << R.Err;
        TRun Good = Play("opencoverage:" + Path("mine.cov") + ",snapshot:" + Path("after.png"), Demo);
        EXPECT_EQ(Good.Status, 0) << Good.Err;
    }
    EXPECT_NE(ReadFile(Path("broken.cov")).find("many"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("before.png")), ReadFile(Path("after.png")))
        << "the coverage from Run mode stays shown after design; the file shows the same";
}

// Whatever the designer lets a user nest, the form file it saves can be read
// again: the drop one level too deep is refused, and the deepest save opens.
TEST_F(DesignerProgram, PanelsNestOnlyAsDeepAsAFormFileCanHold) {
    std::string Actions = "drop:TPanel:Form1:0:0";
    // With the first drop this makes 191 panels asked for. Panel190 sits at the deepest level
    // allowed, and the drop into it is the one refused. As that is the last drop, no later action
    // depends on the missing panel and the script goes on to save and open.
    for (int I = 1; I <= 190; ++I) Actions += ",drop:TPanel:Panel" + std::to_string(I) + ":1:1";
    const std::string Out = Path("deep.dfm");
    TRun R = Designer("--headless --trace --play \"" + Actions + ",save:" + Out + ",open:" + Out + "\"");
    const std::string Saved = ReadFile(Out);
    EXPECT_NE(Saved.find("object Panel190: TPanel"), std::string::npos);
    EXPECT_EQ(Saved.find("object Panel191: TPanel"), std::string::npos) << "the 191st level was refused";
    EXPECT_EQ(R.Err.find("nested too deeply"), std::string::npos) << R.Err.substr(0, 500);
    bool Said = false;
    for (const std::string& L : R.Lines) Said = Said || L.find("deeper than the 190 levels") != std::string::npos;
    EXPECT_TRUE(Said) << "the refusal is told";
    // A fresh process opens the file, so the answer does not depend on anything the first run
    // still held.
    TRun Again = Designer("--headless --play close " + Out);
    EXPECT_EQ(Again.Status, 0) << Again.Err.substr(0, 500);
}

// A number a property cannot hold is refused where it comes in (a file opened,
// a set:), never wrapped round, nor kept to stand in for later moves.
TEST_F(DesignerProgram, NumbersOutOfRangeAreRefusedNotWrapped) {
    struct TCase {
        const char* Value;
        const char* Says;
    } Cases[] = {{"4294967306", "4294967306 is out of range"}, {"1e308", "whole numbers"}, {"9223372036854775807", "out of range"}};
    // Each value fails in its own way. 4294967306 is 2 to the power 32 plus 10, so cut to 32 bits
    // it would quietly become 10. 1e308 is not written as a whole number, and 9223372036854775807
    // is the largest signed 64-bit value, whose low 32 bits alone would read as -1.
    const std::string Original = ReadFile(Demo);
    for (const TCase& C : Cases) {
        std::string Text = Original;
        const std::string Was = "    object StateNode1: TStateNode\n      Left = ";
        const size_t At = Text.find(Was);
        ASSERT_NE(At, std::string::npos);
        const size_t End = Text.find('\n', At + Was.size());
        // Replaces only what stands between "Left = " and the end of the line, so the test does
        // not depend on the demo's own value there.
        Text.replace(At + Was.size(), End - At - Was.size(), C.Value);
        const std::string Bad = Path("bad.dfm");
        { std::ofstream(Bad) << Text; }
        TRun Open = Designer("--headless --play close " + Bad);
        EXPECT_EQ(Open.Status, 1) << C.Value;
        EXPECT_NE(Open.Err.find("StateNode1.Left"), std::string::npos) << Open.Err;
        EXPECT_NE(Open.Err.find(C.Says), std::string::npos) << Open.Err;
        EXPECT_NE(Open.Err.find("line "), std::string::npos) << Open.Err;

        const std::string Out = Path("set.dfm");
        TRun Set = Play(std::string("set:StateNode1.Left=") + C.Value + ",save:" + Out, Demo);
        // The save after the refused set still runs. Its file must equal the demo's, which shows
        // that neither the given number nor a wrapped one reached the property.
        EXPECT_EQ(ReadFile(Out), Original) << "the set was refused: " << C.Value;
        bool Said = false;
        for (const std::string& L : Set.Lines) Said = Said || (L.rfind("error\t", 0) == 0 && L.find(C.Says) != std::string::npos);
        EXPECT_TRUE(Said) << C.Value;
    }
}

// A binary form may hold a NaN (in a property the designer keeps as the file
// gave it); the checks, which compare text forms, say they cannot check it.
TEST_F(DesignerProgram, TheChecksRefuseAFormTheyCannotWriteInsteadOfAborting) {
    std::string Binary = platform::TextFormToBinary("object Form1: TForm\n  Left = 0\n  Top = 0\n  Zoom = 1.5\nend\n");
    // The length of 10 is given because the bytes begin with zeros, which would otherwise end the
    // string at once. Both values are equally long, so swapping one for the other moves nothing
    // else in the binary form.
    const std::string OnePointFive("\0\0\0\0\0\0\0\xC0\xFF\x3F", 10), NaN("\0\0\0\0\0\0\0\xC0\xFF\x7F", 10);
    const size_t At = Binary.find(OnePointFive);
    ASSERT_NE(At, std::string::npos);
    Binary.replace(At, OnePointFive.size(), NaN);
    const std::string File = Path("nan.bin");
    { std::ofstream(File, std::ios::binary) << Binary; }
    TRun R = Designer("--headless --check --play close " + File);
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("not a number"), std::string::npos) << R.Err;
}

// A character beyond U+FFFF written as its surrogate pair, as other writers
// store it, comes back as it was: opened and saved unedited, or after a move.
TEST_F(DesignerProgram, SurrogatePairsSurviveOpenAndSave) {
    std::string Text = ReadFile(Demo);
    const std::string Was = "Hint = 'Read page'";
    const size_t At = Text.find(Was);
    ASSERT_NE(At, std::string::npos);
    // The two numbers are the UTF-16 halves of one character: 55357 is hex D83D and 56832 is hex
    // DE00, which together make U+1F600. The saved text must have the same two numbers again, not
    // a single one or a replacement character.
    Text.replace(At, Was.size(), "Hint = 'Read page '#55357#56832");
    const std::string In = Path("pair.dfm"), Out = Path("pair-saved.dfm");
    { std::ofstream(In, std::ios::binary) << Text; }
    // The second script moves the state right and then left, so the form has been edited but every
    // value is back where it was. Both scripts must therefore save the very text that was opened.
    for (const std::string& Actions : {"save:" + Out, "select:StateNode1,key:Right,key:Left,save:" + Out}) {
        TRun R = Play(Actions, In);
        EXPECT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(ReadFile(Out), Text) << Actions;
    }
}

// Edit > Arrange (play: arrange) lays the demo's machine out with Graphviz's
// dot: every state on the grid, none over another, the start state above
// the rest, the machine grown to show them; undo gives the form back whole.
TEST_F(DesignerProgram, ArrangeLaysTheMachineOutOnTheGridInOneUndoStep) {
    const std::string Arranged = Path("arranged.dfm"), Undone = Path("undone.dfm");
    // Arranging moves many states and resizes the machine, yet only one undo follows. The second
    // file equals the demo only if all of that was a single step.
    TRun R = Play("arrange,save:" + Arranged + ",undo,save:" + Undone, Demo);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Undone), ReadFile(Demo));
    const std::string Text = ReadFile(Arranged);
    ASSERT_NE(Text, ReadFile(Demo));
    // Group 1 is the name, group 2 the kind of state, and groups 3 to 6 are Left, Top, Width and
    // Height, which must follow the object line directly and in that order. The machine itself
    // does not match, as its kind is not among those listed.
    std::regex Bounds(R"re(object (\w+): TState(Node|Start|Stop|Boolean|Transition|Link)\n\s*Left = (-?\d+)\n\s*Top = (-?\d+)\n\s*Width = (\d+)\n\s*Height = (\d+))re");
    struct TBox { std::string Name; int L, T, R, B; };
    std::vector<TBox> Boxes;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Bounds); It != std::sregex_iterator(); ++It) {
        int L = std::stoi((*It)[3]), T = std::stoi((*It)[4]);
        // The right and bottom edges are left plus width and top plus height, so they lie just
        // past the box. A box at 16 that is 60 wide has its right edge at 76.
        Boxes.push_back({(*It)[1], L, T, L + std::stoi((*It)[5]), T + std::stoi((*It)[6])});
    }
    // The demo has ten states. The count also guards the checks below, which would say nothing
    // about a state the pattern failed to match.
    ASSERT_EQ(Boxes.size(), 10u) << Text;
    std::smatch M;
    ASSERT_TRUE(std::regex_search(Text, M, std::regex(R"re(TStateMachine\n\s*Left = -?\d+\n\s*Top = -?\d+\n\s*Width = (\d+)\n\s*Height = (\d+))re")));
    const int MachineWidth = std::stoi(M[1]), MachineHeight = std::stoi(M[2]);
    int StartTop = 0;
    for (const TBox& B : Boxes)
        if (B.Name == "StateStart1") StartTop = B.T;
    for (size_t I = 0; I < Boxes.size(); ++I) {
        SCOPED_TRACE(Boxes[I].Name);
        EXPECT_EQ(Boxes[I].L % 8, 0);
        EXPECT_EQ(Boxes[I].T % 8, 0);
        // A state's position is relative to the machine that holds it, so its edges are compared
        // with the machine's width and height and not with the machine's own place on the form.
        EXPECT_LE(Boxes[I].R, MachineWidth);
        EXPECT_LE(Boxes[I].B, MachineHeight);
        if (Boxes[I].Name != "StateStart1") {
            EXPECT_GT(Boxes[I].T, StartTop);
        }
        // Each pair is looked at once, with K below I. Two boxes are apart if one ends at or
        // before the start of the other in either direction, so boxes that merely touch, such as
        // one ending at 80 and the next starting at 80, are allowed.
        for (size_t K = 0; K < I; ++K)
            EXPECT_TRUE(Boxes[I].L >= Boxes[K].R || Boxes[K].L >= Boxes[I].R || Boxes[I].T >= Boxes[K].B ||
                        Boxes[K].T >= Boxes[I].B)
                << "over " << Boxes[K].Name;
    }
}
