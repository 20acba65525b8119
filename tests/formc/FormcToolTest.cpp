// statmach-formc as the build runs it: the refusals (with the line and
// nothing written), the same bytes for the same form, no rewrite of an
// unchanged header, binary and text forms alike, the scaffold that never
// replaces a file, and the command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Programs.h"
#include "platform/Stream/FormData.h"

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TRun;

namespace {

using FormcTool = testing_support::FilesTest;

// Both paths come from macros the build defines. The data macro has to be a string literal,
// because the file name is joined to it by literal concatenation.
const std::string Formc = STATMACH_FORMC_PATH;
const std::string AllKinds = STATMACH_FORMC_DATA "/AllKinds.dfm";

// Reads in binary so that comparisons see the exact bytes. A file that cannot be opened gives an
// empty string rather than an error, so a missing output shows up as a failed comparison or
// search.
std::string Slurp(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, closed and flushed at the end of the
// statement, so a program started on the next line reads the whole text. The folder must already
// exist, since ofstream creates none.
void Spill(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

// A form of one machine holding Body (components at two spaces' indent).
std::string FormWith(const std::string& Body, const std::string& Class = "TSmall") {
    return "object Small: " + Class + "\n"           // line 1
           "  object Machine: TStateMachine\n"      // line 2
           + Body +                                 // line 3 on
           "  end\n"
           "end\n";
}

std::string Node(const std::string& Name, const std::string& Class = "TStateNode", const std::string& Handler = "") {
    return "    object " + Name + ": " + Class + "\n" + (Handler.empty() ? "" : "      OnEnterState = " + Handler + "\n") +
           "    end\n";
}

struct TBadForm {
    const char* What;
    std::string Form;
    std::string Message;  // what the error says, after "FILE: "
};

} // namespace

// Each case asks for both outputs, the header and the embedded source, so a refusal that came
// after one of them was written would be caught.
TEST_F(FormcTool, BadFormsAreRefusedWithTheLineAndNothingIsWritten) {
    const std::vector<TBadForm> Cases = {
        {"not a form", "hello\n", "line 1: "},
        {"unregistered class", FormWith(Node("Lamp", "TMystery")), "line 3: the component Lamp is a TMystery, a class that is not registered"},
        {"keyword component", FormWith(Node("Node1") + Node("delete")), "line 5: the component name 'delete' is a C++ keyword"},
        {"reserved component", FormWith(Node("__Node")), "line 3: the component name '__Node' is a name C++ reserves"},
        {"duplicate names", FormWith(Node("Node1") + Node("Node2") + Node("node1")),
         "line 7: two components are named node1 (the other at line 3)"},
        {"keyword handler", FormWith(Node("Node1", "TStateNode", "switch")), "line 4: the handler name 'switch' is a C++ keyword"},
        {"two signatures", FormWith(Node("Node1", "TStateNode", "Entered") + Node("Ask", "TStateBoolean", "Entered")),
         "line 7: the handler Entered serves events of two signatures: Ask.OnEnterState (statmach::TStateBoolean*, bool&) and "
         "Node1.OnEnterState at line 4 (platform::TObject*)"},
        {"handler spelt twice", FormWith(Node("Node1", "TStateNode", "Entered") + Node("Node2", "TStateNode", "ENTERED")),
         "line 7: the handler ENTERED is spelt Entered by Node1.OnEnterState at line 4"},
        {"component named as a handler", FormWith(Node("Node1", "TStateNode", "Ask") + Node("Ask", "TStateBoolean")),
         "line 6: the component Ask has the name of the handler Ask (Node1.OnEnterState at line 4)"},
        {"form of a component class", FormWith(Node("Node1"), "TForm"),
         "line 1: the form's class TForm is a component class; a designed form has a class of its own"},
        {"not a component", FormWith(Node("Face", "TFont")), "line 3: the component Face is a TFont, which cannot stand on a form"},
    };
    for (const TBadForm& C : Cases) {
        SCOPED_TRACE(C.What);
        // The cases share one input and one output name, and no output is removed between them. A
        // header wrongly written by one case therefore fails the later ones too; the first failure
        // is the one to look at.
        Spill(Path("bad.dfm"), C.Form);
        TRun R = RunProgram(Formc, Path("bad.dfm") + " -o " + Path("bad_form.h") + " --embed " + Path("bad_form.cpp"));
        // Status 1 is a form that was refused or could not be read; a wrong command line gives 2.
        EXPECT_EQ(R.Status, 1);
        EXPECT_NE(R.Err.find(Path("bad.dfm") + ": " + C.Message), std::string::npos) << R.Err;
        EXPECT_FALSE(fs::exists(Path("bad_form.h")));
        EXPECT_FALSE(fs::exists(Path("bad_form.cpp")));
    }
}

// What the compiler declares beside the class, and the namespaces it spells
// types with, are no names for the form's class, a component or a handler:
// the header would not compile. The identifier rule is the checks' too.
TEST_F(FormcTool, NamesThatCollideWithTheGeneratedCodeAreRefusedWithTheLine) {
    // The first four names are derived from the class TSmall, the default of FormWith, so changing
    // that default breaks them. The two reserved cases differ: '__x' has a double underscore,
    // while '_TSmall' has one underscore followed by a capital.
    const std::vector<TBadForm> Cases = {
        {"component named as the template", FormWith(Node("TSmallBaseOf")),
         "line 3: the component name 'TSmallBaseOf' is a name the generated header declares for the form TSmall"},
        {"component named as the base", FormWith(Node("Node1") + Node("TSmallBase")),
         "line 5: the component name 'TSmallBase' is a name the generated header declares for the form TSmall"},
        {"handler named as the registration", FormWith(Node("Node1", "TStateNode", "RegisterTSmallForm")),
         "line 4: the handler name 'RegisterTSmallForm' is a name the generated header declares for the form TSmall"},
        {"component named as the form's class", FormWith(Node("TSmall")),
         "line 3: the component name 'TSmall' is a name the generated header declares for the form TSmall"},
        {"form class platform", FormWith(Node("Node1"), "platform"),
         "line 1: the form's class 'platform' is a namespace the generated header uses"},
        {"form class std", FormWith(Node("Node1"), "std"), "line 1: the form's class 'std' is a namespace the generated header uses"},
        {"component std", FormWith(Node("std")), "line 3: the component name 'std' is a namespace the generated header uses"},
        {"handler statmach", FormWith(Node("Node1", "TStateNode", "statmach")),
         "line 4: the handler name 'statmach' is a namespace the generated header uses"},
        {"reserved handler", FormWith(Node("Node1", "TStateNode", "__x")), "line 4: the handler name '__x' is a name C++ reserves"},
        {"reserved form class", FormWith(Node("Node1"), "_TSmall"), "line 1: the form's class '_TSmall' is a name C++ reserves"},
    };
    for (const TBadForm& C : Cases) {
        SCOPED_TRACE(C.What);
        Spill(Path("bad.dfm"), C.Form);
        TRun R = RunProgram(Formc, Path("bad.dfm") + " -o " + Path("bad_form.h"));
        EXPECT_EQ(R.Status, 1);
        EXPECT_NE(R.Err.find(Path("bad.dfm") + ": " + C.Message), std::string::npos) << R.Err;
        EXPECT_FALSE(fs::exists(Path("bad_form.h")));
    }
}

// A binary form has no lines: its faults are placed by byte offset, and a name
// the text syntax could not even hold is refused too.
TEST_F(FormcTool, ANameThatIsNoIdentifierInABinaryFormIsRefusedWithItsOffset) {
    // The tree is built in memory because the name with a space could not be written as form text;
    // WriteBinaryForm then gives the bytes for the tool to read.
    platform::TFormObject Root;
    Root.ClassName = "TSmall";
    Root.Name = "Small";
    platform::TFormObject Child;
    Child.ClassName = "TStateMachine";
    Child.Name = "My Machine";
    Root.Children.push_back(Child);
    Spill(Path("bad.bin"), platform::WriteBinaryForm(Root));
    TRun R = RunProgram(Formc, Path("bad.bin") + " -o " + Path("bad_form.h"));
    EXPECT_EQ(R.Status, 1);
    // Only the presence of an offset is checked, not its number, so the test does not depend on
    // how the binary form is laid out.
    EXPECT_NE(R.Err.find(": byte offset "), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("the component name 'My Machine' is not a C++ identifier"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Path("bad_form.h")));
}

TEST_F(FormcTool, AnUnreadableFormIsAnErrorAndAnOldHeaderStays) {
    // An output from an earlier run is put in place first: a failed run must neither empty it nor
    // delete it.
    Spill(Path("old_form.h"), "old");
    TRun R = RunProgram(Formc, Path("missing.dfm") + " -o " + Path("old_form.h"));
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("missing.dfm"), std::string::npos) << R.Err;
    EXPECT_EQ(Slurp(Path("old_form.h")), "old");
}

TEST_F(FormcTool, TheSameFormGivesTheSameBytesAndAnUnchangedHeaderIsNotRewritten) {
    // Both runs use this same command line, so the second finds the first one's outputs at its own
    // target paths.
    const std::string Args = AllKinds + " -o " + Path("AllKinds_form.h") + " --embed " + Path("AllKinds_form.cpp");
    ASSERT_EQ(RunProgram(Formc, Args).Status, 0);
    const std::string Header = Slurp(Path("AllKinds_form.h")), Source = Slurp(Path("AllKinds_form.cpp"));
    EXPECT_NE(Header.find("Generated by statmach-formc"), std::string::npos);
    EXPECT_NE(Header.find("using TAllKindsBase = TAllKindsBaseOf<TAllKinds>;"), std::string::npos);
    EXPECT_NE(Header.find("virtual void AskEnterState(statmach::TStateBoolean* Sender, bool& Result) = 0;"), std::string::npos);
    // The outputs go into the test's own folder. If its path got into the header, the same form
    // would give different bytes in different places.
    EXPECT_EQ(Header.find(Dir.string()), std::string::npos) << "the header names no folder of this machine";

    // The outputs are set back by a day so that a rewrite shows plainly in their times; two runs
    // close together might otherwise carry the same time.
    const auto Old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(Path("AllKinds_form.h"), Old);
    fs::last_write_time(Path("AllKinds_form.cpp"), Old);
    ASSERT_EQ(RunProgram(Formc, Args).Status, 0);
    EXPECT_EQ(Slurp(Path("AllKinds_form.h")), Header);
    EXPECT_EQ(Slurp(Path("AllKinds_form.cpp")), Source);
    EXPECT_EQ(fs::last_write_time(Path("AllKinds_form.h")), Old) << "an unchanged header must keep its time";
    EXPECT_EQ(fs::last_write_time(Path("AllKinds_form.cpp")), Old);

    // A changed form changes the header, and only then is it written.
    std::string Changed = Slurp(AllKinds);
    // 17 is the length of "OnClick = Clicked": 7 for the event, 3 for " = ", 7 for the handler. If
    // the form no longer holds that text, find returns npos and replace throws, so the test fails
    // instead of going on with an unchanged form.
    Changed.replace(Changed.find("OnClick = Clicked"), 17, "OnClick = Checked");
    Spill(Path("AllKinds.dfm"), Changed);
    ASSERT_EQ(RunProgram(Formc, Path("AllKinds.dfm") + " -o " + Path("AllKinds_form.h")).Status, 0);
    // The header still carries the old time from above, so a different time proves that this run
    // wrote it.
    EXPECT_NE(fs::last_write_time(Path("AllKinds_form.h")), Old);
    EXPECT_NE(Slurp(Path("AllKinds_form.h")).find("virtual void Checked(platform::TObject* Sender) = 0;"), std::string::npos);
}

TEST_F(FormcTool, ABinaryFormGivesTheHeaderOfItsText) {
    ASSERT_EQ(RunProgram(Formc, AllKinds + " -o " + Path("text_form.h")).Status, 0);
    // The binary copy has a folder of its own so that it can keep the file name AllKinds.dfm. The
    // two runs then differ in the form's encoding, its folder and the output name, and none of
    // these may show in the header.
    fs::create_directories(Dir / "bin");
    Spill(Path("bin/AllKinds.dfm"), platform::TextFormToBinary(Slurp(AllKinds)));
    ASSERT_EQ(RunProgram(Formc, Path("bin/AllKinds.dfm") + " -o " + Path("binary_form.h")).Status, 0);
    EXPECT_EQ(Slurp(Path("binary_form.h")), Slurp(Path("text_form.h")));
}

TEST_F(FormcTool, TheScaffoldIsWrittenOnceAndNeverReplaced) {
    TRun First = RunProgram(Formc, AllKinds + " --scaffold " + Dir.string());
    ASSERT_EQ(First.Status, 0) << First.Err;
    const std::string Unit = Slurp(Path("Unit.h"));
    EXPECT_NE(Unit.find("#include \"AllKinds_form.h\""), std::string::npos);
    EXPECT_NE(Unit.find("class TAllKinds : public TAllKindsBase {"), std::string::npos);
    EXPECT_NE(Unit.find("    void Entered(platform::TObject* Sender) override;"), std::string::npos);
    EXPECT_NE(Unit.find("protected:\n    ~TAllKinds() override = default;"), std::string::npos)
        << "a registered component class's destructor is protected";
    EXPECT_NE(Slurp(Path("Unit.cpp")).find("void TAllKinds::Entered(platform::TObject*) {}"), std::string::npos);

    // Unit.cpp now differs from what the tool would write, so the second run cannot replace it
    // unnoticed. The refusal names Unit.h, yet both files must stay as they were.
    Spill(Path("Unit.cpp"), "// mine\n");
    TRun Again = RunProgram(Formc, AllKinds + " --scaffold " + Dir.string());
    EXPECT_EQ(Again.Status, 1);
    EXPECT_NE(Again.Err.find("Unit.h is already there"), std::string::npos) << Again.Err;
    EXPECT_EQ(Slurp(Path("Unit.cpp")), "// mine\n");
    EXPECT_EQ(Slurp(Path("Unit.h")), Unit);
}

TEST_F(FormcTool, AWrongCommandLineIsStatusTwo) {
    // In order: no arguments, no output asked for, -o without its value, an unknown option, two
    // forms, and --scaffold combined with -o and then with --embed. The first element is spelt as
    // a std::string because the list's type is deduced and a bare literal would not match the
    // others.
    for (const std::string& Args : {std::string(""), AllKinds, AllKinds + " -o", AllKinds + " --frobnicate",
                                    AllKinds + " " + AllKinds + " -o x.h", AllKinds + " -o x.h --scaffold " + Dir.string(),
                                    AllKinds + " --scaffold " + Dir.string() + " --embed x.cpp"}) {
        TRun R = RunProgram(Formc, Args);
        EXPECT_EQ(R.Status, 2) << Args;
        EXPECT_NE(R.Err.find("usage: statmach-formc"), std::string::npos) << Args;
    }
    // Two of the command lines name a real folder for the scaffold, so they must be refused before
    // anything is written there.
    EXPECT_FALSE(fs::exists(Path("Unit.h")));
}
