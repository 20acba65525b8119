// statmach-export --from-scxml with compound states, as users run it: each
// compound a sub-state running a machine of its own; the nested forms there
// and back byte for byte; hand-written nested files made forms the checker
// takes; what a diagram cannot say refused with its line, nesting however
// deep among it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/CheckCases.h"
#include "common/Programs.h"

using check_cases::Control;
using check_cases::Form;
using check_cases::Machine;
using testing_support::RunProgram;
using testing_support::TRun;

namespace {

using ScxmlNest = testing_support::FilesTest;

// Arguments reach the shell as they stand, so callers quote each path. The result carries the exit
// status and the error text that the tests look at.
TRun Export(const std::string& Arguments) { return RunProgram(STATMACH_EXPORT_PATH, Arguments); }

// Binary mode matters for the byte comparisons below: no line end is changed on the way to the
// file.
void Write(const std::string& Path, const std::string& Data) { std::ofstream(Path, std::ios::binary) << Data; }

// Gives an empty string when the file is missing, which the callers have to tell from a real form.
std::string Read(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

// Meant for paths without a single quote in them, as one would end the quoting early.
std::string Quote(const std::string& S) { return "'" + S + "'"; }

const std::string Data = STATMACH_TEST_DATA_DIR;

// Three levels: a loop through a sub-state with history, whose sub-machine
// (hidden, with handlers, a current state of its own) runs a third.
std::string ThreeLevels() {
    // The machines differ in what they set, so that a property lost or added on the way shows in
    // the bytes: Top passes a State but no Options, Mid passes a State, one option and a handler,
    // and Deep passes an empty option set and no State.
    return Form(
        Machine("Top",
                Control("T1", "TStateStart", 10, 10, {"Hint = 'Begin'", "DefaultTransition = S1"}) +
                    Control("S1", "TStateSubmachine", 100, 10,
                            {"Hint = 'Checkout'", "OnEnterState = S1Enter", "DefaultTransition = Again",
                             "Submachine = Mid", "History = True"},
                            105, 73) +
                    Control("Again", "TStateBoolean", 100, 120, {"TrueState = S1", "FalseState = TStop"}) +
                    Control("TStop", "TStateStop", 190, 10),
                {"State = T1"}) +
        Machine("Mid",
                Control("M1", "TStateStart", 10, 10, {"DefaultTransition = S2"}) +
                    Control("S2", "TStateSubmachine", 100, 10, {"DefaultTransition = MStop", "Submachine = Deep"}) +
                    Control("MStop", "TStateStop", 190, 10),
                {"State = S2", "Options = [soVerifyTransitions]", "OnChangeState = MidChange"}) +
        Machine("Deep",
                Control("D1", "TStateStart", 10, 10, {"DefaultTransition = D2"}) +
                    Control("D2", "TStateNode", 100, 10, {"DefaultTransition = DStop"}) +
                    Control("DStop", "TStateStop", 190, 10),
                {"Options = []"}));
}

// A form exported and imported back is the same file, byte for byte, and so
// is its export again: three levels, and the nested forms of the tests and
// the guide.
TEST_F(ScxmlNest, NestedFormsThereAndBackAreByteIdentical) {
    // Form is the text itself, since some rows are built here and others read from files.
    struct TRow {
        std::string Title, Form;
    } Rows[] = {
        {"three levels, history, handlers, hidden machines", ThreeLevels()},
        {"the form compiler's nested form", Read(Data + "/formc/Nested.dfm")},
        {"the guide's sub-diagram", Read(std::string(STATMACH_DOCS_DIR) + "/images/sub-diagram.dfm")},
        {"one level still", Form(Machine("M", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                                                  Control("A", "TStateSubmachine", 100, 10)))},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        // A test file that could not be read gives an empty text; it is caught here under the
        // row's title instead of as a puzzling export error.
        ASSERT_FALSE(Row.Form.empty());
        Write(Path("in.dfm"), Row.Form);
        TRun R = Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        R = Export("--from-scxml " + Quote(Path("out.scxml")) + " -o " + Quote(Path("back.dfm")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        // A status of 0 is not enough: the import must also have nothing to remark on in a file
        // our own export wrote.
        EXPECT_EQ(R.Err, "");
        // Compared with the text the row started from, so a difference may come from either
        // direction, the export or the import.
        EXPECT_EQ(Read(Path("back.dfm")), Row.Form);
        R = Export(Quote(Path("back.dfm")) + " -o " + Quote(Path("again.scxml")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        // The second export starts from the imported form, so equal files show that the round trip
        // has settled after one pass.
        EXPECT_EQ(Read(Path("again.scxml")), Read(Path("out.scxml")));
    }
}

// The objects of a text form in order, "NAME: CLASS" each.
std::vector<std::string> Objects(const std::string& Form) {
    std::vector<std::string> Out;
    // The group leaves out the word "object": "object idle: TStateBoolean" gives "idle:
    // TStateBoolean". The expression has to be a named object that outlives the loop, because the
    // iterator only points to it.
    static const std::regex Object(R"re(object (\w+: \w+))re");
    for (auto It = std::sregex_iterator(Form.begin(), Form.end(), Object); It != std::sregex_iterator(); ++It)
        Out.push_back((*It)[1]);
    return Out;
}

// The value of Name in the object Owner's own lines (before its first
// child); empty when it has none.
std::string PropertyOf(const std::string& Form, const std::string& Owner, const std::string& Name) {
    // The colon ends the name, so looking for "brewing" does not stop at "brewingMachine".
    const size_t At = Form.find("object " + Owner + ":");
    // A missing owner gives a text that no row expects. It must not be empty, or a row that
    // expects a property to be absent would pass without the object being there.
    if (At == std::string::npos) return "(no " + Owner + ")";
    // The owner's own lines end at its first child or at its own end, whichever comes first. When
    // one of the two is not found, npos is the largest value and the other decides.
    const size_t End = std::min(Form.find(" object ", At + 1), Form.find(" end\n", At));
    // The space in front makes the name match as a whole: " State = " is not found within
    // "TrueState = ". A match past End belongs to another object and counts as none.
    const size_t Line = Form.find(" " + Name + " = ", At);
    if (Line == std::string::npos || Line > End) return "";
    // The 4 is the space before the name and the three characters of " = ". For " History = True"
    // that is 7 + 4 = 11 characters, after which "True" begins.
    const size_t From = Line + Name.size() + 4;
    return Form.substr(From, Form.find('\n', From) - From);
}

// SCXML written elsewhere: each compound a sub-state and a machine named
// after it, its final states stop states, its done.state transition the
// sub-state's DefaultTransition, a shallow history its History; the machines
// stand level by level; the checker finds no error and the renderer draws it.
TEST_F(ScxmlNest, HandWrittenCompoundStatesBecomeSubStatesWithMachinesOfTheirOwn) {
    struct TRow {
        std::string Title, File;
        // The whole list in file order, each machine followed by its states, so an object too many
        // or in the wrong place fails as well.
        std::vector<std::string> Objects;
        std::vector<std::vector<std::string>> Properties;  // owner, name, value
    } Rows[] = {
        {"a coffee machine",
         Data + "/scxml/coffee.scxml",
         {"Form1: TForm", "Coffee: TStateMachine", "idle: TStateBoolean", "brewing: TStateSubmachine",
          "done: TStateStop", "brewingMachine: TStateMachine", "grind: TStateStart", "heat: TStateNode",
          "pour: TStateBoolean", "served: TStateStop"},
         {{"Coffee", "State", "idle"},
          {"brewing", "Submachine", "brewingMachine"},
          {"brewing", "DefaultTransition", "idle"},
          {"brewing", "History", ""},
          {"brewingMachine", "State", "grind"},
          {"pour", "TrueState", "heat"},
          {"pour", "FalseState", "served"}}},
        {"an order in three levels with history",
         Data + "/scxml/nested-order.scxml",
         {"Form1: TForm", "Order: TStateMachine", "browse: TStateStart", "checkout: TStateSubmachine",
          "more: TStateBoolean", "done: TStateStop", "checkoutMachine: TStateMachine", "address: TStateStart",
          "confirm: TStateBoolean", "pay: TStateSubmachine", "placed: TStateStop", "payMachine: TStateMachine",
          "card: TStateStart", "accepted: TStateBoolean", "paid: TStateStop"},
         {{"browse", "DefaultTransition", "checkout"},
          {"checkout", "History", "True"},
          {"checkout", "DefaultTransition", "more"},
          {"more", "TrueState", "checkout"},
          {"pay", "Submachine", "payMachine"},
          {"pay", "DefaultTransition", "placed"}}},
        {"a job in three levels, an <initial> element",
         Data + "/scxml/nested-job.scxml",
         {"Form1: TForm", "Job: TStateMachine", "start: TStateStart", "work: TStateSubmachine",
          "again: TStateBoolean", "finished: TStateStop", "workMachine: TStateMachine", "prepare: TStateStart",
          "steps: TStateSubmachine", "review: TStateBoolean", "workDone: TStateStop", "stepsMachine: TStateMachine",
          "step1: TStateStart", "check: TStateBoolean", "stepsDone: TStateStop"},
         {{"workMachine", "State", "prepare"}, {"review", "FalseState", "steps"}}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        // Without this, an import that succeeds but writes nothing would be judged by the form of
        // the row before.
        std::filesystem::remove(Path("out.dfm"));
        TRun R = Export("--from-scxml " + Quote(Row.File) + " -o " + Quote(Path("out.dfm")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        const std::string Form = Read(Path("out.dfm"));
        EXPECT_EQ(Objects(Form), Row.Objects) << Form;
        // An empty expected value says that the object has no such line, as for the History of
        // "brewing".
        for (const auto& P : Row.Properties) EXPECT_EQ(PropertyOf(Form, P[0], P[1]), P[2]) << P[0] << "." << P[1];
        // Level by level: each level's machines right of the level above, the form holding them all.
        std::regex Bounds(R"re(object (\w+): TStateMachine\n\s*Left = (\d+)\n\s*Top = (\d+)\n\s*Width = (\d+)\n)re");
        // Right is the sum of the widths so far and so the Left the next machine must have. Widths
        // of 300 and 200 would need Left 0 and 300, and a ClientWidth of 500 at the end.
        int Right = 0, Machines = 0;
        for (auto It = std::sregex_iterator(Form.begin(), Form.end(), Bounds); It != std::sregex_iterator(); ++It) {
            EXPECT_EQ(std::stoi((*It)[2]), Right) << (*It)[1];
            EXPECT_EQ(std::stoi((*It)[3]), 0) << (*It)[1];
            Right += std::stoi((*It)[4]);
            ++Machines;
        }
        // The expression matches only machines whose four bounds directly follow the object line,
        // and the count shows that none was passed over. The coffee machine has one compound and
        // so two machines; the other rows have two compounds and three machines. The row is known
        // by its title, so the two must change together.
        EXPECT_EQ(Machines, 3 - (Row.Title == "a coffee machine"));
        EXPECT_EQ(PropertyOf(Form, "Form1", "ClientWidth"), std::to_string(Right));
        TRun C = RunProgram(STATMACH_CHECK_PATH, Quote(Path("out.dfm")));
        EXPECT_EQ(C.Status, 0) << C.Err;
        // Other findings of the checker are allowed as long as its status stays 0; only a line
        // marked as an error fails.
        for (const std::string& L : C.Lines) EXPECT_EQ(L.find(": error: "), std::string::npos) << L;
        TRun P = RunProgram(STATMACH_RENDER_PATH, Quote(Path("out.dfm")) + " -o " + Quote(Path("out.png")));
        EXPECT_EQ(P.Status, 0) << P.Err;
        // --flatten still gives one sheet, or refuses what one sheet cannot say (history).
        R = Export("--from-scxml " + Quote(Row.File) + " -o " + Quote(Path("flat.dfm")) + " --flatten");
        // The word "history" in a row's title picks the branch, so a new row whose file has a
        // history must say so in its title.
        if (Row.Title.find("history") != std::string::npos) {
            EXPECT_EQ(R.Status, 1) << R.Err;
            EXPECT_NE(R.Err.find("<history>"), std::string::npos) << R.Err;
        } else {
            ASSERT_EQ(R.Status, 0) << R.Err;
            const std::string Flat = Read(Path("flat.dfm"));
            EXPECT_EQ(Flat.find("TStateSubmachine"), std::string::npos) << Flat;
            // The first and the last place being the same means that there is no second machine.
            EXPECT_EQ(Flat.find(": TStateMachine"), Flat.rfind(": TStateMachine")) << Flat;
        }
    }
}

// A machine's name the file does not give is its compound's id and
// "Machine", numbered past a name that is taken.
TEST_F(ScxmlNest, AMachinesNameIsItsCompoundsAndTakesNoOtherName) {
    // The machine of "a" would be aMachine, which is a state's name here. The next choice,
    // aMachine2, is taken by AMACHINE2, as names are compared without regard to case, so it
    // becomes aMachine3. The state aMachine finds aMachineMachine free.
    Write(Path("in.scxml"), "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" name=\"Outer\">\n"
                            "<state id=\"a\"><state id=\"in1\"/></state>\n"
                            "<state id=\"aMachine\"><state id=\"in2\"/></state>\n"
                            "<state id=\"AMACHINE2\"/>\n</scxml>\n");
    TRun R = Export("--from-scxml " + Quote(Path("in.scxml")) + " -o " + Quote(Path("out.dfm")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Form = Read(Path("out.dfm"));
    EXPECT_EQ(PropertyOf(Form, "a", "Submachine"), "aMachine3") << Form;
    EXPECT_EQ(PropertyOf(Form, "aMachine", "Submachine"), "aMachineMachine") << Form;
}

// What a diagram cannot say is refused with its line, status 1, nothing
// written; the deepest nesting among it, without a crash.
TEST_F(ScxmlNest, WhatANestedDiagramCannotSayIsRefusedNamingItsLine) {
    const std::string Head = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" "
                             "xmlns:sm=\"urn:statmach:form:1\" version=\"1.0\">\n";
    // Levels compound states, each holding a state that leads to the next.
    auto Nest = [](int Levels) {
        std::string Open, Close;
        for (int I = 0; I < Levels; ++I) {
            Open += "<state id=\"s" + std::to_string(I) + "\"><state id=\"b" + std::to_string(I) +
                    "\"><transition target=\"" + (I + 1 < Levels ? "s" + std::to_string(I + 1) : "leaf") +
                    "\"/></state>";
            Close += "</state>";
        }
        return Open + "<state id=\"leaf\"/>" + Close + "\n</scxml>\n";
    };
    struct TRow {
        std::string Title, Body;  // after the head line
        // Counted in the whole file, head included: the <parallel> in the third line of its body
        // is expected at 4.
        int Line;
        // A part of the message, enough to tell this refusal from the others.
        std::string Says;
    } Rows[] = {
        {"parallel regions", "<state id=\"a\">\n<state id=\"b\"/>\n<parallel id=\"p\"/>\n</state>\n</scxml>", 4,
         "<parallel> in <state id=\"a\">"},
        {"deep history", "<state id=\"a\">\n<history id=\"h\" type=\"deep\"/>\n<state id=\"b\"/>\n</state>\n</scxml>",
         3, "deep history"},
        {"an invocation", "<state id=\"a\">\n<state id=\"b\"/>\n<invoke/>\n</state>\n</scxml>", 4, "<invoke>"},
        {"a script inside", "<state id=\"a\">\n<state id=\"b\">\n<onentry><script/></onentry>\n</state>\n</state>\n</scxml>",
         4, "<onentry> in <state id=\"b\">"},
        {"a compound leaving on an event of its own",
         "<state id=\"a\">\n<state id=\"b\"/>\n<transition event=\"go\" target=\"f\"/>\n</state>\n<final id=\"f\"/>\n</scxml>",
         4, "on the event 'go'"},
        {"a compound leaving without an event",
         "<state id=\"a\">\n<state id=\"b\"/>\n<transition target=\"f\"/>\n</state>\n<final id=\"f\"/>\n</scxml>", 4,
         "done.state.a only"},
        {"two ways out when done",
         "<state id=\"a\">\n<state id=\"b\"/>\n<transition event=\"done.state.a\" target=\"f\"/>\n"
         "<transition event=\"done.state.a\" target=\"f\"/>\n</state>\n<final id=\"f\"/>\n</scxml>",
         5, "a second transition on done.state.a"},
        {"a transition out of a sub-diagram",
         "<state id=\"a\">\n<state id=\"b\">\n<transition target=\"f\"/>\n</state>\n</state>\n<final id=\"f\"/>\n</scxml>",
         4, "'f' is a state of the top level, not of 'a'"},
        {"a transition into a sub-diagram",
         "<state id=\"x\">\n<transition target=\"b\"/>\n</state>\n<state id=\"a\">\n<state id=\"b\"/>\n</state>\n</scxml>",
         3, "'b' is a state of the compound state 'a'"},
        {"a second history",
         "<state id=\"a\">\n<history id=\"h1\"><transition target=\"b\"/></history>\n<history id=\"h2\"/>\n"
         "<state id=\"b\"/>\n</state>\n</scxml>",
         4, "a second <history>"},
        {"a history that starts elsewhere",
         "<state id=\"a\">\n<history id=\"h\">\n<transition target=\"c\"/>\n</history>\n<state id=\"b\">\n"
         "<transition target=\"c\"/>\n</state>\n<state id=\"c\"/>\n</state>\n</scxml>",
         4, "leads first to 'c', not to where 'a' starts ('b')"},
        {"entering a sub-state with history at its start",
         "<state id=\"x\">\n<transition target=\"a\"/>\n</state>\n<state id=\"a\">\n<history id=\"h\"/>\n"
         "<state id=\"b\"/>\n</state>\n</scxml>",
         3, "always entered through it"},
        {"a sub-diagram that starts at a decision",
         "<state id=\"a\">\n<state id=\"b\">\n<transition event=\"yes\" target=\"c\"/>\n"
         "<transition event=\"no\" target=\"c\"/>\n</state>\n<state id=\"c\"/>\n</state>\n</scxml>",
         2, "not a start state"},
        {"an initial state that is not a child",
         "<state id=\"a\" initial=\"z\">\n<state id=\"b\"/>\n</state>\n<state id=\"z\"/>\n</scxml>", 2,
         "'z' of 'a' is not one of its states"},
        {"a compound said to be a node",
         "<state id=\"a\" sm:kind=\"node\">\n<state id=\"b\"/>\n</state>\n</scxml>", 2, "sub-state"},
        {"a machine named as a state",
         "<state id=\"a\" sm:submachine=\"b\">\n<state id=\"b\"/>\n</state>\n</scxml>", 3, "'b' is already the name"},
        {"a sub-state naming its machine by an attribute",
         "<state id=\"x\" sm:kind=\"submachine\" sm:Submachine=\"x\"/>\n</scxml>", 2,
         "sm:Submachine says what the SCXML says otherwise"},
        {"a compound with nothing to enter", "<state id=\"a\">\n<history id=\"h\"/>\n</state>\n</scxml>", 2,
         "holds no state to enter"},
        {"a history's id that is a state's",
         "<state id=\"a\">\n<history id=\"b\"/>\n<state id=\"b\"/>\n</state>\n</scxml>", 4, "a second state"},
        {"a hundred and one levels", Nest(101), 2, "more than 100 deep"},
        {"ten thousand levels", Nest(10000), 2, "nested more than 104 deep"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        Write(Path("in.scxml"), Head + Row.Body);
        // The time limit turns a hang on the deepest nesting into a failure: timeout ends with
        // 124, not with the 1 expected below.
        TRun R = RunProgram("timeout 60 " + std::string(STATMACH_EXPORT_PATH),
                            "--from-scxml " + Quote(Path("in.scxml")) + " -o " + Quote(Path("out.dfm")));
        EXPECT_EQ(R.Status, 1) << R.Err;
        // The colons on both sides pin the number, so an expected 4 is not found in 14 or 40.
        EXPECT_NE(R.Err.find("in.scxml:" + std::to_string(Row.Line) + ": "), std::string::npos) << R.Err;
        // The two depth rows expect different texts: 101 levels are "more than 100 deep", while
        // ten thousand are "nested more than 104 deep". Changing a limit in the tool means
        // changing its row here.
        EXPECT_NE(R.Err.find(Row.Says), std::string::npos) << R.Err;
        // One line break means one message: the import stops at the first thing it cannot say and
        // adds nothing after it.
        EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
        // No row removes out.dfm, so once a row has wrongly written one, the rows after it fail
        // here too; look at the first.
        EXPECT_FALSE(std::filesystem::exists(Path("out.dfm")));
    }
    // A hundred levels are read, and the form made of them checks, exports and reads back.
    Write(Path("deep.scxml"), Head + Nest(100));
    TRun R = Export("--from-scxml " + Quote(Path("deep.scxml")) + " -o " + Quote(Path("deep.dfm")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The top level has a machine and so has each of the 100 compounds, which makes 101. The
    // states are the 100 compounds as sub-states, the 100 states b0 to b99 and the leaf, which
    // makes 201.
    EXPECT_EQ(Objects(Read(Path("deep.dfm"))).size(), 1u + 101 + 201) << "the form, 101 machines, 201 states";
    R = RunProgram(STATMACH_CHECK_PATH, Quote(Path("deep.dfm")));
    for (const std::string& L : R.Lines) EXPECT_EQ(L.find(": error: "), std::string::npos) << L;
    R = Export(Quote(Path("deep.dfm")) + " -o " + Quote(Path("deep2.scxml")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    R = Export("--from-scxml " + Quote(Path("deep2.scxml")) + " -o " + Quote(Path("deep2.dfm")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The forms are compared, not the SCXML files: the hand-made deep.scxml need not be spelled as
    // the export would spell it, but both must give the same form.
    EXPECT_EQ(Read(Path("deep2.dfm")), Read(Path("deep.dfm")));
}

// One sub-machine may serve two sub-states when the form runs, but a file
// that nests it inside each would hold its states twice (SCXML with two
// states of one id; DOT and Mermaid with the states merged): refused in
// every format, naming both sub-states, and nothing is written.
TEST_F(ScxmlNest, ASubDiagramServingTwoSubStatesIsNotWritten) {
    // A leads on to B and both name Inner as their Submachine, so the form is an ordinary run
    // through Inner twice; what is refused is only writing it as a nested file.
    Write(Path("shared.dfm"),
          Form(Machine("Top",
                       Control("T1", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                           Control("A", "TStateSubmachine", 100, 10, {"DefaultTransition = B", "Submachine = Inner"}, 105, 73) +
                           Control("B", "TStateSubmachine", 100, 120, {"DefaultTransition = TStop", "Submachine = Inner"}, 105, 73) +
                           Control("TStop", "TStateStop", 250, 10),
                       {"State = T1"}) +
               Machine("Inner",
                       Control("I1", "TStateStart", 10, 10, {"DefaultTransition = IStop"}) +
                           Control("IStop", "TStateStop", 100, 10),
                       {"Options = []"})));
    // Only the ending of the output's name changes between the rounds, and it is what selects
    // SCXML, DOT or Mermaid.
    for (const char* Out : {"out.scxml", "out.dot", "out.mmd"}) {
        TRun R = Export(Quote(Path("shared.dfm")) + " -o " + Quote(Path(Out)));
        EXPECT_EQ(R.Status, 1) << Out << ": " << R.Err;
        // The message has to name both sub-states and the machine they share, so that the user
        // knows which link to change.
        EXPECT_NE(R.Err.find("A and B both run Inner"), std::string::npos) << Out << ": " << R.Err;
        EXPECT_FALSE(std::filesystem::exists(Path(Out))) << Out;
    }
}

} // namespace
