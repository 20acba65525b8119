// statmach-check as users and builds run it: the table of small diagrams,
// each problem on its FILE:LINE: line; binary forms without lines; the exit
// statuses; JSON that parses and says the same; the demo's form.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/CheckCases.h"
#include "common/Programs.h"
#include "platform/Stream/FormData.h"

using testing_support::RunProgram;

namespace {

using CheckTool = testing_support::FilesTest;

// Arguments goes through as one unquoted string, which is why the JSON test can append a
// redirection such as " >out.json" to it. Paths are joined with plain spaces, so a path containing
// a space would be taken as two arguments.
testing_support::TRun Check(const std::string& Arguments) {
    return RunProgram(STATMACH_CHECK_PATH, Arguments);
}

// The stream is a temporary, destroyed at the end of the statement, so the data is flushed and the
// file closed before the tool is started on it. Binary mode keeps the bytes of binary forms and
// line ends as given, and an existing file is replaced, which lets a loop reuse one name.
void Write(const std::string& Path, const std::string& Data) {
    std::ofstream(Path, std::ios::binary) << Data;
}

// The size test must come first: with a shorter S the unsigned subtraction would wrap and compare
// would throw std::out_of_range.
bool EndsWith(const std::string& S, const std::string& Tail) {
    return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Only errors count, since without --werror a form with nothing worse than warnings and notes
// still exits with 0.
bool HasErrors(const check_cases::TCase& Case) {
    for (const check_cases::TExpected& E : Case.Problems)
        if (E.Severity == "error") return true;
    return false;
}

// The title must match exactly. A retitled case throws, which fails the test asking for it instead
// of letting it check some other form.
const check_cases::TCase& CaseNamed(const std::string& Title) {
    for (const check_cases::TCase& Case : check_cases::Cases())
        if (Case.Title == Title) return Case;
    throw std::runtime_error("no case " + Title);
}

TEST_F(CheckTool, EachProblemIsALineAtItsComponentsObjectLine) {
    for (const check_cases::TCase& Case : check_cases::Cases()) {
        SCOPED_TRACE(Case.Title);
        const std::string File = Path("case.dfm");
        Write(File, Case.Form);
        testing_support::TRun R = Check(File);
        EXPECT_EQ(R.Status, HasErrors(Case) ? 1 : 0) << R.Err;
        ASSERT_EQ(R.Lines.size(), Case.Problems.size()) << R.Err;
        for (size_t I = 0; I < R.Lines.size(); ++I) {
            const check_cases::TExpected& E = Case.Problems[I];
            const int Line = check_cases::ObjectLine(Case.Form, E.Name);
            ASSERT_GT(Line, 0);
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the line begins with this text. The message after the name is left
            // unchecked; the code at the end is tested separately.
            EXPECT_EQ(R.Lines[I].rfind(
                          File + ":" + std::to_string(Line) + ": " + E.Severity + ": " + E.Name + ": ", 0),
                      0u)
                << R.Lines[I];
            EXPECT_TRUE(EndsWith(R.Lines[I], " [" + E.Code + "]")) << R.Lines[I];
            // A message may hold a carriage return, which the text output has to replace; the
            // script in the JSON test puts a space in its place before comparing.
            EXPECT_EQ(R.Lines[I].find('\r'), std::string::npos) << "a line is one line";
        }
    }
}

// The converted form keeps no source lines, so the severity follows the file name directly,
// without the number a text form gets.
TEST_F(CheckTool, ABinaryFormHasNoLines) {
    const check_cases::TCase& Case =
        CaseNamed("a decision's branch into a transition drawn from another state");
    const std::string File = Path("case.bin");
    Write(File, platform::TextFormToBinary(Case.Form));
    testing_support::TRun R = Check(File);
    EXPECT_EQ(R.Status, 1);
    ASSERT_EQ(R.Lines.size(), 1u) << R.Err;
    EXPECT_EQ(
        R.Lines[0],
        File + ": error: D: Invalid transition from D to T: FromState does not match [refused-transition]");
}

// Status 0 means nothing that counts as a failure, 1 that problems were found, and 2 that the
// arguments or a file could not be used. The rows also fix the precedence: an error in one form
// together with a missing file gives 2. With --werror a warning gives 1, but a note still gives 0.
TEST_F(CheckTool, ExitStatuses) {
    Write(Path("clean.dfm"), CaseNamed("a clean diagram").Form);
    Write(Path("warning.dfm"), CaseNamed("a state nothing leads to").Form);
    Write(Path("note.dfm"), CaseNamed("a loop on a machine without a stop state").Form);
    Write(Path("error.dfm"), CaseNamed("a link without a destination").Form);
    Write(Path("broken.dfm"), "object Form1: TForm\n  object Machine: TStateMachine\n    Width = 'wide'\n");
    struct TCase {
        std::string Arguments;
        int Status;
        std::string Said; // on standard error
    } Cases[] = {
        {Path("clean.dfm"), 0, ""},
        {Path("clean.dfm") + " --werror", 0, ""},
        {Path("warning.dfm"), 0, "1 warning"},
        {"--werror " + Path("warning.dfm"), 1, "1 warning"},
        {"--werror " + Path("note.dfm"), 0, "1 note"},
        {Path("error.dfm"), 1, "1 error"},
        {Path("clean.dfm") + " " + Path("error.dfm"), 1, "1 error"},
        {"", 2, "no form to check"},
        {"--strict " + Path("clean.dfm"), 2, "unknown argument '--strict'"},
        {"--format xml " + Path("clean.dfm"), 2, "the format is text or json, not 'xml'"},
        {Path("clean.dfm") + " --format", 2, "--format needs a value"},
        {Path("missing.dfm"), 2, Path("missing.dfm") + ": No such file or directory"},
        {Path("broken.dfm"), 2, Path("broken.dfm") + ": line "},
        {Path("error.dfm") + " " + Path("missing.dfm"), 2, "No such file"},
        {"--help", 0, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Arguments);
        testing_support::TRun R = Check(C.Arguments);
        EXPECT_EQ(R.Status, C.Status) << R.Err;
        // An empty Said means the row makes no demand on standard error, not that it must be
        // empty.
        if (!C.Said.empty()) {
            EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
        }
    }
}

// A handler name the form compiler refuses is one the checks tell: one rule.
TEST_F(CheckTool, AHandlerNameTheCompilerRefusesIsTold) {
    struct TCase {
        const char* Handler;
        bool Told;
    };
    // The refused names are those C++ reserves: two underscores in a row anywhere, an underscore
    // followed by a capital, and keywords. "_entered" passes because its single underscore
    // precedes a small letter.
    for (const TCase& C : {TCase{"Entered", false}, TCase{"_entered", false}, TCase{"__x", true},
                           TCase{"_Entered", true}, TCase{"a__b", true}, TCase{"delete", true}}) {
        SCOPED_TRACE(C.Handler);
        const std::string File = Path("handler.dfm");
        Write(File, std::string("object Form1: TForm\n"
                                "  object Machine: TStateMachine\n"
                                "    Width = 300\n"
                                "    Height = 200\n"
                                "    object Start: TStateStart\n"
                                "      Left = 10\n"
                                "      Top = 10\n"
                                "      OnEnterState = ") +
                        C.Handler +
                        "\n"
                        "      DefaultTransition = Stop1\n"
                        "    end\n"
                        "    object Stop1: TStateStop\n"
                        "      Left = 100\n"
                        "      Top = 10\n"
                        "    end\n"
                        "  end\n"
                        "end\n");
        testing_support::TRun R = Check(File);
        // The status stays 0 even for the refused names, so the problem has to be looked for in
        // the output lines.
        EXPECT_EQ(R.Status, 0) << R.Err;
        bool Told = false;
        for (const std::string& L : R.Lines) Told |= L.find("[event-name]") != std::string::npos;
        EXPECT_EQ(Told, C.Told) << R.Err;
    }
}

TEST_F(CheckTool, JsonParsesAndSaysWhatTheLinesSay) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    Write(Path("a.dfm"), CaseNamed("links that lead to each other").Form);
    Write(Path("b.bin"), platform::TextFormToBinary(CaseNamed("event names that are not identifiers").Form));
    Write(Path("c.dfm"), CaseNamed("a clean diagram").Form);
    // Both runs get the files in this same order, as the results are compared line by line.
    const std::string Files = Path("a.dfm") + " " + Path("b.bin") + " " + Path("c.dfm");
    testing_support::TRun Text = Check(Files);
    ASSERT_EQ(Text.Status, 1);
    // Standard output goes to the file here, so only the status of this run is of use.
    ASSERT_EQ(Check("--format json " + Files + " >" + Path("out.json")).Status, 1);
    // Each object, written back as the text line it stands for.
    Write(Path("lines.py"),
          "import json, sys\n"
          "problems = json.load(open(sys.argv[1]))\n"
          "assert isinstance(problems, list)\n"
          "for p in problems:\n"
          "    assert set(p) == {'file', 'line', 'severity', 'name', 'message', 'code', 'components'}, p\n"
          "    assert p['components'][0] == p['name'], p\n"
          "    where = p['file'] + ('' if p['line'] is None else ':' + str(p['line']))\n"
          "    print('%s: %s: %s: %s [%s]' % (where, p['severity'], p['name'], p['message'].replace('\\r', ' "
          "'), "
          "p['code']))\n");
    // A failed assert in the script ends Python with a nonzero status, and its traceback appears
    // in Err.
    testing_support::TRun Parsed = RunProgram("python3", Path("lines.py") + " " + Path("out.json"));
    ASSERT_EQ(Parsed.Status, 0) << Parsed.Err;
    EXPECT_EQ(Parsed.Lines, Text.Lines);
    // The count keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(Text.Lines.size(), 6u);

    // A form without problems must still give an empty array, since json.load fails on empty
    // input. The next call also covers the "--format=json" spelling, where the earlier one passes
    // the value as a separate argument.
    Write(Path("empty.py"), "import json, sys\nassert json.load(open(sys.argv[1])) == []\n");
    ASSERT_EQ(Check("--format=json " + Path("c.dfm") + " >" + Path("empty.json")).Status, 0);
    EXPECT_EQ(RunProgram("python3", Path("empty.py") + " " + Path("empty.json")).Status, 0);
}

TEST_F(CheckTool, TheDemosFormHasNoErrors) {
    testing_support::TRun R = Check(STATMACH_DEMO_DFM);
    EXPECT_EQ(R.Status, 0) << R.Err;
    // Code reaches the reset state (its check box), and the demo's loop is
    // meant: it has no stop state.
    std::vector<std::string> Want = {
        std::string(STATMACH_DEMO_DFM) +
            ":31: note: StateNode1: the loop of StateNode1, StateTransition1, "
            "StateNode2, StateBoolean1, StateNode3 and 3 more never ends by itself (the "
            "machine has no stop state): only code ends the run [no-exit]",
        std::string(STATMACH_DEMO_DFM) +
            ":147: warning: StateNodeReset: no path from a start state leads here [unreachable]",
    };
    // The whole output is compared, so an edit to the demo's form that moves these objects changes
    // the expected numbers 31 and 147.
    EXPECT_EQ(R.Lines, Want);
}

} // namespace
