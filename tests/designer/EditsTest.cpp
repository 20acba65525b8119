// The designer's own edits, played headless: renaming (references and the
// handlers named after the old name follow; bad names are refused and change
// nothing; one undo step), aligning and sizing the selection to its first
// control, and finding a component by name or caption.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <regex>

#include "common/Programs.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/DesignerEdits.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "common/TestSupport.h"

namespace {

using testing_support::TRun;
using Strings = std::vector<std::string>;

// Tests open this form and compare saves with it byte for byte, so a script must save to a path of
// its own and never back to this one.
const std::string Demo = STATMACH_DEMO_DFM;

// The script goes inside double quotes so that blanks in it, as in 'Read page', stay within one
// argument. A script may therefore use single quotes but no double quote. With no File the
// designer starts on a form that scripts address as Form1.
TRun Play(const std::string& Actions, const std::string& File = "") {
    return testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --trace --play \"" + Actions + "\" " + File);
}

using testing_support::ReadFile;

// The whole line must match, tabs included. A trace line with one more field does not count.
bool Has(const Strings& Lines, const std::string& Line) { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); }

// The demo's form with StateNode1 renamed to To: every reference to it, and
// its own handler StateNode1EnterState, say the new name.
std::string DemoRenamed(const std::string& To) {
    // The word boundaries keep longer names such as StateNode10 as they are. The group is
    // optional: a plain StateNode1 leaves $1 empty and becomes To, while StateNode1EnterState
    // becomes To followed by EnterState. Any other name that merely begins with StateNode1 is not
    // matched, so the expected text leaves it alone.
    return std::regex_replace(ReadFile(Demo), std::regex(R"(\bStateNode1(EnterState)?\b)"), To + "$1");
}

// The integer property Name of the object Object in a saved text form; -1 when absent.
int Value(const std::string& Saved, const std::string& Object, const std::string& Name) {
    // The colon ends the name, so Button1 does not find Button10.
    size_t At = Saved.find("object " + Object + ":");
    if (At == std::string::npos) return -1;
    // The block is taken to end at the first "end" indented by two blanks, and its properties to
    // be indented by four. That holds only for objects placed directly on the form; Said works out
    // the indent and serves any depth.
    const size_t End = Saved.find("\n  end", At);
    const std::string Key = "\n    " + Name + " = ";
    size_t P = Saved.find(Key, At);
    // A key found beyond End belongs to a later object, so the property counts as absent here. The
    // -1 can stand for that because the tests expect no negative value.
    if (P == std::string::npos || P > End) return -1;
    return std::atoi(Saved.c_str() + P + Key.size());
}

using DesignerEdits = testing_support::FilesTest;

} // namespace

// Three spellings of the same edit, a bare value, a quoted value and the rename action, must save
// identical bytes. Comparing the whole file with DemoRenamed also proves that the rename touches
// nothing else in the form.
TEST_F(DesignerEdits, ARenameReachesEveryReferenceAndTheDefaultNamedHandler) {
    for (const std::string Way : {"set:StateNode1.Name=Reading", "set:StateNode1.Name='Reading'", "rename:StateNode1:Reading"}) {
        const std::string Out = Path("renamed.dfm");
        TRun R = Play(Way + ",save:" + Out, Demo);
        ASSERT_EQ(R.Status, 0) << Way << ": " << R.Err;
        EXPECT_EQ(ReadFile(Out), DemoRenamed("Reading")) << Way;
    }
}

// Each case prepares the demo with one edit, then renames StateNode1 to Reading and searches the
// saved text. The rename should carry a handler along only when its name is the old component name
// plus the event's default ending.
TEST_F(DesignerEdits, OnlyHandlersOfTheDefaultPatternFollowAndASharedOneFollowsEverywhere) {
    struct TCase {
        const char* Before;  // what is done before the rename
        Strings Want;        // lines the saved file holds after it
        Strings Not;         // and does not
    };
    // Want alone shows only that a line occurs at least once. In the shared case it is the absence
    // of StateNode1EnterState that proves both states were changed. The last case sets a Hint
    // merely to have a first edit that touches no handler, and it needs no forbidden text.
    const TCase Cases[] = {
        // A handler with a name of its own stays.
        {"set:StateNode1.OnEnterState=ReadPage", {"      OnEnterState = ReadPage\n"}, {"ReadingEnterState"}},
        // The default-named handler shared by another state is renamed on both.
        {"set:StateNode3.OnEnterState=StateNode1EnterState", {"      OnEnterState = ReadingEnterState\n"},
         {"StateNode1EnterState", "StateNode3EnterState"}},
        // Another state's default-named handler is not the renamed one's.
        {"set:StateNode2.Hint='x'", {"OnEnterState = StateNode2EnterState\n", "OnEnterState = ReadingEnterState\n"}, {}},
    };
    for (const TCase& C : Cases) {
        const std::string Out = Path("renamed.dfm");
        TRun R = Play(std::string(C.Before) + ",rename:StateNode1:Reading,save:" + Out, Demo);
        ASSERT_EQ(R.Status, 0) << C.Before << ": " << R.Err;
        const std::string Saved = ReadFile(Out);
        for (const std::string& W : C.Want) EXPECT_NE(Saved.find(W), std::string::npos) << C.Before << ": " << W;
        for (const std::string& N : C.Not) EXPECT_EQ(Saved.find(N), std::string::npos) << C.Before << ": " << N;
    }
}

// The names fail either as identifiers (leading digit, blank, empty, hyphen) or as duplicates.
// Duplicates are compared without regard to case, so statenode2 clashes with StateNode2, and the
// form's own name counts as taken too.
TEST_F(DesignerEdits, ANameThatIsNoIdentifierOrIsTakenIsRefusedAndNothingChanges) {
    struct TCase {
        const char* Name;
        const char* Says;
    };
    const TCase Cases[] = {
        {"2Pages", "not a valid name"},   {"'Read page'", "not a valid name"}, {"''", "not a valid name"},
        {"Read-page", "not a valid name"}, {"StateNode2", "unique in the form"}, {"statenode2", "unique in the form"},
        {"FormDemo", "unique in the form"}, {"formdemo", "unique in the form"},
    };
    for (const TCase& C : Cases) {
        const std::string Out = Path("refused.dfm");
        // The script goes on after a refused action: the save still runs and writes the unchanged
        // form, while the exit status of 1 keeps the refusal on record.
        TRun R = Play(std::string("set:StateNode1.Name=") + C.Name + ",save:" + Out, Demo);
        EXPECT_EQ(R.Status, 1) << C.Name;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << C.Name << ": " << R.Err;
        EXPECT_FALSE(Has(R.Lines, "modified")) << C.Name;
        // This also relies on a form that is opened and saved without edits coming back byte for
        // byte.
        EXPECT_EQ(ReadFile(Out), ReadFile(Demo)) << C.Name;
    }
    // Its own name in another case is no clash.
    const std::string Out = Path("case.dfm");
    // The component being renamed is left out of the duplicate check, or this would clash with
    // itself. The change of case still counts as a real rename: references and the handler, now
    // STATENODE1EnterState, take the new spelling.
    TRun R = Play("set:StateNode1.Name=STATENODE1,save:" + Out, Demo);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Out), DemoRenamed("STATENODE1"));
}

// Both files are saved within one run, since the redo needs the undo history of that session.
TEST_F(DesignerEdits, ARenameIsOneUndoStep) {
    const std::string Undone = Path("undone.dfm"), Redone = Path("redone.dfm");
    TRun R = Play("rename:StateNode1:Reading,undo,save:" + Undone + ",redo,save:" + Redone, Demo);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // One rename changes the component, its references and its handler, yet reports "modified"
    // once. The undo and the redo report it once each, which makes three; a count per changed
    // reference would give more.
    EXPECT_EQ(std::count(R.Lines.begin(), R.Lines.end(), "modified"), 3) << "the rename, its undo, its redo";
    EXPECT_EQ(ReadFile(Undone), ReadFile(Demo));
    EXPECT_EQ(ReadFile(Redone), DemoRenamed("Reading"));
}

// The bounds are set before anything is selected, and the three rectangles do not overlap, so each
// shift-click at 1,1 hits the button it names. The order of selection matters: Button1 comes first
// and is the one the others are measured by.
TEST_F(DesignerEdits, EachAlignCommandLinesUpOrSizesToTheFirstSelected) {
    // Button1 (10,20 100x30) is the first selected; Button2 (50,70 60x40); Button3 (200,150 80x20).
    const std::string Build =
        "drop:TButton:Form1:0:0,drop:TButton:Form1:0:0,drop:TButton:Form1:0:0,"
        "set:Button1.Left=10,set:Button1.Top=20,set:Button1.Width=100,set:Button1.Height=30,"
        "set:Button2.Left=50,set:Button2.Top=70,set:Button2.Width=60,set:Button2.Height=40,"
        "set:Button3.Left=200,set:Button3.Top=150,set:Button3.Width=80,set:Button3.Height=20,"
        "select:Button1,shiftclick:Button2:1:1,shiftclick:Button3:1:1,";
    struct TCase {
        const char* Kind;
        std::array<int, 4> B2, B3;  // left, top, width, height after
    };
    // Right edge: Button1 ends at 10+100=110, so Button3 goes to 110-80=30 and Button2 already
    // fits at 50. Vertical centre: 20+15=35, so the tops become 35-20=15 and 35-10=25. Across
    // keeps the outer two and evens the gaps: between 110 and 200 lie 90, less Button2's 60 leaves
    // 30, or 15 a side, hence 125. Down does the same: 150-50=100, less 40 leaves 60, or 30 a
    // side, hence 80.
    const TCase Cases[] = {
        {"left", {10, 70, 60, 40}, {10, 150, 80, 20}},     {"right", {50, 70, 60, 40}, {30, 150, 80, 20}},
        {"top", {50, 20, 60, 40}, {200, 20, 80, 20}},      {"bottom", {50, 10, 60, 40}, {200, 30, 80, 20}},
        {"hcenter", {30, 70, 60, 40}, {20, 150, 80, 20}},  {"vcenter", {50, 15, 60, 40}, {200, 25, 80, 20}},
        {"width", {50, 70, 100, 40}, {200, 150, 100, 20}}, {"height", {50, 70, 60, 30}, {200, 150, 80, 30}},
        {"across", {125, 70, 60, 40}, {200, 150, 80, 20}}, {"down", {50, 80, 60, 40}, {200, 150, 80, 20}},
    };
    const char* Names[] = {"Left", "Top", "Width", "Height"};
    for (const TCase& C : Cases) {
        const std::string Out = Path("aligned.dfm"), Undone = Path("undone.dfm"), Before = Path("before.dfm");
        // One run saves the form before the alignment, after it and after its undo. Comparing the
        // first with the last shows that a single undo takes back the changes to both other
        // buttons.
        TRun R = Play(Build + "save:" + Before + ",align:" + C.Kind + ",save:" + Out + ",undo,save:" + Undone);
        ASSERT_EQ(R.Status, 0) << C.Kind << ": " << R.Err;
        const std::string Saved = ReadFile(Out);
        for (int I = 0; I < 4; ++I) {
            // The first selected control is the reference and must keep its own bounds under every
            // command, across and down included.
            EXPECT_EQ(Value(Saved, "Button1", Names[I]), (std::array<int, 4>{10, 20, 100, 30})[I]) << C.Kind << " " << Names[I];
            EXPECT_EQ(Value(Saved, "Button2", Names[I]), C.B2[I]) << C.Kind << " Button2." << Names[I];
            EXPECT_EQ(Value(Saved, "Button3", Names[I]), C.B3[I]) << C.Kind << " Button3." << Names[I];
        }
        EXPECT_EQ(ReadFile(Undone), ReadFile(Before)) << C.Kind << ": one undo step";
    }
}

// Lining up needs at least two controls and spacing needs at least three, as there must be one
// between the outer two. So one selected state is too few for left, and two are too few for
// across.
TEST_F(DesignerEdits, AligningTooFewIsRefused) {
    for (const std::string Script : {"select:StateNode1,align:left", "select:StateNode1,shiftclick:StateNode2:2:2,align:across"}) {
        const std::string Out = Path("same.dfm");
        TRun R = Play(Script + ",save:" + Out, Demo);
        EXPECT_EQ(R.Status, 1) << Script;
        EXPECT_NE(R.Err.find("or more selected controls"), std::string::npos) << R.Err;
        EXPECT_EQ(ReadFile(Out), ReadFile(Demo)) << Script;
    }
    // An alignment that does not exist ends with status 2, which sets a wrong script apart from a
    // valid action that was refused with status 1.
    TRun R = Play("align:sideways", Demo);
    EXPECT_EQ(R.Status, 2);
}

// The search ignores case and accepts a part of the text. "node3" is found in a name, whereas
// "TURN PAGE" occurs in no part of the name StateNode2 and so must come from its caption.
TEST_F(DesignerEdits, FindSelectsTheFirstComponentWhoseNameOrCaptionHoldsTheText) {
    struct TCase {
        const char* Text;
        const char* Selected;
    };
    const TCase Cases[] = {{"node3", "StateNode3"}, {"TURN PAGE", "StateNode2"}, {"Reset", "StateNodeReset"}};
    for (const TCase& C : Cases) {
        TRun R = Play(std::string("find:") + C.Text, Demo);
        EXPECT_EQ(R.Status, 0) << C.Text << ": " << R.Err;
        EXPECT_TRUE(Has(R.Lines, std::string("select\t") + C.Selected)) << C.Text;
    }
    TRun R = Play("find:nowhere-at-all", Demo);
    // A search without a hit is a refused action, and its message repeats the text that was looked
    // for.
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("nowhere-at-all"), std::string::npos);
}

namespace {

// A machine with a state of every kind, nothing wired; StateNode1 48x32.
const std::string Kinds =
    "drop:TStateMachine:Form1:0:0,set:StateMachine1.Width=600,set:StateMachine1.Height=400,"
    "drop:TStateStart:StateMachine1:16:16,drop:TStateNode:StateMachine1:120:16,drop:TStateNode:StateMachine1:240:16,"
    "drop:TStateBoolean:StateMachine1:16:160,drop:TStateTransition:StateMachine1:160:160,"
    "drop:TStateLink:StateMachine1:300:160,drop:TStateStop:StateMachine1:420:160,"
    "set:StateNode1.Width=48,set:StateNode1.Height=32,";

// The value Property has in the block of Object in a saved text form; "" when it has none.
std::string Said(const std::string& Saved, const std::string& Object, const std::string& Property) {
    const size_t At = Saved.find("object " + Object + ":");
    // A missing object gives "?" and not "", so a misspelt or lost component cannot pass for one
    // whose property is merely unset.
    if (At == std::string::npos) return "?";
    // For an object on the first line rfind finds no newline and returns npos, and adding 1 wraps
    // that to 0, the start of the text.
    const size_t LineStart = Saved.rfind('\n', At) + 1;
    const std::string Indent = Saved.substr(LineStart, At - LineStart);
    // Only an "end" at the object's own indent closes the block; those of nested objects sit
    // deeper and do not match. With an indent of four, for a state inside a machine on the form,
    // the key below is looked for at six blanks, which also leaves out the properties of nested
    // objects.
    const size_t End = Saved.find("\n" + Indent + "end\n", At);
    const std::string Key = "\n" + Indent + "  " + Property + " = ";
    const size_t P = Saved.find(Key, At);
    if (P == std::string::npos || P > End) return "";
    const size_t From = P + Key.size();
    // The value runs to the end of its line and is returned as written, so a quoted string would
    // keep its quotes.
    return Saved.substr(From, Saved.find('\n', From) - From);
}

} // namespace

// A wire is stored as a reference property, and the kinds at both ends decide which. Each case
// starts from the unwired Kinds machine and checks the result twice, in the trace and in the saved
// file.
TEST_F(DesignerEdits, DraggingFromAStateSetsTheReferenceItsKindHas) {
    struct TCase {
        const char* Script;
        const char* Owner;
        const char* Property;
        const char* Target;
    };
    // A boolean fills TrueState first and FalseState second; ":other" picks the opposite of what
    // would come next, so it gives FalseState on a fresh boolean and TrueState when TrueState is
    // already set. Wiring a node to a transition is stored at the target, as the transition's
    // FromState. The port pressed in the last case lies at 55,-7, outside the 48x32 node: 7 beyond
    // its right edge and 7 above its top.
    const TCase Cases[] = {
        {"wire:StateStart1:StateNode1", "StateStart1", "DefaultTransition", "StateNode1"},
        {"wire:StateNode1:StateBoolean1", "StateNode1", "DefaultTransition", "StateBoolean1"},
        {"wire:StateNode1:StateStop1", "StateNode1", "DefaultTransition", "StateStop1"},
        {"wire:StateBoolean1:StateNode2", "StateBoolean1", "TrueState", "StateNode2"},
        {"wire:StateBoolean1:StateNode2,wire:StateBoolean1:StateStop1", "StateBoolean1", "FalseState", "StateStop1"},
        {"wire:StateBoolean1:StateNode2:other", "StateBoolean1", "FalseState", "StateNode2"},
        {"wire:StateBoolean1:StateNode2,wire:StateBoolean1:StateStop1:other", "StateBoolean1", "TrueState", "StateStop1"},
        {"wire:StateTransition1:StateNode2", "StateTransition1", "ToState", "StateNode2"},
        {"wire:StateNode1:StateTransition1", "StateTransition1", "FromState", "StateNode1"},
        {"wire:StateLink1:StateNode2", "StateLink1", "Destination", "StateNode2"},
        // The gesture itself, from the port off the top right corner.
        {"select:StateNode1,press:StateNode1:55:-7,move:StateNode2:4:4,release:StateNode2:4:4", "StateNode1",
         "DefaultTransition", "StateNode2"},
    };
    for (const TCase& C : Cases) {
        const std::string Out = Path("wired.dfm");
        TRun R = Play(Kinds + C.Script + ",save:" + Out);
        ASSERT_EQ(R.Status, 0) << C.Script << ": " << R.Err;
        EXPECT_TRUE(Has(R.Lines, std::string("wire\t") + C.Owner + "\t" + C.Property + "\t" + C.Target)) << C.Script;
        EXPECT_EQ(Said(ReadFile(Out), C.Owner, C.Property), C.Target) << C.Script;
    }
}

TEST_F(DesignerEdits, AWireIsOneUndoStep) {
    const std::string Before = Path("before.dfm"), Undone = Path("undone.dfm");
    // The "before" file is saved after the whole of Kinds has run, so the undo must take back the
    // wire alone and none of the drops or sizes made earlier.
    TRun R = Play(Kinds + "save:" + Before + ",wire:StateStart1:StateNode1,undo,save:" + Undone);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Undone), ReadFile(Before));
}

// The three cases are a source with no outgoing reference, a state wired to itself, and a drag let
// go over empty space. The point 580,380 is still inside the 600x400 machine, near its lower right
// corner and clear of the states.
TEST_F(DesignerEdits, AReleaseWhereNothingCanBeWiredChangesNothingAndSaysWhy) {
    struct TCase {
        const char* Script;
        const char* Says;
    };
    const TCase Cases[] = {
        {"wire:StateStop1:StateNode1", "leads nowhere"},
        {"wire:StateNode1:StateNode1", "cannot lead to itself"},
        {"select:StateNode1,press:StateNode1:55:-7,move:StateMachine1:580:380,release:StateMachine1:580:380",
         "released over no state"},
    };
    for (const TCase& C : Cases) {
        const std::string Before = Path("before.dfm"), After = Path("after.dfm");
        TRun R = Play(Kinds + "save:" + Before + "," + C.Script + ",save:" + After);
        std::string Told = R.Err;  // a refused action says it; a plain release traces it
        for (const std::string& L : R.Lines) Told += L + "\n";
        EXPECT_NE(Told.find(C.Says), std::string::npos) << C.Script << ": " << Told;
        EXPECT_EQ(ReadFile(After), ReadFile(Before)) << C.Script;
        bool Wired = false;
        // A position limit of 0 makes rfind a test for a prefix, so only lines that begin with
        // "wire" and a tab count. A line that mentions a wire in passing does not.
        for (const std::string& L : R.Lines) Wired = Wired || L.rfind("wire\t", 0) == 0;
        EXPECT_FALSE(Wired) << C.Script;
        // Over a state it cannot lead to, the pointer says so before the release; over nothing it does not.
        EXPECT_EQ(Has(R.Lines, "cursor\tcrNo"), std::string(C.Says) != "released over no state") << C.Script;
        // The check for an empty trace comes first because back() may not be called on an empty
        // vector.
        EXPECT_TRUE(R.Lines.empty() || R.Lines.back() != "cursor\tcrNo") << C.Script << ": the cursor is back after";
    }
}

TEST_F(DesignerEdits, AHandlerIsNamedByTheDefaultPatternAndTheDropDownOffersTheFormsOfItsSignature) {
    using namespace platform;
    // A headless window system has to be in place before forms are made, and the state classes
    // must be registered before the demo is read, since the reader creates components from the
    // class names in the text.
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    Application->Reset();
    statmach::RegisterStatmachClasses();
    auto* Form = new TForm(Application);
    {
        // The designer works on Form, so the inner block ends its life before Form is freed below.
        TFormDesigner D(Form);
        D.Open(ReadFile(Demo));
        TComponent* Node = Form->FindComponent("StateNode3");
        ASSERT_NE(Node, nullptr);
        // The default name is the component's name plus the event's name without its leading "On".
        EXPECT_EQ(DefaultMethodName(Node, "OnEnterState"), "StateNode3EnterState");
        EXPECT_EQ(DefaultMethodName(Form->FindComponent("Button1"), "OnClick"), "Button1Click");
        // The notify handlers of the form, sorted, each once; not those of other signatures.
        const std::vector<std::string> Offered = FormMethods(D.Stored(), Form, Node->ClassType().FindProperty("OnEnterState")->Signature);
        for (const char* Name : {"Button1Click", "StateNode1EnterState", "StateTransitionLoopTransition", "FormShow"})
            EXPECT_NE(std::find(Offered.begin(), Offered.end(), Name), Offered.end()) << Name;
        for (const char* Name : {"StateMachine1ChangeState", "FormClose"})
            EXPECT_EQ(std::find(Offered.begin(), Offered.end(), Name), Offered.end()) << Name;
        EXPECT_TRUE(std::is_sorted(Offered.begin(), Offered.end()));
        // A shared handler, then none: each one step.
        SetEventMethod(D, Node, "OnEnterState", "StateNode1EnterState");
        EXPECT_EQ(EventMethod(D.Stored(), Node, "OnEnterState"), "StateNode1EnterState");
        // An empty name detaches the handler. As this is a step of its own, the undo that follows
        // brings back the shared handler and not the state before both edits.
        SetEventMethod(D, Node, "OnEnterState", "");
        EXPECT_EQ(EventMethod(D.Stored(), Node, "OnEnterState"), "");
        D.Undo();
        // The component is looked up by name again after the undo, so the test does not depend on
        // the old pointer outliving it.
        EXPECT_EQ(EventMethod(D.Stored(), Form->FindComponent("StateNode3"), "OnEnterState"), "StateNode1EnterState");
        EXPECT_THROW(SetEventMethod(D, Form->FindComponent("StateNode3"), "OnEnterState", "not a name"), EComponentError);
        EXPECT_THROW(SetEventMethod(D, Form->FindComponent("StateNode3"), "OnNothing", "X"), EComponentError);
    }
    TObject::Free(Form);
    Application->Reset();
}

// Presses and moves name form points at every zoom: the player points where
// a person would on the zoomed picture and the point comes back through the
// window's mapping. At 50 % one window pixel covers two of the form, so the
// gestures whose exact point matters use points a pointer can reach there.
TEST_F(DesignerEdits, EditsByTheMouseAtHalfAndDoubleZoomSaveWhatTheySaveAtActualSize) {
    struct TCase {
        const char* What;
        std::string Edits;
        const char* Object;    // whose property the edit changes
        const char* Property;
    };
    // The grab handle sits on the node's corner at 48,32, and dragging it to 80,60 asks for 32
    // more in width and 28 in height. The rubber band uses even numbers throughout, so at 50 %
    // they halve exactly: 224,32 becomes 112,16 and 500,300 becomes 250,150.
    const TCase Cases[] = {
        {"a move by dragging", "press:StateNode2:10:10,move:StateNode2:50:90,release:StateNode2:50:90,", "StateNode2", "Top"},
        {"a resize by the grab handle", "select:StateNode1,press:StateNode1:48:32,move:StateNode1:80:60,release:StateNode1:80:60,",
         "StateNode1", "Height"},
        {"a wire by dragging from the port", "select:StateNode1,press:StateNode1:55:-7,move:StateNode2:4:4,release:StateNode2:4:4,",
         "StateNode1", "DefaultTransition"},
        {"a rubber band then align", "press:Form1:224:32,move:Form1:500:300,release:Form1:500:300,align:top,",
         "StateLink1", "Top"},
    };
    const std::string Before = Path("before.dfm");
    ASSERT_EQ(Play(Kinds + "save:" + Before).Status, 0);
    for (const TCase& C : Cases) {
        const std::string Plain = Path("plain.dfm");
        TRun R = Play(Kinds + C.Edits + "save:" + Plain);
        ASSERT_EQ(R.Status, 0) << C.What << ": " << R.Err;
        // This guards the comparison below. If the gesture had missed and changed nothing, the
        // zoomed and plain files would agree and the test would prove nothing.
        ASSERT_NE(Said(ReadFile(Plain), C.Object, C.Property), Said(ReadFile(Before), C.Object, C.Property)) << C.What;
        for (const std::string Zoom : {"50", "200"}) {
            const std::string Out = Path("zoomed.dfm");
            // The zoom is set before the machine is built, so the drops go through the scaled
            // mapping as well as the edits.
            R = Play("zoom:" + Zoom + "," + Kinds + C.Edits + "save:" + Out);
            ASSERT_EQ(R.Status, 0) << C.What << " at " << Zoom << ": " << R.Err;
            EXPECT_EQ(ReadFile(Out), ReadFile(Plain)) << C.What << " at " << Zoom << " %";
        }
    }
}

TEST_F(DesignerEdits, TheSameEditsAtEveryZoomSaveTheSameFile) {
    // One script mixes actions that name components with gestures that name points. The rename
    // comes after the wires, so StateNode1's new reference to StateNode2 has to follow it to
    // Reading at each zoom.
    const std::string Edits = "wire:StateStart1:StateNode1,select:StateNode1,press:StateNode1:55:-7,move:StateNode2:4:4,"
                              "release:StateNode2:4:4,rename:StateNode2:Reading,select:StateNode1,"
                              "shiftclick:StateBoolean1:2:2,align:top,";
    const std::string Plain = Path("plain.dfm");
    ASSERT_EQ(Play(Kinds + Edits + "save:" + Plain).Status, 0);
    for (const std::string Zoom : {"50", "200", "25", "400", "fit"}) {
        const std::string Out = Path("zoomed.dfm");
        TRun R = Play("zoom:" + Zoom + "," + Kinds + Edits + "save:" + Out);
        ASSERT_EQ(R.Status, 0) << Zoom << ": " << R.Err;
        EXPECT_TRUE(Has(R.Lines, "zoom\t" + (Zoom == "fit" ? std::string("100") : Zoom)));
        EXPECT_EQ(ReadFile(Out), ReadFile(Plain)) << Zoom;
    }
    // The accepted range is 25 to 400 with both ends included, as the loop above uses both. The
    // values just outside it, a word other than "fit" and a negative number end with status 2.
    for (const std::string Bad : {"24", "401", "big", "-100"}) EXPECT_EQ(Play("zoom:" + Bad).Status, 2) << Bad;
}

// The first wire from the boolean is taken on "yes" and leads over the transition, Reading and the
// two links to the stop. The second is taken on "no" and goes straight there, so the stop is
// entered either way and Reading only after "yes".
TEST_F(DesignerEdits, ADiagramWiredByDraggingAloneReadsBackOutsideDesignAndRunsToItsStop) {
    const std::string Out = Path("dragged.dfm");
    // A pair of links (out, then in) carries the way from StateNode2 to the stop.
    const std::string Wires =
        "drop:TStateLink:StateMachine1:300:260,wire:StateStart1:StateNode1,wire:StateNode1:StateBoolean1,"
        "wire:StateBoolean1:StateTransition1,wire:StateBoolean1:StateStop1,wire:StateTransition1:StateNode2,"
        "wire:StateNode2:StateLink1,wire:StateLink1:StateLink2,wire:StateLink2:StateStop1,rename:StateNode2:Reading,";
    for (const std::string Answer : {"yes", "no"}) {
        // The form is saved before "run", so the file holds the design. The first wait lets the
        // machine reach its question before the answer is given, and the second lets it finish.
        TRun R = Play(Kinds + Wires + "save:" + Out + ",run,start,wait:20,answer:" + Answer + ",wait:20");
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_TRUE(Has(R.Lines, "enter\tStateStop1\tStateStop1")) << Answer;
        EXPECT_EQ(Has(R.Lines, "enter\tReading\tReading"), Answer == "yes");
        for (const std::string& L : R.Lines) EXPECT_EQ(L.find("exception"), std::string::npos) << L;
    }
    using namespace platform;
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    Application->Reset();
    statmach::RegisterStatmachClasses();
    auto* Form = new TForm(Application);
    ReadComponentFromData(Form, ReadFile(Out));
    // The cast gives null both for a missing component and for one of another class, and the
    // assertion below stops the test before either pointer is used.
    auto* Node = dynamic_cast<statmach::TStateNode*>(Form->FindComponent("StateNode1"));
    auto* Transition = dynamic_cast<statmach::TStateTransition*>(Form->FindComponent("StateTransition1"));
    ASSERT_TRUE(Node && Transition);
    // Comparing pointers shows that the names in the file were resolved to the live components of
    // this form, the renamed one included.
    EXPECT_EQ(Node->DefaultTransition(), Form->FindComponent("StateBoolean1"));
    EXPECT_EQ(Transition->ToState(), Form->FindComponent("Reading"));
    TObject::Free(Form);
    Application->Reset();
}
