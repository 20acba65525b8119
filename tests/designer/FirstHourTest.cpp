// What a person meets in the designer's first hour, headless: saves that
// never write over another kind of file and offer a name of their own kind,
// the form's own class set in the designer, a machine dropped from the
// palette that shows at run time, a paste beside what was copied, an event's
// row in the inspector and the record a handler named there makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "FileKinds.h"
#include "Inspect.h"
#include "Session.h"
#include "common/Programs.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/DesignerEdits.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/StoredForm.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace designer;

namespace {

using testing_support::TRun;

// The program runs as a separate process, so a test learns what happened only from its exit
// status, its output and the files it saved.
TRun Play(const std::string& Actions, const std::string& File = "") {
    return testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --trace --play \"" + Actions + "\" " + File);
}

// Binary mode keeps line ends as they are, which the byte comparisons need. A file that cannot be
// opened reads as an empty string, so a save that never happened shows up as a mismatch.
std::string ReadFile(const std::string& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the text is complete on disk
// before the next call looks at it. An existing file is replaced.
void WriteFile(const std::string& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }

bool Has(const Strings& Lines, const std::string& Line) { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); }

using FirstHour = testing_support::FilesTest;

// A machine with a start and a stop, wired: it runs to its end.
const std::string TwoStates =
    "drop:TStateMachine:Form1:0:0,set:StateMachine1.Width=300,set:StateMachine1.Height=200,"
    "drop:TStateStart:StateMachine1:16:16,drop:TStateStop:StateMachine1:16:144,"
    "set:StateStart1.DefaultTransition=StateStop1,";

} // namespace

// The check refuses only when the target is recognised as another kind that the designer itself
// writes. An unknown text file, a folder, an empty file and a path that does not exist yet all
// pass and are left to the code that does the writing.
TEST_F(FirstHour, ASaveNeverReplacesAFileOfAnotherKind) {
    WriteFile(Path("vending.dfm"), "object Vending: TVending\nend\n");
    WriteFile(Path("old.cov"), "statmach-coverage 1\n");
    WriteFile(Path("notes.txt"), "my notes\n");
    WriteFile(Path("empty"), "");
    struct TCase {
        const char* What;
        std::string File;
        TFileKind Kind;
        bool Refused;
    };
    const TCase Cases[] = {
        {"coverage over a form", Path("vending.dfm"), fkCoverage, true},
        {"a picture over a form", Path("vending.dfm"), fkPicture, true},
        {"a header over a form", Path("vending.dfm"), fkHeader, true},
        {"a form over a coverage file", Path("old.cov"), fkForm, true},
        {"what the designer does not write is the writer's to judge", Path("notes.txt"), fkCoverage, false},
        {"a folder is the writer's to refuse", Dir.string(), fkForm, false},
        {"coverage over coverage", Path("old.cov"), fkCoverage, false},
        {"a form over a form", Path("vending.dfm"), fkForm, false},
        {"a new file", Path("new.cov"), fkCoverage, false},
        {"an empty file", Path("empty"), fkRecording, false},
    };
    for (const TCase& C : Cases) {
        bool Threw = false;
        try {
            // The exception is caught by hand because its message is checked as well. An exception
            // of another type is not caught here and fails the test.
            CheckSaveTarget(C.File, C.Kind);
        } catch (const platform::Exception& E) {
            Threw = true;
            EXPECT_NE(E.Message().find("not written over"), std::string::npos) << C.What << ": " << E.Message();
        }
        EXPECT_EQ(Threw, C.Refused) << C.What;
    }
}

// Only a dot within the file name starts an extension: the one in the folder "a.b" is kept and
// ".cov" is added after it. A leading dot belongs to the name, so ".hidden" becomes ".hidden.cov".
// A form without a path gets the name "untitled".
TEST_F(FirstHour, EachSaveOffersTheFormsNameWithItsOwnExtension) {
    EXPECT_EQ(ProposedPath("/work/vending.dfm", fkCoverage), "/work/vending.cov");
    EXPECT_EQ(ProposedPath("vending.dfm", fkRecording), "vending.trace");
    EXPECT_EQ(ProposedPath("vending.dfm", fkPicture), "vending.png");
    EXPECT_EQ(ProposedPath("a.b/vending", fkCoverage), "a.b/vending.cov");
    EXPECT_EQ(ProposedPath("/x/.hidden", fkCoverage), "/x/.hidden.cov");
    EXPECT_EQ(ProposedPath("", fkCoverage), "untitled.cov");
}

// The same rule seen from outside: the form is open in the designer and is also named as the
// target of the coverage. The run must end with status 1 and leave every byte of the form in
// place, while a target beside it is accepted.
TEST_F(FirstHour, CoverageSavedOverTheFormIsRefusedAndTheFormKept) {
    const std::string Form = Path("vending.dfm");
    TRun Made = Play(TwoStates + "save:" + Form);
    ASSERT_EQ(Made.Status, 0) << Made.Err;
    const std::string Before = ReadFile(Form);
    TRun R = Play("run,start,wait:5,coverage:" + Form, Form);
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("holds a form, not a coverage file"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadFile(Form), Before);
    TRun Beside = Play("run,start,wait:5,coverage:" + Path("vending.cov"), Form);
    EXPECT_EQ(Beside.Status, 0) << Beside.Err;
    // A search limited to position 0 tests how the file begins, so the coverage mark must be the
    // very first text in it.
    EXPECT_EQ(ReadFile(Path("vending.cov")).rfind("statmach-coverage", 0), 0u);
}

TEST_F(FirstHour, TheFormsClassIsSetInTheDesignerAndTheCompilerTakesIt) {
    const std::string Form = Path("vending.dfm");
    // "header" is given no path and writes vending_form.h next to vending.dfm. It therefore has to
    // follow the save, which gives the form its place.
    TRun R = Play(TwoStates + "class:TVending,save:" + Form + ",header");
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Only the class after the colon changes; the form is still named Form1.
    EXPECT_EQ(ReadFile(Form).rfind("object Form1: TVending\n", 0), 0u) << ReadFile(Form);
    EXPECT_NE(ReadFile(Path("vending_form.h")).find("TVending"), std::string::npos);
    // The form compiler is a program of its own, so its status of 0 shows that the saved file is
    // acceptable to a reader other than the designer.
    TRun Formc = testing_support::RunProgram(STATMACH_FORMC_PATH, Form + " -o " + Path("formc.h"));
    EXPECT_EQ(Formc.Status, 0) << Formc.Err;
    // One undo step takes it back.
    TRun Undone = Play("class:TVending,undo,save:" + Path("undone.dfm"));
    ASSERT_EQ(Undone.Status, 0) << Undone.Err;
    EXPECT_EQ(ReadFile(Path("undone.dfm")).rfind("object Form1: TForm\n", 0), 0u);
}

// A class name must be an identifier and must differ from the known component classes, from the
// form's own name and from the names of its components. The last case needs TwoStates, which puts
// a StateStart1 on the form.
TEST_F(FirstHour, AClassThatCannotBeTheFormsIsRefusedSayingWhy) {
    const struct {
        const char* Name;
        const char* Why;
    } Cases[] = {
        {"TStateMachine", "is a component class"},
        {"TForm", "is a component class"},
        {"1Vending", "not an identifier"},
        {"T-Vending", "not an identifier"},
        {"Form1", "the form's own name"},
        {"StateStart1", "a component of the form is named"},
    };
    for (const auto& C : Cases) {
        // The save still runs after the refusal, and its first line must show the class as it was,
        // TForm.
        TRun R = Play(TwoStates + "class:" + C.Name + ",save:" + Path("f.dfm"));
        EXPECT_EQ(R.Status, 1) << C.Name;
        EXPECT_NE(R.Err.find(C.Why), std::string::npos) << C.Name << ": " << R.Err;
        EXPECT_EQ(ReadFile(Path("f.dfm")).rfind("object Form1: TForm\n", 0), 0u) << C.Name;
    }
}

// The offer is the letter T followed by the form's new name, so Vending gives TVending. It appears
// as a line in the trace; nothing here takes it up.
TEST_F(FirstHour, RenamingTheFormOffersItsClassTheNewName) {
    TRun R = Play("rename:Form1:Vending");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(Has(R.Lines, "offer\tclass\tTVending"));
    // A class of the user's own choosing is not offered to change.
    TRun Own = Play("class:TMachineWindow,rename:Form1:Vending");
    ASSERT_EQ(Own.Status, 0) << Own.Err;
    EXPECT_FALSE(Has(Own.Lines, "offer\tclass\tTVending"));
}

TEST_F(FirstHour, AMachineDroppedFromThePaletteShowsAtRunTime) {
    const std::string Form = Path("shown.dfm");
    TRun R = Play(TwoStates + "save:" + Form);
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Saved = ReadFile(Form);
    // The saved text must state both the options and the visibility. A machine made by code starts
    // hidden, as the end of this test shows, so a file that left out Visible would give a machine
    // nobody can see.
    EXPECT_NE(Saved.find("Options = [soInteractive, soVerifyTransitions]"), std::string::npos) << Saved;
    EXPECT_NE(Saved.find("Visible = True"), std::string::npos) << Saved;
    // The ordinary reader, as a program reads it: the machine is there to see.
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    // The classes are registered before reading, because the reader has to create a TStateMachine
    // from its name in the file.
    platform::Application->Reset();
    statmach::RegisterStatmachClasses();
    auto* Read = new platform::TForm(platform::Application);
    platform::ReadComponentFromData(Read, Saved);
    auto* M = dynamic_cast<statmach::TStateMachine*>(Read->FindComponent("StateMachine1"));
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(M->Visible());
    EXPECT_TRUE(M->Options().Contains(statmach::soInteractive));
    platform::TObject::Free(Read);
    // A machine made by code is hidden, as before.
    auto* Made = new platform::TForm(platform::Application);
    // The constructor alone leaves the machine hidden, so the visibility checked above comes from
    // the saved file and not from a default.
    auto* Plain = new statmach::TStateMachine(Made);
    EXPECT_FALSE(Plain->Visible());
    platform::TObject::Free(Made);
    platform::Application->Reset();
}

// The machine is selected before pasting, so the copies land inside it, beside the original. Each
// paste moves on by 8 in both directions: 40,40 is followed by 48,48 and then 56,56, and the
// copies take the next free names.
TEST_F(FirstHour, APasteLandsBesideWhatWasCopiedNotOnIt) {
    const std::string Form = Path("pasted.dfm");
    TRun R = Play(TwoStates + "set:StateStart1.Left=40,set:StateStart1.Top=40,select:StateStart1,key:Ctrl+C,"
                              "select:StateMachine1,key:Ctrl+V,key:Ctrl+V,save:" + Form);
    ASSERT_EQ(R.Status, 0) << R.Err;
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    statmach::RegisterStatmachClasses();
    auto* Read = new platform::TForm(platform::Application);
    platform::ReadComponentFromData(Read, ReadFile(Form));
    auto Place = [&](const char* Name) {
        auto* C = dynamic_cast<platform::TControl*>(Read->FindComponent(Name));
        // A component that is missing or is no control gives -1,-1, so the comparison fails with a
        // readable value and no null pointer is followed.
        return C ? std::make_pair(C->Left(), C->Top()) : std::make_pair(-1, -1);
    };
    EXPECT_EQ(Place("StateStart1"), std::make_pair(40, 40));
    EXPECT_EQ(Place("StateStart2"), std::make_pair(48, 48));
    EXPECT_EQ(Place("StateStart3"), std::make_pair(56, 56)) << "a second paste goes on down";
    platform::TObject::Free(Read);
    platform::Application->Reset();
}

// SharedValue answers in two parts: the text to show, and through Mixed whether the components
// differ. The flag is needed because an empty text could also be a value they share.
TEST_F(FirstHour, SeveralSelectedShowAValueOnlyWhereTheyShareIt) {
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    statmach::RegisterStatmachClasses();
    auto* Form = new platform::TForm(platform::Application);
    auto* M = new statmach::TStateMachine(Form);
    M->SetParent(Form);
    auto* A = new statmach::TStateNode(Form);
    auto* B = new statmach::TStateNode(Form);
    for (auto* S : {A, B}) S->SetParent(M);
    A->SetHint("Insert coin");
    B->SetHint("Dispense");
    // The bounds agree in width and differ in left, which gives one shared and one mixed number to
    // ask for.
    A->SetBounds(0, 0, 80, 40);
    B->SetBounds(100, 0, 80, 40);
    const std::vector<platform::TComponent*> Both{A, B};
    bool Mixed = false;
    EXPECT_EQ(SharedValue(Both, "Hint", Mixed), "");
    EXPECT_TRUE(Mixed) << "two captions are not the first one's";
    // Mixed is still true from the call before, so the false expected next shows that each call
    // sets the flag anew.
    EXPECT_EQ(SharedValue(Both, "Width", Mixed), "80");
    EXPECT_FALSE(Mixed);
    EXPECT_EQ(SharedValue(Both, "Left", Mixed), "");
    EXPECT_TRUE(Mixed);
    SharedValue(Both, "NoSuchProperty", Mixed);
    EXPECT_TRUE(Mixed) << "what they do not all have is no shared value";
    B->SetHint("Insert coin");
    // The same property turns from mixed to shared once the second hint is made equal, so the
    // answer follows the current values.
    EXPECT_EQ(SharedValue(Both, "Hint", Mixed), "Insert coin");
    EXPECT_FALSE(Mixed);
    platform::TObject::Free(Form);
    platform::Application->Reset();
}

// An event's row in the inspector: it offers the form's handlers of the
// event's kind and proposes the one name the default pattern gives (the
// pattern a rename follows); naming a handler is one undo step, told to the
// trace; a name no handler can have is refused and changes nothing.
TEST_F(FirstHour, AnEventRowOffersTheFormsHandlersOfItsKindAndProposesTheDefaultName) {
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    {
        // The stream is declared before the session that writes to it, so it is destroyed after
        // it.
        std::ostringstream Trace;
        TSession Session;
        Session.SetTrace(&Trace);
        Session.OpenData(ReadFile(STATMACH_DEMO_DFM), "Unit1.dfm");
        platform::TComponent* Node = Session.Find("StateNode2");
        ASSERT_NE(Node, nullptr);
        struct TCase {
            const char* Event;
            std::string Current, Proposed;
            Strings Offered, NotOffered;
        } Cases[] = {
            {"OnExitState", "", "StateNode2ExitState", {"StateNode1EnterState", "StateNode2EnterState", "Button1Click"},
             {"FormClose", "StateMachine1ChangeState"}},
            {"OnEnterState", "StateNode2EnterState", "StateNode2EnterState", {"StateNode2EnterState", "FormShow"}, {"FormClose"}},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Event);
            const TEventOffer Offer = EventOffer(Session, Node, C.Event);
            EXPECT_EQ(Offer.Current, C.Current);
            EXPECT_EQ(Offer.Proposed, C.Proposed);
            // The proposal must be the very name DefaultMethodName gives. If the two drifted
            // apart, a later rename would no longer recognise the proposed handler as one of the
            // default pattern.
            EXPECT_EQ(Offer.Proposed, platform::DefaultMethodName(Node, C.Event)) << "one naming rule";
            for (const std::string& Name : C.Offered) EXPECT_TRUE(Has(Offer.Handlers, Name)) << Name;
            for (const std::string& Name : C.NotOffered) EXPECT_FALSE(Has(Offer.Handlers, Name)) << Name;
            EXPECT_TRUE(std::is_sorted(Offer.Handlers.begin(), Offer.Handlers.end()));
        }
        // The proposal taken: one step, which one undo takes back.
        const std::string Before = Trace.str();
        NameHandler(Session, Node, "OnExitState", "StateNode2ExitState");
        EXPECT_EQ(EventOffer(Session, Node, "OnExitState").Current, "StateNode2ExitState");
        // The search starts at the length the trace had before the call, so only lines written by
        // this step can satisfy it.
        EXPECT_NE(Trace.str().find("handler\tStateNode2\tOnExitState\tStateNode2ExitState\n", Before.size()), std::string::npos)
            << Trace.str().substr(Before.size());
        ASSERT_TRUE(Session.Designer().Undo());
        // The component is found by name again after the undo; the pointer from before it is not
        // used any more.
        Node = Session.Find("StateNode2");
        EXPECT_EQ(EventOffer(Session, Node, "OnExitState").Current, "");
        EXPECT_EQ(EventOffer(Session, Node, "OnEnterState").Current, "StateNode2EnterState") << "the step before it is kept";
        // A shared one, then none.
        NameHandler(Session, Node, "OnExitState", "StateNode1EnterState");
        EXPECT_EQ(EventOffer(Session, Node, "OnExitState").Current, "StateNode1EnterState");
        // An empty name removes the handler and is accepted, unlike the invalid names tried below.
        NameHandler(Session, Node, "OnExitState", "");
        EXPECT_EQ(EventOffer(Session, Node, "OnExitState").Current, "");
        // Refused, saying why; nothing changes.
        for (const char* Bad : {"not a name", "delete", "9Lives"}) {
            SCOPED_TRACE(Bad);
            // The three names fail in different ways: a blank inside, a C++ keyword, and a digit
            // at the start. The event was cleared just before, so an empty Current afterwards
            // shows that none of them was stored.
            EXPECT_THROW(NameHandler(Session, Node, "OnExitState", Bad), platform::Exception);
            EXPECT_EQ(EventOffer(Session, Node, "OnExitState").Current, "");
        }
    }
    // Messages still queued when the session ends are handled here, before the application is
    // reset for the next test.
    platform::Application->ProcessMessages();
    platform::Application->Reset();
}

// A state dropped since the form was read has no record of the file's: the
// first handler named for it makes one, which names the state's class as a
// record read from the file does (the tree showed "StateNode4: " for it, the
// class name gone, until the form was read again).
TEST_F(FirstHour, AHandlerNamedForADroppedStateKeepsItsClassInTheFormsRecord) {
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    platform::Application->Reset();
    {
        TSession Session;
        Session.OpenData(ReadFile(STATMACH_DEMO_DFM), "Unit1.dfm");
        platform::TFormDesigner& D = Session.Designer();
        platform::TComponent* Dropped = D.DropComponent("TStateNode", platform::TPoint{200, 250});
        ASSERT_NE(Dropped, nullptr);
        // This is the starting point the test depends on: without it, the record found further
        // down could be one that was there all along.
        ASSERT_EQ(D.Stored().Find(Dropped), nullptr) << "a dropped state has no record of the file's";
        // Naming the handler is what creates the record, and from then on the record has to carry
        // the class name as well as the event.
        NameHandler(Session, Dropped, "OnEnterState", platform::DefaultMethodName(Dropped, "OnEnterState"));
        const platform::TStoredComponent* Record = D.Stored().Find(Dropped);
        ASSERT_NE(Record, nullptr);
        EXPECT_EQ(Record->ClassName, "TStateNode");
        // The form as written says the same.
        const std::string Saved = Path("dropped.dfm");
        Session.Save(Saved);
        const std::string Text = ReadFile(Saved);
        // The name is taken from the component and not written out, so the test does not depend on
        // which number the drop was given.
        EXPECT_NE(Text.find("object " + Dropped->Name() + ": TStateNode"), std::string::npos) << Text;
        EXPECT_NE(Text.find("OnEnterState = " + Dropped->Name() + "EnterState"), std::string::npos) << Text;
    }
    platform::Application->ProcessMessages();
    platform::Application->Reset();
}
