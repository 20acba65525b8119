// Runs that cover a diagram: on random diagrams (decisions, loops, links,
// transition elements, stop states, unreachable parts, steps refused by
// verification) the runs take exactly what a plain search of the run's
// rules reaches, within 1.2 times the bound; the designer playing the
// generated scripts saves coverage that, merged, takes exactly that too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/Programs.h"
#include "../common/PlainSearch.h"
#include "../common/RandomDiagram.h"
#include "Cover.h"
#include "Paths.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"
#include "platform/Graphics/Surface.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

namespace {

using namespace platform;
using namespace statmach;
using testing_support::PlainSearch;
using testing_support::RunProgram;
using testing_support::TPlain;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Headless, so the tests need no display; it is in place before the first form is created.
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        RegisterStatmachClasses();
        Form = new TForm(Application);
        Form->SetName("RandomForm");
    }
    void TearDown() override {
        // Some tests replace Form in a loop, so this frees whichever form is current, and does so
        // before the application is reset.
        TObject::Free(Form);
        Application->ProcessMessages();
        Application->Reset();
    }
    TForm* Form = nullptr;
};

// What the runs take, read from their entries.
TPlain Taken(const paths::TPathSet& Paths, const TPlain& Plain) {
    // Filled in the same terms as the plain search, so the two can be compared set by set. A run
    // Start, T, A gives three states, two steps and one pair, Start>T>A.
    TPlain T;
    for (const paths::TRun& R : Paths.Runs) {
        for (size_t K = 0; K < R.Entries.size(); ++K) {
            T.States.insert(R.Entries[K].State->Name());
            // The first entry is where the run begins; no step led to it.
            if (K == 0) continue;
            TStateControl* From = R.Entries[K - 1].State;
            TStateControl* To = R.Entries[K].State;
            T.Steps.insert({From->Name(), To->Name()});
            // A connector can belong to either end of a step: a transition element holds the
            // connector that leads into itself. In the demo, the step from StateBoolean1 to
            // StateTransition1 takes connector 0 of the first and connector 1 of the second. As
            // only connectors from Plain are tried, this set can lack some but never have extra
            // ones; wrong steps show in Steps instead.
            for (const TConnectorKey& Key : Plain.Connectors)
                if ((Key.Owner == From->Name() || Key.Owner == To->Name()) && Key.Target == To->Name()) {
                    // Keys hold names, not pointers, so the owner is looked up on the form again.
                    // Plain must come from the same form as the runs. The source is compared
                    // because a key tells only owner, index and target.
                    auto* Holder = dynamic_cast<TStateControl*>(From->Owner()->FindComponent(Key.Owner));
                    if (Holder->Connectors(Key.Index)->Source() == From) T.Connectors.insert(Key);
                }
            // Two steps in a row, which need three entries, so pairs begin with the third.
            if (K >= 2) T.Pairs.insert(R.Entries[K - 2].State->Name() + ">" + From->Name() + ">" + To->Name());
        }
    }
    return T;
}

// How far the runs may exceed the lower bound, rounded up to whole steps: a bound of 12 allows
// ceil(14.4) = 15 steps, a bound of 1 allows 2.
constexpr double Slack = 1.2;

TEST_F(PathsTest, RandomDiagramsAreCoveredExactlyAndWithinTheBound) {
    const paths::TCriterion Criteria[] = {paths::pcConnectors, paths::pcStates, paths::pcPairs};
    // Totals over all seeds, indexed like Criteria; they are only printed at the end.
    uint64_t Steps[3] = {}, Bounds[3] = {};
    // The seeds are fixed, and the trace below names the one that failed, so a failure can be
    // repeated with that diagram alone.
    for (uint32_t Seed = 1; Seed <= 100; ++Seed) {
        // The old form goes first, so two forms named RandomForm never exist side by side.
        TObject::Free(Form);
        Form = new TForm(Application);
        Form->SetName("RandomForm");
        TStateMachine* M = testing_support::RandomDiagram(Form, Seed);
        const TPlain Plain = PlainSearch(M);
        for (int C = 0; C < 3; ++C) {
            SCOPED_TRACE("seed " + std::to_string(Seed) + ", " + paths::CriterionName(Criteria[C]));
            const paths::TPathSet Paths = paths::FindPaths(M, Criteria[C]);
            SCOPED_TRACE(paths::WriteText(Paths));
            const TPlain T = Taken(Paths, Plain);
            // Every step a run makes is one the rules allow.
            for (const auto& Step : T.Steps) EXPECT_TRUE(Plain.Steps.count(Step)) << Step.first << " -> " << Step.second;
            // Each criterion is held only to its own set, and by equality: a missing item and one
            // the rules do not reach both fail.
            if (Criteria[C] == paths::pcConnectors) {
                EXPECT_EQ(T.Connectors, Plain.Connectors);
            } else if (Criteria[C] == paths::pcStates) {
                EXPECT_EQ(T.States, Plain.States);
            } else {
                EXPECT_EQ(T.Pairs, Plain.Pairs);
            }
            // The bound is a lower limit on the steps, so runs shorter than it would prove the
            // bound wrong.
            EXPECT_LE(Paths.Bound, Paths.Steps);
            EXPECT_LE(static_cast<double>(Paths.Steps), std::ceil(Slack * static_cast<double>(Paths.Bound)));
            Steps[C] += Paths.Steps;
            Bounds[C] += Paths.Bound;
            // The machine is left as it was.
            EXPECT_FALSE(M->Active());
            // The next criterion searches the same machine, so a state or option left changed here
            // would also distort the searches after it.
            EXPECT_EQ(M->State()->Name(), "Start");
            EXPECT_FALSE(M->Options().Contains(soSingleStep));
        }
    }
    for (int C = 0; C < 3; ++C)
        std::cout << paths::CriterionName(Criteria[C]) << ": " << Steps[C] << " steps, bound " << Bounds[C] << "\n";
}

TEST_F(PathsTest, RefusedStepsAreToldWithTheEnginesMessageAndNeverTaken) {
    auto* M = new TStateMachine(Form);
    M->SetName("Machine");
    M->SetParent(Form);
    auto* Start = new TStateStart(Form);
    Start->SetName("Start");
    Start->SetParent(M);
    auto* A = new TStateNode(Form);
    A->SetName("A");
    A->SetParent(M);
    auto* T = new TStateTransition(Form);
    T->SetName("T");
    T->SetParent(M);
    // Start's only way out leads to T, while T accepts only a run that comes from A, so the very
    // first step is refused.
    Start->SetDefaultTransition(T);
    T->SetFromState(A);  // the run comes from Start: refused
    T->SetToState(A);
    M->SetState(Start);
    const paths::TPathSet Paths = paths::FindPaths(M, paths::pcConnectors);
    EXPECT_FALSE(Paths.Complete());
    ASSERT_FALSE(Paths.Uncoverable.empty());
    EXPECT_EQ(Paths.Uncoverable[0].Item, "step Start");
    EXPECT_EQ(Paths.Uncoverable[0].Why, "the engine refuses it: Invalid transition from Start to T: FromState does not match");
    // With the first step refused there is nothing to walk, so no run is produced at all, not even
    // an empty one.
    ASSERT_EQ(Paths.Runs.size(), 0u);
    // Without verification the step is taken.
    M->SetOptions({});
    // The empty option set switches off every option, verification included. FindPaths reads the
    // options anew on this call, so the same diagram now gives a run.
    const paths::TPathSet Unverified = paths::FindPaths(M, paths::pcConnectors);
    EXPECT_TRUE(Unverified.Complete());
    ASSERT_EQ(Unverified.Runs.size(), 1u);
    // The first line is 35 characters long with its line break. Three states make two steps; the
    // closing "end" is not counted.
    EXPECT_EQ(paths::WriteText(Unverified).substr(0, 35), "path 1 (2 steps): Start, T, A, end\n");
}

TEST(PathCover, FlowBoundOnSmallGraphs) {
    struct TCase {
        const char* Name;
        int32_t Nodes;
        // The values of an arc are from, to, cost and whether it is required. Walks may use arcs
        // that are not required, but need not.
        std::vector<paths::TArc> Arcs;
        int64_t Bound;
        size_t Walks;
    };
    // The bounds can be checked by hand. For the loop with an exit, the walk 0, 1, 2, 1, 2, 3 uses
    // five arcs, with 1 to 2 taken twice. For the fork after a step, 0, 1, 2 and 0, 1, 3 make two
    // walks of two arcs each.
    const TCase Cases[] = {
        {"a chain", 3, {{0, 1, 1, true}, {1, 2, 1, true}}, 2, 1},
        {"a fork needs two runs", 3, {{0, 1, 1, true}, {0, 2, 1, true}}, 2, 2},
        {"a fork after a step walks the step twice", 4, {{0, 1, 1, true}, {1, 2, 1, true}, {1, 3, 1, true}}, 4, 2},
        {"a loop is turned once", 3, {{0, 1, 1, true}, {1, 2, 1, true}, {2, 1, 1, true}}, 3, 1},
        {"a loop and an exit takes the loop's entry twice", 4, {{0, 1, 1, true}, {1, 2, 1, true}, {2, 1, 1, true}, {2, 3, 1, true}}, 5, 1},
        {"an unrequired way to a required arc", 3, {{0, 1, 1, false}, {1, 2, 1, true}}, 2, 1},
        {"nothing required", 2, {{0, 1, 1, false}}, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The last argument is the node where the walks start, which is why each walk below is
        // followed from node 0.
        const paths::TWalks W = paths::CoverArcs(C.Nodes, C.Arcs, 0);
        EXPECT_EQ(W.Bound, C.Bound);
        EXPECT_EQ(W.Walks.size(), C.Walks);
        std::set<int32_t> Seen;
        int64_t Total = 0;
        for (const auto& Walk : W.Walks) {
            int32_t At = 0;
            for (int32_t A : Walk) {
                // Each arc has to begin where the one before it ended, so a list of the right arcs
                // in the wrong order fails.
                EXPECT_EQ(C.Arcs[A].From, At);
                At = C.Arcs[A].To;
                Seen.insert(A);
                Total += C.Arcs[A].Cost;
            }
        }
        for (size_t A = 0; A < C.Arcs.size(); ++A)
            if (C.Arcs[A].Required) {
                EXPECT_TRUE(Seen.count(static_cast<int32_t>(A))) << "arc " << A;
            }
        // Stricter than the slack given to whole diagrams: on graphs this small the walks must
        // meet the bound exactly.
        EXPECT_EQ(Total, C.Bound);
    }
}

// ---- the designer plays the scripts

class PathsPlayTest : public PathsTest {
protected:
    std::filesystem::path Dir;
    void SetUp() override {
        PathsTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        Dir = std::filesystem::path(::testing::TempDir()) / ("paths-play-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(Dir);
        PathsTest::TearDown();
    }

    // Plays every script statmach-paths writes for File and merges the coverage.
    TCoverage Play(const std::string& File, const std::string& Cover, int ExpectedStatus) {
        const std::string Prefix = (Dir / "run").string();
        // A test may call Play more than once in one directory. Without this, a coverage file from
        // an earlier call could be loaded for a script that failed to write its own.
        for (const auto& E : std::filesystem::directory_iterator(Dir))
            if (E.path().extension() == ".cov") std::filesystem::remove(E.path());
        // Prints one script per line, one for each run. The prefix decides where the scripts save
        // their coverage when played.
        const auto Scripts =
            RunProgram(STATMACH_PATHS_PATH, "--format play --cover " + Cover + " --prefix " + Prefix + " " + File);
        EXPECT_EQ(Scripts.Status, ExpectedStatus) << Scripts.Err;
        TCoverage Merged;
        for (size_t I = 0; I < Scripts.Lines.size(); ++I) {
            // The quotes keep the shell from splitting the script or reading anything in it as its
            // own syntax.
            const auto Played = RunProgram(STATMACH_DESIGNER_PATH, "--headless --play '" + Scripts.Lines[I] + "' " + File);
            EXPECT_EQ(Played.Status, 0) << Scripts.Lines[I] << "\n" << Played.Err;
            // Runs are numbered from 1 and the lines from 0, so the first script's coverage is in
            // run1.cov.
            Merged.Merge(TCoverage::Load(Prefix + std::to_string(I + 1) + ".cov"));
        }
        return Merged;
    }
};

// The counts are dropped: they depend on how often the runs pass a connector, and only whether it
// was taken is compared.
std::set<TConnectorKey> Keys(const TCoverage& C) {
    std::set<TConnectorKey> Out;
    for (const auto& [K, Count] : C.Connectors) Out.insert(K);
    return Out;
}

std::set<std::string> StateNames(const TCoverage& C) {
    std::set<std::string> Out;
    for (const auto& [Name, Count] : C.States) Out.insert(Name);
    return Out;
}

TEST_F(PathsPlayTest, PlayedScriptsMergeToExactlyWhatARunReaches) {
    for (uint32_t Seed = 1; Seed <= 12; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        TObject::Free(Form);
        Form = new TForm(Application);
        Form->SetName("RandomForm");
        TStateMachine* M = testing_support::RandomDiagram(Form, Seed);
        const TPlain Plain = PlainSearch(M);
        const std::string File = (Dir / "random.dfm").string();
        // The programs run as separate processes and need the form as a file. The unnamed stream
        // is closed at the end of this statement, so the file is complete before Play hands it on.
        std::ofstream(File) << WriteComponentToText(Form);
        // Both calls below expect this one status, although it is worked out from the connectors
        // search alone.
        const int Status = paths::FindPaths(M, paths::pcConnectors).Complete() ? 0 : 1;
        EXPECT_EQ(Keys(Play(File, "connectors", Status)), Plain.Connectors);
        EXPECT_EQ(StateNames(Play(File, "states", Status)), Plain.States);
    }
}

TEST_F(PathsPlayTest, TheDemoFormsConnectorsAreAllTaken) {
    const TCoverage Merged = Play(STATMACH_DEMO_DFM, "connectors", 0);
    std::set<TConnectorKey> Expected;
    WithDesignedForm(Application, ReadWholeFile(STATMACH_DEMO_DFM), [&](TComponent* Demo, const TStoredForm*) {
        // Collects the connectors that are wired at both ends; an unset one has no source or no
        // target and cannot be taken. The index K is part of the key, so it has to count the
        // skipped ones too.
        for (int32_t I = 0; I < Demo->ComponentCount(); ++I)
            if (auto* S = dynamic_cast<TStateControl*>(Demo->Components(I)); S && S->Name() != "StateNodeReset")
                for (int32_t K = 0; K < S->ConnectorCount(); ++K)
                    if (S->Connectors(K)->Source() && S->Connectors(K)->Target())
                        Expected.insert({S->Name(), K, S->Connectors(K)->Target()->Name()});
    });
    EXPECT_EQ(Keys(Merged), Expected);
    // StateNodeReset is entered only by the program's code: told, not covered.
    const auto Text = RunProgram(STATMACH_PATHS_PATH, STATMACH_DEMO_DFM);
    // A connector that is merely unreachable is reported but leaves the status at 0.
    EXPECT_EQ(Text.Status, 0);
    ASSERT_GE(Text.Lines.size(), 3u);
    EXPECT_EQ(Text.Lines[1],
              "cannot cover connector StateNodeReset 0 -> StateStart1: unreachable: no run from StateStart1 enters "
              "StateNodeReset");
}

TEST_F(PathsPlayTest, ACoverageFileLeavesOnlyWhatItDidNotTake) {
    const std::string Cov = (Dir / "taken.cov").string();
    // A run that answers no once: the yes branch is left.
    const auto Played = RunProgram(STATMACH_DESIGNER_PATH, "--headless --play 'run,start,wait:4,answer:no,wait:5,coverage:" +
                                                               Cov + "' " + STATMACH_DEMO_DFM);
    ASSERT_EQ(Played.Status, 0) << Played.Err;
    // The yes branch can only be reached from the start, so the run walks covered steps again;
    // only the new connectors are listed below it.
    const auto Rest = RunProgram(STATMACH_PATHS_PATH, std::string("--coverage ") + Cov + " " + STATMACH_DEMO_DFM);
    EXPECT_EQ(Rest.Status, 0) << Rest.Err;
    // Seven states make six steps. The step into StateTransition1 takes two connectors at once, so
    // three steps account for all four items.
    const std::vector<std::string> Expected{
        "path 1 (6 steps): StateStart1, StateNode1, StateTransitionLoop, StateBoolean1=yes, StateTransition1, "
        "StateNode2, StateNode1",
        "  takes connector StateNode2 0 -> StateNode1",
        "  takes connector StateTransition1 0 -> StateNode2",
        "  takes connector StateBoolean1 0 -> StateTransition1, connector StateTransition1 1 -> StateTransition1",
        "connectors of StateMachine1: 4 items in 1 run, 6 steps (at least 5 needed)"};
    // The output has at least one line more than is compared: the first four must match in order
    // and the summary must come last, with other lines allowed between them.
    ASSERT_GE(Rest.Lines.size(), Expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(Rest.Lines.begin(), Rest.Lines.begin() + 4),
              std::vector<std::string>(Expected.begin(), Expected.begin() + 4));
    EXPECT_EQ(Rest.Lines.back(), Expected.back());
}

TEST(PathsCommandLine, WrongUseIsRefusedWithStatusTwo) {
    struct TCase {
        std::string Arguments, Said;
    };
    // The cases with x.dfm expect a complaint about the arguments, so these have to be checked
    // before the form is opened. The cases with the demo form need a real one, since an unknown
    // machine or run number shows only after reading it.
    const TCase Cases[] = {
        {"", "no form given"},
        {"--cover everything x.dfm", "--cover takes connectors, states or pairs, not 'everything'"},
        {"--format xml x.dfm", "the format is text, json, play or gtest, not 'xml'"},
        {"--format gtest x.dfm", "--format gtest needs --class and --header"},
        {"--cover pairs --coverage c.cov x.dfm", "a coverage file tells no pairs of steps"},
        {"--frobnicate x.dfm", "unknown argument '--frobnicate'"},
        {"/nonexistent/form.dfm", "/nonexistent/form.dfm"},
        {std::string("--machine Nothing ") + STATMACH_DEMO_DFM, "has no state machine Nothing (it has StateMachine1)"},
        {"--run 0 x.dfm", "--run takes the number of a run, from 1, not '0'"},
        {std::string("--run 2 --picture /dev/null ") + STATMACH_DEMO_DFM, "there is no run 2 to draw (there are 1)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Arguments);
        const auto R = RunProgram(STATMACH_PATHS_PATH, C.Arguments);
        EXPECT_EQ(R.Status, 2);
        // Said is only a part of the message, so the wording around it may change freely.
        EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
    }
}

} // namespace

namespace {

// The tests generated for a program whose handler leaves the diagram (it
// requests Plain on entering Detour): exactly the run through Detour fails,
// saying which state was expected and which entered.
TEST(PathsGeneratedTests, AHandlerThatLeavesTheDiagramFailsExactlyTheRunsThroughIt) {
    // Without colour the output has no escape codes, so the lines can be compared from their first
    // character.
    const auto R = RunProgram(STATMACH_DETOUR_TESTS_PATH, "--gtest_color=no");
    EXPECT_EQ(R.Status, 1);
    std::vector<std::string> Failed, Said;
    for (const std::string& L : R.Lines) {
        // A failed test is printed twice, after it ran with its time in parentheses and again in
        // the closing summary without. Asking for " (" counts it once. The prefix "[  FAILED  ] "
        // is 13 characters long, so what is cut out is the name, such as TDetourFormPaths.Path2.
        if (L.rfind("[  FAILED  ] TDetourFormPaths.", 0) == 0 && L.find(" (") != std::string::npos)
            Failed.push_back(L.substr(13, L.find(" (") - 13));
        // Cut from the first quote on, so the quotes stay in the text and are part of the
        // comparison below.
        if (L.find("Which is: \"after ") != std::string::npos) Said.push_back(L.substr(L.find('"')));
    }
    // The runs: 1 answers yes (Plain), 2 answers no (Detour).
    EXPECT_EQ(Failed, std::vector<std::string>{"TDetourFormPaths.Path2"});
    EXPECT_EQ(Said, std::vector<std::string>{"\"after Detour expected Done, entered Plain\""});
    const auto Runs = RunProgram(STATMACH_PATHS_PATH, STATMACH_DETOUR_DFM);
    ASSERT_GE(Runs.Lines.size(), 2u);
    // Ties Path2 to its run: the diagram leads from Detour to Done, and the handler's request for
    // Plain is what breaks that expectation.
    EXPECT_EQ(Runs.Lines[1], "path 2 (3 steps): Start, Ask=no, Detour, Done, end");
}

} // namespace

namespace {

TEST_F(PathsPlayTest, APictureNumbersTheRunsStepsOverTheDiagram) {
    const std::string Png = (Dir / "run.png").string();
    const auto R = RunProgram(STATMACH_PATHS_PATH, "--picture " + Png + " " + STATMACH_DEMO_DFM);
    ASSERT_EQ(R.Status, 0) << R.Err;
    const TSurface Picture = LoadPng(Png);
    EXPECT_EQ(Picture.Width(), 378);
    EXPECT_EQ(Picture.Height(), 265);
    // The run's ink: its lines and its twelve numbered badges.
    TSurface Ink(1, 1);
    // Painting one pixel in the ink's colour gives the value in the surface's own format, so the
    // comparison does not depend on how a colour is stored there.
    TCanvas C(Ink);
    C.Brush()->SetColor(static_cast<TColor>(0x000080F0));
    C.FillRect({0, 0, 1, 1});
    int64_t Inked = 0;
    // Only pixels of exactly this colour count; blended ones at the edges of lines do not.
    for (int32_t Y = 0; Y < Picture.Height(); ++Y)
        for (int32_t X = 0; X < Picture.Width(); ++X) Inked += Picture.Pixel(X, Y) == Ink.Pixel(0, 0);
    // A floor, out of some 100,000 pixels: it shows that the run was drawn, not where.
    EXPECT_GT(Inked, 1000);
}

} // namespace

namespace {

TEST(PathsCommandLine, JsonTellsTheRunsTheirAnswersAndWhatCannotBeCovered) {
    const auto R = RunProgram(STATMACH_PATHS_PATH, std::string("--format json ") + STATMACH_DEMO_DFM);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The lines below are picked by position, so a change in how the JSON is broken into lines
    // fails here first.
    ASSERT_EQ(R.Lines.size(), 7u);
    // Steps equal to the bound mean that no shorter set of runs could cover these items.
    EXPECT_EQ(R.Lines[0], "{\"machine\": \"StateMachine1\", \"criterion\": \"connectors\", \"items\": 11, \"steps\": 12, \"bound\": 12,");
    EXPECT_NE(R.Lines[2].find("{\"state\": \"StateBoolean1\", \"answer\": \"yes\"}"), std::string::npos);
    // Here refused is false because no run gets to StateNodeReset at all; it is not that the
    // engine turned a step down.
    EXPECT_EQ(R.Lines[5], "  {\"item\": \"connector StateNodeReset 0 -> StateStart1\", \"why\": \"unreachable: no run from "
                          "StateStart1 enters StateNodeReset\", \"refused\": false}");
}

} // namespace
