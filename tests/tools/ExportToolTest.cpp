// statmach-export as users run it: a table of diagrams (the demo's and small
// ones) written as SCXML, DOT and Mermaid, each holding the diagram's states
// and where the run goes from each; well-formed XML (xmllint) and DOT that
// Graphviz renders (or, without Graphviz, that is whole); several machines;
// captions that need quoting; the exit statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/CheckCases.h"
#include "common/Programs.h"

using check_cases::Control;
using check_cases::Form;
using check_cases::Machine;
using testing_support::RunProgram;

namespace {

using ExportTool = testing_support::FilesTest;

testing_support::TRun Export(const std::string& Arguments) {
    return RunProgram(STATMACH_EXPORT_PATH, Arguments);
}

void Write(const std::string& Path, const std::string& Data) {
    std::ofstream(Path, std::ios::binary) << Data;
}

std::string Read(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& Path) { return std::ifstream(Path).good(); }

std::string Quote(const std::string& S) { return "'" + S + "'"; }

bool HaveProgram(const std::string& Name) {
    return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// An edge as "FROM>TO" or "FROM>TO:EVENT".
using TEdges = std::multiset<std::string>;

struct TExportCase {
    std::string Title;
    std::string Form;
    std::string Initial;             // the SCXML initial state; empty for none
    std::vector<std::string> States; // every state id, in the form's order
    std::vector<std::string> Finals; // those written as <final>
    TEdges Edges;
};

const std::string DemoDfm = STATMACH_DEMO_DFM;

const std::vector<TExportCase>& Cases() {
    static const std::vector<TExportCase> All = {
        {"the demo's form",
         Read(DemoDfm),
         "StateStart1",
         {"StateNode1", "StateTransition1", "StateNode2", "StateBoolean1", "StateNode3", "StateLink1",
          "StateLink2", "StateStart1", "StateTransitionLoop", "StateNodeReset"},
         {},
         {"StateNode1>StateTransitionLoop", "StateTransition1>StateNode2", "StateNode2>StateNode1",
          "StateBoolean1>StateTransition1:yes", "StateBoolean1>StateLink1:no", "StateNode3>StateNode1",
          "StateLink1>StateLink2", "StateLink2>StateNode3", "StateStart1>StateNode1",
          "StateTransitionLoop>StateBoolean1", "StateNodeReset>StateStart1"}},
        {"start, a node and a stop",
         Form(Machine("M", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                               Control("A", "TStateNode", 100, 10, {"DefaultTransition = Stop1"}) +
                               Control("Stop1", "TStateStop", 190, 10))),
         "Start",
         {"Start", "A", "Stop1"},
         {"Stop1"},
         {"Start>A", "A>Stop1"}},
        {"a decision with one branch and a transition element to a stop",
         Form(Machine("M",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                          Control("D", "TStateBoolean", 100, 10, {"FalseState = T"}) +
                          Control("T", "TStateTransition", 100, 100, {"FromState = D", "ToState = Stop1"}) +
                          Control("Stop1", "TStateStop", 190, 10))),
         "Start",
         {"Start", "D", "T", "Stop1"},
         {"Stop1"},
         {"Start>D", "D>T:no", "T>Stop1"}},
        {"no start state: the machine's current state is the initial one",
         Form(Machine("M",
                      Control("A", "TStateNode", 10, 10, {"DefaultTransition = B"}) +
                          Control("B", "TStateNode", 100, 10),
                      {"State = B"})),
         "B",
         {"A", "B"},
         {},
         {"A>B"}},
        {"an empty machine", Form(Machine("M", "")), "", {}, {}, {}},
    };
    return All;
}

// What an SCXML export says: state ids in order, finals, edges, initial.
struct TScxml {
    std::string Initial;
    std::vector<std::string> States;
    std::vector<std::string> Finals;
    TEdges Edges;
};

TScxml ParseScxml(const std::string& Text) {
    TScxml Out;
    std::smatch M;
    static const std::regex Initial(R"re(<scxml [^>]*\binitial="([^"]*)")re");
    if (std::regex_search(Text, M, Initial)) Out.Initial = M[1];
    static const std::regex Element(R"re(<(state|final|transition)\b([^>]*)>)re");
    static const std::regex Id(R"re(\bid="([^"]*)")re"), Event(R"re(\bevent="([^"]*)")re"),
        Target(R"re(\btarget="([^"]*)")re");
    std::string Current;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Element); It != std::sregex_iterator();
         ++It) {
        std::string Kind = (*It)[1], Attributes = (*It)[2];
        std::smatch A;
        if (Kind == "transition") {
            std::string Edge = Current + ">";
            if (std::regex_search(Attributes, A, Target)) Edge += A[1];
            if (std::regex_search(Attributes, A, Event)) Edge += ":" + std::string(A[1]);
            Out.Edges.insert(Edge);
        } else if (std::regex_search(Attributes, A, Id)) {
            Current = A[1];
            Out.States.push_back(Current);
            if (Kind == "final") Out.Finals.push_back(Current);
        }
    }
    return Out;
}

TEST_F(ExportTool, ScxmlIsWellFormedAndHoldsEveryStateAndWhereTheRunGoes) {
    for (const TExportCase& Case : Cases()) {
        SCOPED_TRACE(Case.Title);
        Write(Path("in.dfm"), Case.Form);
        testing_support::TRun R = Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(std::system(("xmllint --noout " + Quote(Path("out.scxml"))).c_str()), 0);
        TScxml S = ParseScxml(Read(Path("out.scxml")));
        EXPECT_EQ(S.Initial, Case.Initial);
        EXPECT_EQ(S.States, Case.States);
        EXPECT_EQ(S.Finals, Case.Finals);
        EXPECT_EQ(S.Edges, Case.Edges);
    }
}

TEST_F(ExportTool, ScxmlKeepsGeometryCaptionsConnectorsAndHandlersInItsOwnNamespace) {
    testing_support::TRun R = Export(Quote(DemoDfm) + " -o -");
    // "-" without --format cannot say which format it is.
    EXPECT_EQ(R.Status, 2);
    R = Export(Quote(DemoDfm) + " -o - --format scxml");
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::string Text;
    for (const std::string& L : R.Lines)
        Text += L + "\n";
    for (const char* Wanted :
         {"xmlns:sm=\"urn:statmach:form:1\"", "sm:OnChangeState=\"StateMachine1ChangeState\"",
          "<state id=\"StateBoolean1\" sm:kind=\"decision\" sm:caption=\"More pages?\" sm:bounds=\"8 152 93 "
          "47\" "
          "sm:connectors=\"4 0 4 0\" sm:default=\"yes\" sm:OnEnterState=\"StateBoolean1EnterState\">",
          "sm:from=\"StateNode1\" sm:OnTransition=\"StateTransitionLoopTransition\"",
          "<state id=\"StateLink2\" sm:kind=\"link\" sm:caption=\"A\" sm:bounds=\"208 80 21 21\" "
          "sm:connectors=\"4 0\" sm:direction=\"incoming\">"})
        EXPECT_NE(Text.find(Wanted), std::string::npos) << Wanted;
    // Nothing that is not a state (the demo's buttons sit on the machine).
    EXPECT_EQ(Text.find("Button1"), std::string::npos);
}

TEST_F(ExportTool, DotHasEveryStateWithItsShapeAndEveryEdgeAndRenders) {
    const bool Graphviz = HaveProgram("dot");
    for (const TExportCase& Case : Cases()) {
        SCOPED_TRACE(Case.Title);
        Write(Path("in.dfm"), Case.Form);
        testing_support::TRun R = Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.dot")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        std::string Text = Read(Path("out.dot"));
        ASSERT_EQ(Text.rfind("digraph \"", 0), 0u) << Text;
        EXPECT_EQ(Text.substr(Text.size() - 2), "}\n");
        TEdges Edges;
        std::map<std::string, std::string> Declared; // name -> shape
        static const std::regex Node(R"re(^  "([^"]*)" \[label=.*, shape=([a-z]+))re");
        static const std::regex Edge(R"re(^  "([^"]*)" -> "([^"]*)"(?: \[label="([a-z]+)"\])?;$)re");
        std::istringstream Lines(Text);
        for (std::string L; std::getline(Lines, L);) {
            std::smatch M;
            if (std::regex_search(L, M, Edge)) {
                EXPECT_TRUE(Declared.count(M[1]) && Declared.count(M[2])) << "edge before its states: " << L;
                Edges.insert(std::string(M[1]) + ">" + std::string(M[2]) +
                             (M[3].matched ? ":" + std::string(M[3]) : ""));
            } else if (std::regex_search(L, M, Node)) {
                Declared[M[1]] = M[2];
            }
        }
        EXPECT_EQ(Declared.size(), Case.States.size());
        EXPECT_EQ(Edges, Case.Edges);
        for (const std::string& F : Case.Finals)
            EXPECT_EQ(Declared[F], "doublecircle") << F;
        for (const auto& [Name, Shape] : Declared)
            if (Name.find("Boolean") != std::string::npos || Name == "D") {
                EXPECT_EQ(Shape, "diamond") << Name;
            }
        if (Graphviz) {
            EXPECT_EQ(std::system(("dot -Tsvg " + Quote(Path("out.dot")) + " >/dev/null").c_str()), 0);
        }
    }
}

TEST_F(ExportTool, MermaidIsAStateDiagramWithEveryStateAndEdge) {
    for (const TExportCase& Case : Cases()) {
        SCOPED_TRACE(Case.Title);
        Write(Path("in.dfm"), Case.Form);
        testing_support::TRun R = Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.mmd")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        std::istringstream Lines(Read(Path("out.mmd")));
        std::string First;
        std::getline(Lines, First);
        EXPECT_EQ(First, "stateDiagram-v2");
        std::vector<std::string> States;
        TEdges Edges;
        std::string Initial;
        std::set<std::string> Finals;
        static const std::regex State(R"re(^    state "[^"]*" as (\w+)$)re");
        static const std::regex Edge(R"re(^    (\w+|\[\*\]) --> (\w+|\[\*\])(?: : (\w+))?$)re");
        for (std::string L; std::getline(Lines, L);) {
            std::smatch M;
            if (std::regex_match(L, M, State)) {
                States.push_back(M[1]);
            } else if (std::regex_match(L, M, Edge)) {
                if (M[1] == "[*]")
                    Initial = M[2];
                else if (M[2] == "[*]")
                    Finals.insert(M[1]);
                else
                    Edges.insert(std::string(M[1]) + ">" + std::string(M[2]) +
                                 (M[3].matched ? ":" + std::string(M[3]) : ""));
            } else {
                ADD_FAILURE() << "unexpected line: " << L;
            }
        }
        EXPECT_EQ(States, Case.States);
        EXPECT_EQ(Initial, Case.Initial);
        EXPECT_EQ(Finals, std::set<std::string>(Case.Finals.begin(), Case.Finals.end()));
        EXPECT_EQ(Edges, Case.Edges);
    }
}

TEST_F(ExportTool, CaptionsThatNeedQuotingStayWhole) {
    const std::string Caption = "Say \"hi\" & <go>; #1 \\ end";
    Write(Path("in.dfm"), Form(Machine("M", Control("Start", "TStateStart", 10, 10,
                                                    {"Hint = 'Say \"hi\" & <go>; #1 \\ end'"}))));
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml"))).Status, 0);
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.dot"))).Status, 0);
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.mmd"))).Status, 0);
    EXPECT_EQ(std::system(("xmllint --noout " + Quote(Path("out.scxml"))).c_str()), 0);
    EXPECT_NE(Read(Path("out.scxml")).find("sm:caption=\"Say &quot;hi&quot; &amp; &lt;go&gt;; #1 \\ end\""),
              std::string::npos);
    EXPECT_NE(Read(Path("out.dot")).find("[label=\"Say \\\"hi\\\" & <go>; #1 \\\\ end\""), std::string::npos);
    EXPECT_NE(Read(Path("out.mmd")).find("state \"Say #quot;hi#quot; & <go>#59; #35;1 \\ end\" as Start"),
              std::string::npos);
    if (HaveProgram("dot")) {
        EXPECT_EQ(std::system(("dot -Tsvg " + Quote(Path("out.dot")) + " >/dev/null").c_str()), 0);
    }
}

TEST_F(ExportTool, SeveralMachinesGiveOneFileEachOrTheOneNamed) {
    const std::string Two = Form(Machine("First", Control("S1", "TStateStart", 10, 10)) +
                                 Machine("Second", Control("S2", "TStateStart", 10, 10)));
    Write(Path("two.dfm"), Two);
    testing_support::TRun R = Export(Quote(Path("two.dfm")) + " -o " + Quote(Path("out.scxml")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_FALSE(Exists(Path("out.scxml")));
    EXPECT_NE(Read(Path("out-First.scxml")).find("id=\"S1\""), std::string::npos);
    EXPECT_NE(Read(Path("out-Second.scxml")).find("id=\"S2\""), std::string::npos);
    EXPECT_EQ(Read(Path("out-First.scxml")).find("id=\"S2\""), std::string::npos);

    R = Export(Quote(Path("two.dfm")) + " -o " + Quote(Path("one.mmd")) + " --machine Second");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_NE(Read(Path("one.mmd")).find("as S2"), std::string::npos);
    EXPECT_EQ(Read(Path("one.mmd")).find("as S1"), std::string::npos);

    // Standard output takes one machine only.
    R = Export(Quote(Path("two.dfm")) + " -o - --format dot");
    EXPECT_EQ(R.Status, 2);
    EXPECT_TRUE(R.Lines.empty());
    EXPECT_NE(R.Err.find("--machine"), std::string::npos) << R.Err;
}

TEST_F(ExportTool, ExitStatusesAndMessages) {
    Write(Path("good.dfm"), Read(DemoDfm));
    Write(Path("bad.dfm"), "object Form1: TForm\n  Left = \n");
    Write(Path("none.dfm"), "object Form1: TForm\n  ClientWidth = 400\nend\n");
    struct TRow {
        std::string Arguments;
        int Status;
        std::string Says; // in the message
    } Rows[] = {
        {"", 2, "no form"},
        {Quote(Path("good.dfm")), 2, "no output"},
        {Quote(Path("good.dfm")) + " -o " + Quote(Path("out.txt")), 2, "cannot tell the format"},
        {Quote(Path("good.dfm")) + " -o " + Quote(Path("out.scxml")) + " --format svg", 2, "not 'svg'"},
        {Quote(Path("good.dfm")) + " -o " + Quote(Path("out.scxml")) + " --bogus", 2, "unknown argument"},
        {Quote(Path("good.dfm")) + " " + Quote(Path("good.dfm")) + " -o " + Quote(Path("out.scxml")), 2,
         "one form at a time"},
        {Quote(Path("missing.dfm")) + " -o " + Quote(Path("out.scxml")), 1, "missing.dfm"},
        {Quote(Path("bad.dfm")) + " -o " + Quote(Path("out.scxml")), 1, "bad.dfm: line 3: "},
        {Quote(Path("none.dfm")) + " -o " + Quote(Path("out.scxml")), 1, "no state machine"},
        {Quote(Path("good.dfm")) + " -o " + Quote(Path("out.scxml")) + " --machine Nope", 1,
         "no state machine named 'Nope'"},
        {Quote(Path("good.dfm")) + " -o " + Quote(Path("no-such-dir/out.scxml")), 1, "no-such-dir"},
        {Quote(Path("good.dfm")) + " -o " + Quote(Path("out.gv")), 0, ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Arguments);
        testing_support::TRun R = Export(Row.Arguments);
        EXPECT_EQ(R.Status, Row.Status) << R.Err;
        EXPECT_NE(R.Err.find(Row.Says), std::string::npos) << R.Err;
        if (Row.Status != 0) {
            EXPECT_TRUE(R.Lines.empty());
        }
    }
    // Nothing was written by the refusals.
    EXPECT_FALSE(Exists(Path("out.scxml")));
    EXPECT_FALSE(Exists(Path("out.txt")));
}

TEST_F(ExportTool, EveryCheckerDiagramExportsWellFormed) {
    for (const check_cases::TCase& Case : check_cases::Cases()) {
        SCOPED_TRACE(Case.Title);
        Write(Path("in.dfm"), Case.Form);
        testing_support::TRun R = Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml")));
        if (R.Status != 0 || !Exists(Path("out.scxml"))) continue; // refused, or several machines
        EXPECT_EQ(std::system(("xmllint --noout " + Quote(Path("out.scxml")) + " 2>/dev/null").c_str()), 0);
    }
}

} // namespace

namespace {

// A form as the form writer writes one: export and import give it back byte for byte.
const std::string WrittenForm = Form(Machine(
    "Machine",
    Control("Start", "TStateStart", 8, 8,
            {"Hint = 'Go & see'", "OnEnterState = StartEnter", "DefaultTransition = D", "Connectors = (",
             "  2", "  -5)"}) +
        Control("D", "TStateBoolean", 96, 8,
                {"Hint = 'Ready?'", "TrueState = T", "FalseState = L1", "DefaultState = False",
                 "Connectors = (", "  0", "  0", "  1", "  3)"}) +
        Control("T", "TStateTransition", 96, 80,
                {"Hint = 'Go'", "FromState = D", "ToState = Stop1", "OnTransition = TGo", "Connectors = (",
                 "  0", "  0", "  0", "  0)"}) +
        Control("L1", "TStateLink", 200, 8,
                {"Hint = 'A'", "Destination = L2", "Direction = ldOutgoing", "Connectors = (", "  0", "  0)"},
                24, 24) +
        Control(
            "L2", "TStateLink", 200, 80,
            {"Hint = 'A'", "Destination = Start", "Direction = ldIncoming", "Connectors = (", "  0", "  0)"},
            24, 24) +
        Control("Stop1", "TStateStop", 280, 8, {"Hint = 'Gr'#252#223'e'"}),
    {"State = Start", "OnChangeState = MachineChange"}));

TEST_F(ExportTool, ExportThenImportGivesTheSameForm) {
    Write(Path("in.dfm"), WrittenForm);
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml"))).Status, 0);
    testing_support::TRun R =
        Export("--from-scxml " + Quote(Path("out.scxml")) + " -o " + Quote(Path("back.dfm")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(Read(Path("back.dfm")), WrittenForm);
}

TEST_F(ExportTool, EveryExportReadsBackToTheSameExport) {
    for (const TExportCase& Case : Cases()) {
        SCOPED_TRACE(Case.Title);
        Write(Path("in.dfm"), Case.Form);
        ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("a.scxml"))).Status, 0);
        testing_support::TRun R =
            Export("--from-scxml " + Quote(Path("a.scxml")) + " -o " + Quote(Path("b.dfm")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        ASSERT_EQ(Export(Quote(Path("b.dfm")) + " -o " + Quote(Path("b.scxml"))).Status, 0);
        EXPECT_EQ(Read(Path("b.scxml")), Read(Path("a.scxml")));
    }
}

TEST_F(ExportTool, ScxmlWrittenElsewhereBecomesADiagram) {
    Write(Path("hand.scxml"), R"(<?xml version="1.0"?>
<!-- a door, by hand -->
<scxml xmlns="http://www.w3.org/2005/07/scxml" version="1.0" name="Door">
  <datamodel xmlns="urn:other-tool"/>
  <initial><transition target="closed"/></initial>
  <state id="open"><transition target="closing"/></state>
  <state id="closed">
    <transition event="push" target="open"/>
    <transition event="wait" target="done"/>
  </state>
  <state id="closing"><transition target="closed"/></state>
  <final id="done"/>
</scxml>
)");
    testing_support::TRun R =
        Export("--from-scxml " + Quote(Path("hand.scxml")) + " -o " + Quote(Path("door.dfm")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Form = Read(Path("door.dfm"));
    for (const char* Wanted :
         {"object Door: TStateMachine", "State = closed", "object open: TStateNode",
          "object closed: TStateBoolean", "Hint = 'push?'", "TrueState = open", "FalseState = done",
          "object closing: TStateNode", "DefaultTransition = closed", "object done: TStateStop"})
        EXPECT_NE(Form.find(Wanted), std::string::npos) << Wanted << "\n" << Form;
    // And it is a diagram the exports take.
    R = Export(Quote(Path("door.dfm")) + " -o - --format mmd");
    EXPECT_EQ(R.Status, 0) << R.Err;
    // Laid out by Graphviz's dot: on the grid, apart, the final state below the others.
    std::regex Bounds(R"re(object (\w+): TState(?!Machine)\w+\n\s*Left = (-?\d+)\n\s*Top = (-?\d+)\n\s*Width = (\d+)\n\s*Height = (\d+))re");
    struct TBox { std::string Name; int L, T, R, B; };
    std::vector<TBox> Boxes;
    for (auto It = std::sregex_iterator(Form.begin(), Form.end(), Bounds); It != std::sregex_iterator(); ++It) {
        int L = std::stoi((*It)[2]), T = std::stoi((*It)[3]);
        Boxes.push_back({(*It)[1], L, T, L + std::stoi((*It)[4]), T + std::stoi((*It)[5])});
    }
    ASSERT_EQ(Boxes.size(), 4u) << Form;
    for (size_t I = 0; I < Boxes.size(); ++I) {
        EXPECT_EQ(Boxes[I].L % 8, 0) << Boxes[I].Name;
        EXPECT_EQ(Boxes[I].T % 8, 0) << Boxes[I].Name;
        for (size_t K = 0; K < I; ++K)
            EXPECT_TRUE(Boxes[I].L >= Boxes[K].R || Boxes[K].L >= Boxes[I].R || Boxes[I].T >= Boxes[K].B ||
                        Boxes[K].T >= Boxes[I].B)
                << Boxes[K].Name << " and " << Boxes[I].Name << " overlap";
        if (Boxes[I].Name != "done") {
            EXPECT_LT(Boxes[I].T, Boxes.back().T) << Boxes[I].Name;
        }
    }
}

TEST_F(ExportTool, ScxmlThatDoesNotMapIsRefusedNamingItsLine) {
    const std::string Head = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" version=\"1.0\">\n";
    struct TRow {
        std::string Title;
        std::string Body; // after the head line
        int Line;
        std::string Says;
    } Rows[] = {
        {"a parallel state", "<state id=\"a\"/>\n<parallel id=\"p\"/>\n</scxml>", 3, "<parallel>"},
        {"a compound state leaving on an event", "<state id=\"a\">\n<state id=\"b\"/>\n<transition event=\"x\" "
         "target=\"a\"/>\n</state>\n</scxml>", 4, "done.state.a only"},
        {"history at the top", "<history id=\"h\"/>\n</scxml>", 2, "<history>"},
        {"a script", "<script>x()</script>\n</scxml>", 2, "<script>"},
        {"an entry action", "<state id=\"a\">\n<onentry/>\n</state>\n</scxml>", 3, "<onentry>"},
        {"a condition", "<state id=\"a\">\n<transition cond=\"x\" target=\"a\"/>\n</state>\n</scxml>", 3,
         "condition"},
        {"a target that is not there", "<state id=\"a\">\n<transition target=\"zz\"/>\n</state>\n</scxml>", 3,
         "'zz' is not a state"},
        {"two targets",
         "<state id=\"a\">\n<transition target=\"a b\"/>\n</state>\n<state id=\"b\"/>\n</scxml>", 3,
         "one target"},
        {"a second id", "<state id=\"a\"/>\n<final id=\"a\"/>\n</scxml>", 3, "second state"},
        {"an id no control can have", "<state id=\"a-b\"/>\n</scxml>", 2, "'a-b'"},
        {"three events",
         "<state id=\"a\">\n<transition event=\"x\" target=\"a\"/>\n"
         "<transition event=\"y\" target=\"a\"/>\n<transition event=\"z\" target=\"a\"/>\n"
         "</state>\n</scxml>",
         2, "3 events"},
        {"a lone event", "<state id=\"a\">\n<transition event=\"x\" target=\"a\"/>\n</state>\n</scxml>", 2,
         "'x' alone"},
        {"an initial state that is not there", "<state id=\"a\"/>\n</scxml>", 1, "initial state 'q'"},
        {"bounds that are not numbers",
         "<state id=\"a\" xmlns:sm=\"urn:statmach:form:1\" sm:bounds=\"1 2 x 4\"/>\n</scxml>", 2, "'x'"},
        {"an event name that is not an identifier",
         "<state id=\"a\" xmlns:sm=\"urn:statmach:form:1\" sm:On-x=\"y\"/>\n</scxml>", 2,
         "cannot name an event"},
        {"a handler name that is not an identifier",
         "<state id=\"a\" xmlns:sm=\"urn:statmach:form:1\" sm:OnEnterState=\"a b\"/>\n</scxml>", 2,
         "not a method name"},
        {"not well-formed", "<state id=\"a\">\n</scxml>", 3, "not well-formed"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        std::string Text =
            Row.Title == "an initial state that is not there"
                ? "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" initial=\"q\">\n" + Row.Body
                : Head + Row.Body;
        Write(Path("in.scxml"), Text);
        testing_support::TRun R =
            Export("--from-scxml " + Quote(Path("in.scxml")) + " -o " + Quote(Path("out.dfm")));
        EXPECT_EQ(R.Status, 1) << R.Err;
        EXPECT_NE(R.Err.find("in.scxml:" + std::to_string(Row.Line) + ": "), std::string::npos) << R.Err;
        EXPECT_NE(R.Err.find(Row.Says), std::string::npos) << R.Err;
        EXPECT_FALSE(Exists(Path("out.dfm")));
    }
    // A file's contents never reach the form through an external entity.
    Write(Path("secret.txt"), "secret words");
    Write(Path("entity.scxml"),
          "<?xml version=\"1.0\"?>\n<!DOCTYPE scxml [<!ENTITY x SYSTEM \"file://" + Path("secret.txt") +
              "\">]>\n<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" "
              "xmlns:sm=\"urn:statmach:form:1\"><state id=\"a\" sm:caption=\"&x;\"/></scxml>\n");
    testing_support::TRun E = Export("--from-scxml " + Quote(Path("entity.scxml")) + " -o -");
    EXPECT_EQ(E.Status, 1);
    // Refused at the DOCTYPE that declares it, before the entity is read.
    EXPECT_NE(E.Err.find("entity.scxml:2: "), std::string::npos) << E.Err;
    for (const std::string& L : E.Lines)
        EXPECT_EQ(L.find("secret"), std::string::npos) << L;
    Write(Path("other.xml"), "<html/>");
    EXPECT_EQ(Export("--from-scxml " + Quote(Path("other.xml")) + " -o " + Quote(Path("out.dfm"))).Status, 1);
    EXPECT_EQ(Export("--from-scxml " + Quote(Path("other.xml"))).Status, 2);
}

} // namespace

namespace {

TEST_F(ExportTool, BadInputsAreRefusedWithStatusOneAndThePathOnOneLine) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(Path("dir"));
    const std::string Inputs[] = {Path("dir"), Path("fifo"), "/dev/zero", "/dev/urandom", Path("missing")};
    for (const char* Way : {"", "--from-scxml "})
        for (const std::string& In : Inputs) {
            SCOPED_TRACE(std::string(Way) + In);
            testing_support::TRun R =
                RunProgram("timeout 20 " + std::string(STATMACH_EXPORT_PATH),
                           Way + Quote(In) + " -o " + Quote(Path(*Way ? "out.dfm" : "out.scxml")));
            EXPECT_EQ(R.Status, 1) << R.Err;
            EXPECT_NE(R.Err.find(In), std::string::npos) << R.Err;
            EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
        }
    EXPECT_FALSE(Exists(Path("out.scxml")));
    EXPECT_FALSE(Exists(Path("out.dfm")));
}

TEST_F(ExportTool, AFullStandardOutputIsAFailure) {
    Write(Path("door.scxml"), "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\"><final id=\"a\"/></scxml>");
    for (const std::string& Arguments :
         {Quote(DemoDfm) + " -o - --format scxml", Quote(DemoDfm) + " -o - --format dot",
          "--from-scxml " + Quote(Path("door.scxml")) + " -o -"}) {
        testing_support::TRun R = Export(Arguments + " >/dev/full");
        EXPECT_EQ(R.Status, 1) << Arguments << "\n" << R.Err;
        EXPECT_NE(R.Err.find("standard output"), std::string::npos) << Arguments << "\n" << R.Err;
    }
}

} // namespace

namespace {

TEST_F(ExportTool, BytesTheDeclaredEncodingCannotHoldAreOneMessage) {
    Write(Path("enc.scxml"), "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n"
                             "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\"><state id=\"a\xe7\x70<:\"/></scxml>\n");
    testing_support::TRun R = Export("--from-scxml " + Quote(Path("enc.scxml")) + " -o " + Quote(Path("out.dfm")));
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
    EXPECT_NE(R.Err.find("enc.scxml:2: not well-formed XML"), std::string::npos) << R.Err;
    EXPECT_FALSE(Exists(Path("out.dfm")));
}

} // namespace

namespace {

const std::string Coffee = std::string(STATMACH_TEST_DATA_DIR) + "/scxml/coffee.scxml";

// A file written by hand, with a compound state: a sub-state as it stands
// (tests/tools/ScxmlNestTest.cpp), one sheet with --flatten (a note), and
// the form made of that runs in the designer's Run mode to its final state.
TEST_F(ExportTool, AHandWrittenFileFlattensAndRunsToItsFinalState) {
    testing_support::TRun R = Export("--from-scxml " + Quote(Coffee) + " -o " + Quote(Path("c.dfm")) + " --flatten");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_NE(R.Err.find("coffee.scxml:8: the compound state 'brewing' is flattened: its 4 states are lifted out, "
                         "a transition to it enters 'grind' (note)"),
              std::string::npos)
        << R.Err;
    testing_support::TRun Sim = RunProgram(
        STATMACH_DESIGNER_PATH, "--headless --trace --play 'run,start,wait:100,answer:yes,wait:100,answer:no,wait:100,"
                                "answer:no,wait:100' " + Quote(Path("c.dfm")));
    ASSERT_EQ(Sim.Status, 0) << Sim.Err;
    std::vector<std::string> Entered;
    for (const std::string& L : Sim.Lines)
        if (L.rfind("enter\t", 0) == 0) Entered.push_back(L.substr(6, L.find('\t', 6) - 6));
    EXPECT_EQ(Entered, (std::vector<std::string>{"idle", "grind", "heat", "pour", "served", "idle", "done"}));
    EXPECT_NE(Read(Path("c.dfm")).find("object done: TStateStop"), std::string::npos);
}

TEST_F(ExportTool, WhatFlatteningCannotSayIsRefusedNamingItsLine) {
    const std::string Head = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" version=\"1.0\">\n";
    struct TRow {
        std::string Title, Body;
        int Line;
        std::string Says;
    } Rows[] = {
        {"history", "<state id=\"a\">\n<state id=\"b\"/>\n<history id=\"h\"/>\n</state>\n</scxml>", 4, "<history>"},
        {"a parallel state inside", "<state id=\"a\">\n<parallel id=\"p\"/>\n</state>\n</scxml>", 3, "<parallel>"},
        {"an invocation", "<state id=\"a\">\n<state id=\"b\"/>\n<invoke/>\n</state>\n</scxml>", 4, "<invoke>"},
        {"a script", "<state id=\"a\">\n<state id=\"b\">\n<onentry><script/></onentry>\n</state>\n</state>\n</scxml>",
         4, "<onentry>"},
        {"a final state nothing leaves", "<state id=\"a\">\n<state id=\"b\"/>\n<final id=\"f\"/>\n</state>\n</scxml>", 4,
         "done.state.a"},
        {"an initial state that is not a child",
         "<state id=\"a\" initial=\"z\">\n<state id=\"b\"/>\n</state>\n</scxml>", 2, "'z'"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        Write(Path("in.scxml"), Head + Row.Body);
        testing_support::TRun R =
            Export("--from-scxml " + Quote(Path("in.scxml")) + " -o " + Quote(Path("out.dfm")) + " --flatten");
        EXPECT_EQ(R.Status, 1) << R.Err;
        EXPECT_NE(R.Err.find("in.scxml:" + std::to_string(Row.Line) + ": "), std::string::npos) << R.Err;
        EXPECT_NE(R.Err.find(Row.Says), std::string::npos) << R.Err;
        EXPECT_FALSE(Exists(Path("out.dfm")));
    }
    // Nested compound states flatten all the way; their transitions reach the innermost.
    Write(Path("nested.scxml"), Head + "<state id=\"a\">\n<state id=\"b\">\n<state id=\"c\"/>\n</state>\n"
                                      "<transition target=\"f\"/>\n</state>\n<final id=\"f\"/>\n</scxml>");
    testing_support::TRun R =
        Export("--from-scxml " + Quote(Path("nested.scxml")) + " -o " + Quote(Path("n.dfm")) + " --flatten");
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Form = Read(Path("n.dfm"));
    EXPECT_NE(Form.find("object c: TStateStart"), std::string::npos) << Form;
    EXPECT_NE(Form.find("DefaultTransition = f"), std::string::npos) << Form;
    EXPECT_EQ(Export(Quote(DemoDfm) + " -o " + Quote(Path("x.scxml")) + " --flatten").Status, 2);
}

} // namespace

namespace {

// The guide's export page shows the demo's diagram as the export writes it now.
TEST_F(ExportTool, TheGuidesMermaidBlockIsWhatTheExportWrites) {
    const std::string Readme = Read(STATMACH_EXPORT_PAGE);
    const std::string Open = "```mermaid\n";
    size_t From = Readme.find(Open);
    ASSERT_NE(From, std::string::npos) << "no Mermaid block in docs/export.md";
    From += Open.size();
    size_t To = Readme.find("```", From);
    ASSERT_NE(To, std::string::npos);
    testing_support::TRun R = Export(Quote(DemoDfm) + " -o - --format mmd");
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::string Written;
    for (const std::string& L : R.Lines) Written += L + "\n";
    EXPECT_EQ(Readme.substr(From, To - From), Written);
}

} // namespace

namespace {

// A DTD inside the document would declare entities and attribute defaults;
// SCXML is read without either, and such a file is refused at its DOCTYPE.
TEST_F(ExportTool, ADoctypeWithDeclarationsOfItsOwnIsRefusedNamingItsLine) {
    const std::string Body = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" name=\"M\"><final id=\"a\"/></scxml>\n";
    struct TRow {
        std::string Title, Doctype;
        int Line;  // 0: read
    } Rows[] = {
        {"an entity", "<!DOCTYPE scxml [<!ENTITY e \"x\">]>\n", 2},
        {"an attribute default on a later line", "<!DOCTYPE scxml\n[\n<!ATTLIST final id CDATA \"b\">\n]>\n", 3},
        {"nested entities", "<!DOCTYPE scxml [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;\">\n]>\n", 2},
        {"an empty subset", "<!DOCTYPE scxml []>\n", 2},
        {"a DOCTYPE that declares nothing", "<!DOCTYPE scxml>\n", 0},
        {"a DOCTYPE naming an outside DTD, which is not read", "<!DOCTYPE scxml SYSTEM \"no-such.dtd\">\n", 0},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        Write(Path("in.scxml"), "<?xml version=\"1.0\"?>\n" + Row.Doctype + Body);
        testing_support::TRun R = Export("--from-scxml " + Quote(Path("in.scxml")) + " -o " + Quote(Path("out.dfm")));
        if (Row.Line == 0) {
            EXPECT_EQ(R.Status, 0) << R.Err;
            std::filesystem::remove(Path("out.dfm"));
            continue;
        }
        EXPECT_EQ(R.Status, 1) << R.Err;
        EXPECT_NE(R.Err.find("in.scxml:" + std::to_string(Row.Line) + ": a DOCTYPE with declarations"), std::string::npos)
            << R.Err;
        EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
        EXPECT_FALSE(Exists(Path("out.dfm")));
    }
}

// The lines of the object NAME's block (from "object NAME:" to its "end"),
// without the objects inside it when Own.
std::string Block(const std::string& Form, const std::string& Name, bool Own) {
    std::istringstream Lines(Form);
    std::string Out, Indent;
    bool In = false;
    int Depth = 0;
    for (std::string L; std::getline(Lines, L);) {
        const size_t First = L.find_first_not_of(' ');
        const std::string Trimmed = First == std::string::npos ? "" : L.substr(First);
        if (!In) {
            if (Trimmed.rfind("object " + Name + ":", 0) == 0) {
                In = true;
                Out += L + "\n";
            }
            continue;
        }
        if (Trimmed.rfind("object ", 0) == 0 || Trimmed.rfind("inherited ", 0) == 0) ++Depth;
        if (Depth == 0 || !Own) Out += L + "\n";
        if (Trimmed == "end") {
            if (Depth == 0) break;
            --Depth;
        }
    }
    return Out;
}

// Export then import gives back the machine (its own properties: the
// options, the alignment, the handlers) and each state byte for byte, and
// the form's name and class.
TEST_F(ExportTool, ARoundTripKeepsTheMachineItsStatesAndTheFormsNameAndClass) {
    struct TRow {
        std::string Title, Form, FormHead, Machine;
        std::vector<std::string> States;
    };
    std::vector<TRow> Rows = {
        {"the demo", Read(DemoDfm), "object FormDemo: TFormDemo", "StateMachine1",
         {"StateNode1", "StateTransition1", "StateNode2", "StateBoolean1", "StateNode3", "StateLink1", "StateLink2",
          "StateStart1", "StateTransitionLoop", "StateNodeReset"}},
        {"a machine with a font, a colour, a tag and a hint, states with a tag and a cursor",
         // In the order the form writer writes each class's properties.
         "object Vending: TVendingForm\n  ClientWidth = 400\n  ClientHeight = 300\n"
         "  object Machine: TStateMachine\n    Tag = 7\n    Left = 0\n    Top = 0\n    Width = 400\n    Height = 300\n"
         "    Hint = 'The machine'\n    State = Start\n    Options = []\n    Align = alClient\n    Color = clWindow\n"
         "    Font.Height = -13\n    Font.Name = 'Arial'\n"
         "    object Start: TStateStart\n      Tag = 3\n      Left = 8\n      Top = 8\n      Width = 60\n      Height = 30\n"
         "      Hint = 'Go'\n      DefaultTransition = Stop1\n    end\n"
         "    object Stop1: TStateStop\n      Left = 96\n      Top = 8\n      Width = 60\n      Height = 30\n"
         "      Cursor = crHandPoint\n    end\n"
         "    object Quiet: TStateNode\n      Left = 96\n      Top = 80\n      Width = 60\n      Height = 30\n    end\n"
         "  end\nend\n",
         "object Vending: TVendingForm", "Machine", {"Start", "Stop1", "Quiet"}},
    };
    for (const TExportCase& Case : Cases()) {
        if (Case.States.empty()) continue;
        std::string Name = Case.Form.substr(Case.Form.find("object ", 10) + 7);
        Name = Name.substr(0, Name.find(':'));
        Rows.push_back({Case.Title, Case.Form, Case.Form.substr(0, Case.Form.find('\n')), Name, Case.States});
    }
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        Write(Path("in.dfm"), Row.Form);
        testing_support::TRun R = Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        R = Export("--from-scxml " + Quote(Path("out.scxml")) + " -o " + Quote(Path("back.dfm")));
        ASSERT_EQ(R.Status, 0) << R.Err;
        const std::string Back = Read(Path("back.dfm"));
        EXPECT_EQ(Back.substr(0, Back.find('\n')), Row.FormHead) << Back;
        EXPECT_EQ(Block(Back, Row.Machine, true), Block(Row.Form, Row.Machine, true));
        for (const std::string& S : Row.States)
            EXPECT_EQ(Block(Back, S, false), Block(Row.Form, S, false)) << S;
    }
    // The demo's verification stays on.
    EXPECT_NE(Read(Path("out.scxml")).find("sm:Options"), std::string::npos);
}

// What the import makes, the checker and the renderer take: a table of
// SCXML at the edges, each refused by the import with its line, or made a
// form that statmach-check finds no error in and statmach-render draws.
TEST_F(ExportTool, WhatTheImportMakesTheCheckerAndTheRendererTake) {
    const std::string Head = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" xmlns:sm=\"urn:statmach:form:1\"";
    struct TRow {
        std::string Title, Text;
        int Line;  // 0: made a form
        std::string Says;
    } Rows[] = {
        {"a state named as the form", Head + ">\n<state id=\"Form1\"/>\n</scxml>", 2, "the form"},
        {"a state named as the form, case aside", Head + ">\n<state id=\"FORM1\"/>\n</scxml>", 2, "the form"},
        {"a state named as the form given", Head + " sm:form=\"Door\">\n<state id=\"door\"/>\n</scxml>", 2, "the form"},
        {"a state named as the machine", Head + " name=\"M\">\n<state id=\"m\"/>\n</scxml>", 2, "state machine"},
        {"two states a case apart", Head + ">\n<state id=\"a\"/>\n<state id=\"A\"/>\n</scxml>", 3, "another state"},
        {"the machine named as the form", Head + " name=\"Form1\">\n<state id=\"a\"/>\n</scxml>", 1, "the form's"},
        {"a machine left of its form", Head + " sm:bounds=\"-500 -500 100 100\">\n<state id=\"a\"/>\n</scxml>", 1,
         "cannot show it"},
        {"a machine of no width", Head + " sm:bounds=\"0 0 0 100\">\n<state id=\"a\"/>\n</scxml>", 1, "cannot show it"},
        {"a state of negative size", Head + ">\n<state id=\"a\" sm:bounds=\"8 8 -80 32\"/>\n</scxml>", 2, "not negative"},
        {"a state left of the machine", Head + ">\n<state id=\"a\" sm:bounds=\"-20 -20 80 32\"/>\n</scxml>", 0, ""},
        {"a state far outside the machine", Head + ">\n<state id=\"a\" sm:bounds=\"5000 5000 80 32\"/>\n</scxml>", 0, ""},
        {"a form and class of its own", Head + " sm:form=\"Door\" sm:class=\"TDoorForm\" name=\"Form1\">\n"
                                               "<state id=\"a\"/>\n</scxml>", 0, ""},
        {"a form name that is not a name", Head + " sm:form=\"a b\">\n<state id=\"a\"/>\n</scxml>", 1, "cannot name a form"},
        {"an id that is a C++ keyword", Head + ">\n<state id=\"class\"/>\n</scxml>", 2, "is a C++ keyword"},
        {"an id C++ reserves", Head + ">\n<state id=\"__x\"/>\n</scxml>", 2, "reserves"},
        {"a handler C++ reserves", Head + ">\n<state id=\"a\" sm:OnEnterState=\"_Go\"/>\n</scxml>", 2, "reserves"},
        {"a machine named by a keyword", Head + " name=\"delete\">\n<state id=\"a\"/>\n</scxml>", 1, "keyword"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        Write(Path("in.scxml"), Row.Text);
        std::filesystem::remove(Path("out.dfm"));
        testing_support::TRun R = Export("--from-scxml " + Quote(Path("in.scxml")) + " -o " + Quote(Path("out.dfm")));
        if (Row.Line) {
            EXPECT_EQ(R.Status, 1) << R.Err;
            EXPECT_NE(R.Err.find("in.scxml:" + std::to_string(Row.Line) + ": "), std::string::npos) << R.Err;
            EXPECT_NE(R.Err.find(Row.Says), std::string::npos) << R.Err;
            EXPECT_FALSE(Exists(Path("out.dfm")));
            continue;
        }
        ASSERT_EQ(R.Status, 0) << R.Err;
        testing_support::TRun C = RunProgram(STATMACH_CHECK_PATH, Quote(Path("out.dfm")));
        EXPECT_EQ(C.Status, 0) << C.Err << Read(Path("out.dfm"));
        testing_support::TRun P = RunProgram(STATMACH_RENDER_PATH, Quote(Path("out.dfm")) + " -o " + Quote(Path("out.png")));
        EXPECT_EQ(P.Status, 0) << P.Err << Read(Path("out.dfm"));
    }
}

// No program writes over a file it reads, whatever name or way leads there;
// it says so, with status 1, and the file is as it was.
TEST_F(ExportTool, NoProgramWritesOverAFileItReads) {
    const std::string Demo = Read(DemoDfm);
    const std::string Two = Form(Machine("First", Control("S1", "TStateStart", 10, 10)) +
                                 Machine("Second", Control("S2", "TStateStart", 10, 10)));
    const std::string Door = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\"><final id=\"a\"/></scxml>\n";
    struct TRow {
        std::string Title, File, Data, Command;  // Command: FILE stands for the file's path
    } Rows[] = {
        {"export onto its form", "in.dfm", Demo, std::string(STATMACH_EXPORT_PATH) + " FILE -o FILE --format scxml"},
        {"export of one of several machines onto the form (OUT-NAME.ext)", "out-Second.dfm", Two,
         std::string(STATMACH_EXPORT_PATH) + " FILE -o " + Path("out.dfm") + " --format dot"},
        {"import onto its SCXML", "door.scxml", Door, std::string(STATMACH_EXPORT_PATH) + " --from-scxml FILE -o FILE"},
        {"export to standard output appended to the form", "in.dfm", Demo,
         std::string(STATMACH_EXPORT_PATH) + " FILE -o - --format mmd >>FILE"},
        {"render onto its form", "form.png", Demo, std::string(STATMACH_RENDER_PATH) + " FILE -o FILE"},
        {"render onto its form by another spelling", "form.svg", Demo,
         std::string(STATMACH_RENDER_PATH) + " FILE -o " + Path(".") + "/form.svg"},
        {"formconv onto its form", "in.dfm", Demo, std::string(FORMCONV_PATH) + " FILE FILE"},
        {"formconv onto a hard link to its form", "in.dfm", Demo,
         "ln -f FILE " + Path("link.dfm") + " && " + FORMCONV_PATH + " FILE " + Path("link.dfm")},
        {"formconv to standard output appended to its form", "in.dfm", Demo, std::string(FORMCONV_PATH) + " FILE - >>FILE"},
        {"check to standard output appended to its form", "in.dfm",
         Form(Machine("M", Control("A", "TStateNode", 10, 10, {"DefaultTransition = Gone"}))),
         std::string(STATMACH_CHECK_PATH) + " FILE >>FILE"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Title);
        const std::string File = Path(Row.File);
        Write(File, Row.Data);
        std::string Command = Row.Command;
        for (size_t At; (At = Command.find("FILE")) != std::string::npos;) Command.replace(At, 4, File);
        testing_support::TRun R = RunProgram("sh -c " + Quote(Command), "");
        EXPECT_EQ(R.Status, 1) << R.Err;
        EXPECT_NE(R.Err.find("which is being read"), std::string::npos) << R.Err;
        EXPECT_EQ(Read(File), Row.Data);
    }
}

// DOT and Mermaid show what the picture shows: a state without a caption by
// its name; DOT's edge labels in the nodes' face.
TEST_F(ExportTool, DotAndMermaidLabelAStateWithoutACaptionByItsName) {
    Write(Path("in.dfm"), Form(Machine("M", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                                               Control("D", "TStateBoolean", 100, 10, {"TrueState = Start"}))));
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.dot"))).Status, 0);
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.mmd"))).Status, 0);
    ASSERT_EQ(Export(Quote(Path("in.dfm")) + " -o " + Quote(Path("out.scxml"))).Status, 0);
    const std::string Dot = Read(Path("out.dot")), Mermaid = Read(Path("out.mmd"));
    EXPECT_NE(Dot.find("\"Start\" [label=\"Start\","), std::string::npos) << Dot;
    EXPECT_NE(Dot.find("\"D\" [label=\"D\","), std::string::npos) << Dot;
    EXPECT_NE(Dot.find("  node [fontname=\"Arial\"];\n  edge [fontname=\"Arial\"];\n"), std::string::npos) << Dot;
    EXPECT_NE(Mermaid.find("state \"Start\" as Start\n"), std::string::npos) << Mermaid;
    EXPECT_NE(Mermaid.find("state \"D\" as D\n"), std::string::npos) << Mermaid;
    // SCXML keeps the caption as it is (none), so that it reads back the same.
    EXPECT_NE(Read(Path("out.scxml")).find("id=\"D\" sm:kind=\"decision\" sm:caption=\"\""), std::string::npos);
}

// Past the size the automatic layout takes, a file without geometry is
// placed in plain layers, said on standard error; the states are all there,
// none over another.
TEST_F(ExportTool, AFileTooLargeForTheLayoutIsPlacedInLayersAndSaysSo) {
    const size_t Count = 1200;
    std::string Text = "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" name=\"Big\">\n";
    for (size_t I = 0; I < Count; ++I) {
        Text += "<state id=\"s" + std::to_string(I) + "\">";
        if (I + 1 < Count) Text += "<transition target=\"s" + std::to_string((I * 7 + 1) % Count) + "\"/>";
        Text += "</state>\n";
    }
    Write(Path("big.scxml"), Text + "</scxml>\n");
    testing_support::TRun R = Export("--from-scxml " + Quote(Path("big.scxml")) + " -o " + Quote(Path("big.dfm")));
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_NE(R.Err.find("big.scxml:1: 1200 states are more than the automatic layout takes"), std::string::npos) << R.Err;
    const std::string Form = Read(Path("big.dfm"));
    std::regex Bounds(R"re(object \w+: TState(?!Machine)\w+\n\s*Left = (-?\d+)\n\s*Top = (-?\d+))re");
    std::set<std::pair<int, int>> Corners;
    for (auto It = std::sregex_iterator(Form.begin(), Form.end(), Bounds); It != std::sregex_iterator(); ++It)
        Corners.insert({std::stoi((*It)[1]), std::stoi((*It)[2])});
    EXPECT_EQ(Corners.size(), Count);
    EXPECT_EQ(RunProgram(STATMACH_CHECK_PATH, Quote(Path("big.dfm")) + " >/dev/null").Status, 0);
}

} // namespace
