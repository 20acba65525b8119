// Our SCXML export checked by Qt's own state-chart engine: qscxmlc accepts
// every export, and a run of the export in QScxmlStateMachine, given the same
// answers to the decisions as the designer's Run mode, enters the same states
// in the same order.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

using QtScxml = testing_support::FilesTest;
using Strings = std::vector<std::string>;

// The stream is a temporary that dies at the end of the statement, so the data is flushed and the
// file closed before a program is started on it.
void Write(const std::string& Path, const std::string& Data) { std::ofstream(Path, std::ios::binary) << Data; }

// A file that cannot be opened reads as an empty string, not as an error.
std::string Read(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

// Paths go into a shell command line, where the quotes keep one with spaces in it a single
// argument; S itself must hold no single quote.
std::string Quote(const std::string& S) { return "'" + S + "'"; }

// Form is the text of a form, not a path to one. Title is what a failure shows through
// SCOPED_TRACE.
struct TRunCase {
    std::string Title;
    std::string Form;
    Strings Answers; // to the decisions, in the order they are asked
};

// Built at the first call and shared by both tests. A case's answers fit the decisions its run
// reaches: with two decisions and a pair of links the way is Start, D1 (yes), L1, L2, D2 (yes),
// Start, D1 (no), D2 (no), Stop1, which uses up all four.
const std::vector<TRunCase>& RunCases() {
    static const std::vector<TRunCase> All = {
        {"the demo's form, yes then no then yes", Read(STATMACH_DEMO_DFM), {"yes", "no", "yes", "yes", "no"}},
        {"the demo's form, no twice", Read(STATMACH_DEMO_DFM), {"no", "no"}},
        {"start, a node and a stop",
         Form(Machine("M", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                               Control("A", "TStateNode", 100, 10, {"DefaultTransition = Stop1"}) +
                               Control("Stop1", "TStateStop", 190, 10))),
         {}},
        {"a decision whose no goes through a transition element to a stop",
         Form(Machine("M",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                          Control("D", "TStateBoolean", 100, 10, {"TrueState = Start", "FalseState = T"}) +
                          Control("T", "TStateTransition", 100, 100, {"FromState = D", "ToState = Stop1"}) +
                          Control("Stop1", "TStateStop", 190, 10))),
         {"yes", "yes", "no"}},
        {"two decisions and a pair of links",
         Form(Machine("M",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D1"}) +
                          Control("D1", "TStateBoolean", 100, 10, {"TrueState = L1", "FalseState = D2"}) +
                          Control("L1", "TStateLink", 200, 10, {"Destination = L2", "Direction = ldOutgoing"}, 24,
                                  24) +
                          Control("L2", "TStateLink", 200, 80, {"Destination = D2", "Direction = ldIncoming"}, 24,
                                  24) +
                          Control("D2", "TStateBoolean", 100, 80, {"TrueState = Start", "FalseState = Stop1"}) +
                          Control("Stop1", "TStateStop", 300, 80))),
         {"yes", "yes", "no", "no"}},
        {"a node that leads nowhere",
         Form(Machine("M", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                               Control("A", "TStateNode", 100, 10))),
         {}},
    };
    return All;
}

// The states the Qt run entered ("enter NAME").
Strings QtEntered(const Strings& Lines) {
    Strings Out;
    // Only a line that begins with the six characters "enter " counts: "enter Stop1" gives
    // "Stop1", while "ended final" is passed over.
    for (const std::string& L : Lines)
        if (L.rfind("enter ", 0) == 0) Out.push_back(L.substr(6));
    return Out;
}

std::string Joined(const Strings& S) {
    std::string Out;
    for (const std::string& X : S) Out += X + " ";
    return Out;
}

TEST_F(QtScxml, QscxmlcAcceptsEveryExport) {
    std::vector<std::pair<std::string, std::string>> Forms;
    for (const TRunCase& Case : RunCases()) Forms.emplace_back(Case.Title, Case.Form);
    for (const check_cases::TCase& Case : check_cases::Cases()) Forms.emplace_back(Case.Title, Case.Form);
    int Compiled = 0;
    for (const auto& [Title, Text] : Forms) {
        SCOPED_TRACE(Title);
        Write(Path("in.dfm"), Text);
        // The file of the form before must go first: an export that writes nothing would otherwise
        // be taken for a good one, and the old file compiled under the new title.
        std::filesystem::remove(Path("out.scxml"));
        TRun E = RunProgram(STATMACH_EXPORT_PATH, Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml")));
        if (E.Status != 0 || !std::filesystem::exists(Path("out.scxml"))) continue; // several machines, or none
        TRun Q = RunProgram(QSCXMLC_PATH, "-o " + Quote(Path("compiled")) + " " + Quote(Path("out.scxml")));
        EXPECT_EQ(Q.Status, 0) << Q.Err << Read(Path("out.scxml"));
        EXPECT_TRUE(std::filesystem::exists(Path("compiled.cpp"))) << Q.Err;
        ++Compiled;
    }
    // Forms without an export are skipped silently above, so this floor keeps the test from
    // passing with nothing compiled. It is the number of run cases, each of which the other test
    // requires to export.
    EXPECT_GE(Compiled, static_cast<int>(RunCases().size()));
}

TEST_F(QtScxml, QtsEngineEntersTheStatesTheDesignersRunModeEnters) {
    for (const TRunCase& Case : RunCases()) {
        SCOPED_TRACE(Case.Title);
        Write(Path("in.dfm"), Case.Form);
        TRun E = RunProgram(STATMACH_EXPORT_PATH, Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml")));
        ASSERT_EQ(E.Status, 0) << E.Err;
        std::string Answers;
        for (const std::string& A : Case.Answers) Answers += " " + A;
        // Qt keeps some of what it allocates until the process ends; in the
        // sanitizer build that is no leak of ours.
        TRun Qt = RunProgram("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " SCXML_RUN_PATH,
                             Quote(Path("out.scxml")) + Answers);
        ASSERT_EQ(Qt.Status, 0) << Qt.Err;
        // The designer gets the same answers as a script: for "yes" and "no" it is
        // run,start,wait:1000,answer:yes,wait:1000,answer:no,wait:1000 and, added below, close.
        // The wait before each answer gives the run time to reach the decision that asks for it.
        std::string Script = "run,start,wait:1000";
        for (const std::string& A : Case.Answers) Script += ",answer:" + A + ",wait:1000";
        TRun Sim = RunProgram(STATMACH_DESIGNER_PATH,
                              "--headless --trace --play " + Quote(Script + ",close") + " " + Quote(Path("in.dfm")));
        ASSERT_EQ(Sim.Status, 0) << Sim.Err;
        const Strings Ours = testing_support::TracedEntered(Sim.Lines), Theirs = QtEntered(Qt.Lines);
        // Two empty lists would compare equal, so a run that entered nothing has to fail here.
        EXPECT_FALSE(Ours.empty());
        EXPECT_EQ(Theirs, Ours) << "Qt:       " << Joined(Theirs) << "\ndesigner: " << Joined(Ours);
        // Both stop for the same reason: at the last question, or at a stop state.
        ASSERT_FALSE(Qt.Lines.empty());
        // The class of the last state entered is looked up in the form's text: a run ending in
        // Stop1 finds "object Stop1: TStateStop". One that rests at a decision or at a node
        // leading nowhere does not, and then only the order of states is compared. The test for
        // empty guards back(), since the EXPECT above does not end the test.
        bool AtStop = !Ours.empty() && Case.Form.find("object " + Ours.back() + ": TStateStop") != std::string::npos;
        if (AtStop) {
            EXPECT_EQ(Qt.Lines.back(), "ended final");
        }
    }
}

} // namespace
