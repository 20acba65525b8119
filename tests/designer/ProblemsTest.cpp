// The designer's problems: the trace lines for what an edit or an undo
// brings, the quick fixes (each one undo step), the badges over the picture,
// Run mode's warning; and the designer's own simulation against the checks:
// every step they predict refused is refused there with their message, and
// diagrams without such a step run without a refusal.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "QuickFix.h"
#include "Session.h"
#include "Simulation.h"
#include "common/CheckCases.h"
#include "common/Programs.h"
#include "common/TestSupport.h"
#include "platform/Application.h"
#include "platform/Encoding.h"
#include "platform/Graphics/Png.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using Strings = std::vector<std::string>;
using testing_support::TRun;

namespace {

// Start asks; yes ends, no starts again: nothing to say.
const std::string Clean = R"(object Form1: TForm
  ClientWidth = 400
  ClientHeight = 300
  object Machine: TStateMachine
    Width = 400
    Height = 300
    object Start: TStateStart
      Left = 10
      Top = 10
      DefaultTransition = Ask
    end
    object Ask: TStateBoolean
      Left = 110
      Top = 10
      TrueState = Done
      FalseState = Start
    end
    object Done: TStateStop
      Left = 210
      Top = 10
    end
  end
end
)";

// Ask has no false branch and Link1 leads nowhere: two errors, a warning.
const std::string Broken = testing_support::ReadFile(std::string(STATMACH_TEST_DATA) + "/designer/broken-branch-and-link.dfm");

using testing_support::ReadFile;

// The trace lines that begin with one of Prefixes, in order.
Strings Only(const Strings& Lines, const Strings& Prefixes) {
    Strings Out;
    for (const std::string& L : Lines)
        for (const std::string& P : Prefixes)
            if (L.rfind(P + "\t", 0) == 0) {
                Out.push_back(L);
                break;
            }
    return Out;
}

class DesignerProblems : public testing_support::FilesTest {
  protected:
    std::string Write(const std::string& Name, const std::string& Text) {
        std::ofstream(Path(Name), std::ios::binary) << Text;
        return Path(Name);
    }
    TRun Play(const std::string& Actions, const std::string& File) {
        return testing_support::RunProgram(STATMACH_DESIGNER_PATH,
                                           "--headless --trace --play \"" + Actions + "\" " + File);
    }
};

} // namespace

// What appears is traced after each edit, undo and redo; what was there
// already, or went, is not.
TEST_F(DesignerProblems, EachProblemThatAppearsAfterAnActionIsTraced) {
    struct TCase {
        const char* Actions;
        Strings Lines;
    };
    const TCase Cases[] = {
        {"select:Ask", {}},
        {"drop:TStateNode:Machine:100:150",
         {"problem\tunreachable\tStateNode1", "problem\tdead-end\tStateNode1"}},
        {"drop:TStateNode:Machine:100:150,undo",
         {"problem\tunreachable\tStateNode1", "problem\tdead-end\tStateNode1"}},
        {"drop:TStateNode:Machine:100:150,undo,redo",
         {"problem\tunreachable\tStateNode1", "problem\tdead-end\tStateNode1",
          "problem\tunreachable\tStateNode1", "problem\tdead-end\tStateNode1"}},
        // A state deleted takes the branch that led to it.
        {"select:Done,key:Delete", {"problem\tno-exit\tStart", "problem\tmissing-branch\tAsk"}},
        {"select:Done,key:Delete,undo", {"problem\tno-exit\tStart", "problem\tmissing-branch\tAsk"}},
        {"set:Ask.TrueState=nil",
         {"problem\tno-exit\tStart", "problem\tmissing-branch\tAsk", "problem\tunreachable\tDone"}},
        {"drop:TStateLink:Machine:200:150",
         {"problem\tno-destination\tStateLink1", "problem\tunreachable\tStateLink1"}},
        // Moved off its machine's client area.
        {"set:Done.Left=500", {"problem\toutside\tDone"}},
    };
    const std::string Form = Write("clean.dfm", Clean);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Actions);
        TRun R = Play(C.Actions, Form);
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(Only(R.Lines, {"problem"}), C.Lines);
    }
    // An undo that brings a problem back says so: the fix undone.
    TRun Undone = Play("set:Ask.FalseState=Start,undo", Write("broken.dfm", Broken));
    ASSERT_EQ(Undone.Status, 0) << Undone.Err;
    EXPECT_EQ(Only(Undone.Lines, {"problem"}), Strings{"problem\tmissing-branch\tAsk"});
}

// Each quick fix is one edit: the reference set as the fix says, one undo
// step back to the file as it was.
TEST_F(DesignerProblems, AQuickFixIsOneUndoStep) {
    struct TCase {
        const char* Actions;
        Strings Lines;     // wiring, wire and problem lines
        const char* Saved; // what the saved form holds
    };
    const TCase Cases[] = {
        // The decision's missing branch, wired by a click on the target.
        // (The undo brings the problem back.)
        {"fix:Ask:Start",
         {"wiring\tAsk\tFalseState", "wire\tAsk\tFalseState\tStart", "problem\tmissing-branch\tAsk"},
         "FalseState = Start"},
        // The same, the gesture ended by the script's own click.
        {"fix:Ask,click:Start:20:10",
         {"wiring\tAsk\tFalseState", "wire\tAsk\tFalseState\tStart", "problem\tmissing-branch\tAsk"},
         "FalseState = Start"},
        // The link's destination chosen from the states offered.
        {"fix:Link1:Done",
         {"wire\tLink1\tDestination\tDone", "problem\tno-destination\tLink1"},
         "Destination = Done"},
    };
    const std::string Form = Write("broken.dfm", Broken);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Actions);
        const std::string Fixed = Path("fixed.dfm"), Undone = Path("undone.dfm");
        TRun R = Play(std::string(C.Actions) + ",save:" + Fixed + ",undo,save:" + Undone, Form);
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(Only(R.Lines, {"wiring", "wire", "problem"}), C.Lines);
        EXPECT_NE(ReadFile(Fixed).find(C.Saved), std::string::npos) << ReadFile(Fixed);
        EXPECT_EQ(ReadFile(Undone), Broken) << "one undo takes the whole fix back";
    }
}

// A decision with neither branch: each of its two problems offers its own
// branch, and a script can choose the false one.
TEST_F(DesignerProblems, EachMissingBranchOffersItsOwnFix) {
    std::string Form = Broken;
    Form.erase(Form.find("      TrueState = Done\n"), std::string("      TrueState = Done\n").size());
    {
        platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
        platform::Application->Reset();
        designer::TSession Session;
        Session.OpenData(Form, "neither.dfm");
        Strings Labels;
        for (const statmach::TProblem& P : Session.Problems())
            if (P.Code == "missing-branch") {
                const designer::TQuickFix Fix = designer::QuickFixFor(P);
                EXPECT_EQ(Fix.Kind, designer::fkWireBranch);
                EXPECT_EQ(Fix.Property, P.Property);
                Labels.push_back(Fix.Label);
            }
        EXPECT_EQ(Labels, (Strings{"Wire the true branch...", "Wire the false branch..."}));
    }
    platform::Application->ProcessMessages();
    platform::Application->Reset();
    struct TCase {
        const char* Actions;
        Strings Lines; // wiring and wire lines
        const char* Saved;
    };
    const TCase Cases[] = {
        {"fix:Ask:Done", {"wiring\tAsk\tTrueState", "wire\tAsk\tTrueState\tDone"}, "TrueState = Done"},
        {"fix:Ask:Start:FalseState", {"wiring\tAsk\tFalseState", "wire\tAsk\tFalseState\tStart"},
         "FalseState = Start"},
        {"fix:Ask::falsestate,click:Start:20:10", {"wiring\tAsk\tFalseState", "wire\tAsk\tFalseState\tStart"},
         "FalseState = Start"},
        // Once the true branch is wired, the fix left is the false one's.
        {"fix:Ask:Done,fix:Ask:Start",
         {"wiring\tAsk\tTrueState", "wire\tAsk\tTrueState\tDone", "wiring\tAsk\tFalseState",
          "wire\tAsk\tFalseState\tStart"},
         "FalseState = Start"},
    };
    const std::string File = Write("neither.dfm", Form);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Actions);
        const std::string Fixed = Path("fixed.dfm");
        TRun R = Play(std::string(C.Actions) + ",save:" + Fixed, File);
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(Only(R.Lines, {"wiring", "wire"}), C.Lines);
        EXPECT_NE(ReadFile(Fixed).find(C.Saved), std::string::npos) << ReadFile(Fixed);
    }
    // A property the decision has no problem with, or does not have.
    EXPECT_EQ(Play("fix:Ask:Done:TrueState,fix:Ask:Start:TrueState", File).Status, 1);
    TRun Unknown = Play("fix:Ask:Done:Destination", File);
    EXPECT_EQ(Unknown.Status, 2);
    EXPECT_NE(Unknown.Err.find("not fix:NAME or fix:NAME:TARGET"), std::string::npos) << Unknown.Err;
}

TEST_F(DesignerProblems, ALinkIsOfferedTheStatesItCanLeadTo) {
    // A second link that leads to Link1 would make a circle: not offered.
    std::string Form = Broken;
    Form.insert(Form.rfind("  end\nend"), "    object Link2: TStateLink\n      Left = 200\n      Top = 120\n"
                                          "      Destination = Link1\n    end\n");
    TRun R = Play("fix:Link1", Write("links.dfm", Form));
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(Only(R.Lines, {"offer"}),
              (Strings{"offer\tLink1\tStart", "offer\tLink1\tAsk", "offer\tLink1\tDone"}));
}

TEST_F(DesignerProblems, AFixThatDoesNotFitIsRefusedAndChangesNothing) {
    struct TCase {
        const char* Actions;
        int Status;
        const char* Says;
    };
    const TCase Cases[] = {
        {"fix:Done", 1, "Done has no problem with a quick fix"},
        {"fix:Link1:Link1", 1, "Link1 is not a state Link1 can lead to (it can lead to Start, Ask, Done)"},
        {"fix:Ask:Ask", 1, "Ask cannot lead to itself"},
        // Wiring the missing branch where the other leads would only move that one.
        {"fix:Ask:Done", 1, "Done is already where Ask's other branch leads"},
        {"fix:Nobody", 2, "there is no component Nobody"},
        {"fix:Link1:Nobody", 2, "there is no control Nobody"},
        {"fix:Ask:Done:Start", 2, "not fix:NAME or fix:NAME:TARGET"},
        // Escape ends the gesture: the click that follows only selects.
        {"fix:Ask,key:Escape,click:Done:20:10", 0, ""},
    };
    const std::string Form = Write("broken.dfm", Broken);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Actions);
        const std::string Saved = Path("saved.dfm");
        TRun R = Play(std::string(C.Actions) + ",save:" + Saved, Form);
        EXPECT_EQ(R.Status, C.Status) << R.Err;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
        EXPECT_TRUE(Only(R.Lines, {"modified", "wire"}).empty());
        if (C.Status != 2) {
            EXPECT_EQ(ReadFile(Saved), Broken);
        }
    }
}

// Headless, where the window asks, the run is told how many errors there
// are, and runs.
TEST_F(DesignerProblems, RunningADiagramWithErrorsWarnsAndRuns) {
    TRun Bad = Play("run,start,wait:5,answer:yes,wait:5", Write("broken.dfm", Broken));
    ASSERT_EQ(Bad.Status, 0) << Bad.Err;
    EXPECT_EQ(Only(Bad.Lines, {"warning", "enter"}),
              (Strings{"warning\t2 errors", "enter\tStart\tStart", "enter\tAsk\tAsk", "enter\tDone\tDone"}));
    TRun Fixed = Play("fix:Ask:Start,run,start,wait:5,answer:yes,wait:5", Write("broken.dfm", Broken));
    ASSERT_EQ(Fixed.Status, 0) << Fixed.Err;
    EXPECT_EQ(Only(Fixed.Lines, {"warning"}), Strings{"warning\t1 error"});
    TRun Good = Play("run,start,wait:5,answer:yes,wait:5", Write("clean.dfm", Clean));
    ASSERT_EQ(Good.Status, 0) << Good.Err;
    EXPECT_TRUE(Only(Good.Lines, {"warning"}).empty());
}

// A badge at the bottom right corner of each component concerned, in the
// designer's picture only: gone once the problem is mended.
TEST_F(DesignerProblems, TheComponentsConcernedCarryABadge) {
    const std::string Form = Write("broken.dfm", Broken);
    TRun R = Play("snapshot:" + Path("before.png") + ",fix:Ask:Start,snapshot:" + Path("after.png"), Form);
    ASSERT_EQ(R.Status, 0) << R.Err;
    platform::TSurface Before = platform::LoadPng(Path("before.png"));
    platform::TSurface After = platform::LoadPng(Path("after.png"));
    // Ask: 69 x 41 at (100, 10) of a machine whose client area is 2 pixels in.
    const int32_t X = 2 + 100 + 69 - 8, Y = 2 + 10 + 41 - 8;
    EXPECT_EQ(Before.Pixel(X - 3, Y), platform::TSurface::ToPixel(platform::clRed));
    EXPECT_NE(After.Pixel(X - 3, Y), platform::TSurface::ToPixel(platform::clRed));
    // Link1 keeps its error.
    const int32_t LX = 2 + 100 + 41 - 8, LY = 2 + 120 + 41 - 8;
    EXPECT_EQ(After.Pixel(LX - 3, LY), platform::TSurface::ToPixel(platform::clRed));
}

// ---- the designer's simulation against the checks

namespace {

using namespace platform;
using namespace statmach;

using SimulatedProblems = platform::testing::AppTest;

// The state From's own references lead to: where a run goes from it without code.
bool Leads(TStateControl* From, TStateControl* To) {
    if (auto* N = dynamic_cast<TStateNode*>(From)) return N->DefaultTransition() == To;
    if (auto* B = dynamic_cast<TStateBoolean*>(From)) return B->TrueState() == To || B->FalseState() == To;
    if (auto* T = dynamic_cast<TStateTransition*>(From)) return T->ToState() == To;
    if (auto* L = dynamic_cast<TStateLink*>(From)) return L->Destination() == To;
    return false;
}

// Runs the simulation until it ends, answers with Answer, at most Steps states.
void RunOut(designer::TSimulation& Sim, const std::function<bool(const std::string&)>& Answer,
            int Steps = 60) {
    Sim.Start();
    for (int I = 0; I < Steps && Sim.Status() != designer::rsEnded; ++I) {
        if (Sim.Status() == designer::rsAsking) Sim.Answer(Answer(Sim.Asking()));
        if (Sim.Tick(UINT64_MAX, 1) == 0 && Sim.Status() == designer::rsRunning) break;
    }
}

bool SaidIn(const Strings& Trace, const std::string& Part) {
    for (const std::string& L : Trace)
        if (L.find(Part) != std::string::npos) return true;
    return false;
}

} // namespace

// Every refusal the checks predict on a step the diagram draws, simulated in
// the designer from the step's first state: refused there, with the message.
TEST_F(SimulatedProblems, EveryPredictedRefusalIsTheSimulationsOwn) {
    int Simulated = 0;
    for (const check_cases::TCase& Case : check_cases::Cases()) {
        SCOPED_TRACE(Case.Title);
        designer::TSession Session;
        Session.OpenData(Case.Form, "case.dfm");
        struct TStep {
            std::string Machine, From, To, Message;
            bool TrueBranch;
        };
        std::vector<TStep> Steps;
        for (const TProblem& P : Session.Problems()) {
            if (P.Code != "refused-transition") continue;
            auto* From = dynamic_cast<TStateControl*>(P.Components[0]);
            auto* To = dynamic_cast<TStateControl*>(P.Components[1]);
            // A step requested by code only (a transition element's FromState)
            // is never taken where no code runs.
            if (!From || !To || !Leads(From, To)) continue;
            auto* B = dynamic_cast<TStateBoolean*>(From);
            Steps.push_back({From->StateMachine()->Name(), From->Name(), To->Name(), P.Message,
                             B && B->TrueState() == To});
        }
        for (const TStep& S : Steps) {
            SCOPED_TRACE(S.From + " -> " + S.To);
            Session.SetProperty(S.Machine + ".State=" + S.From);
            Session.Run();
            RunOut(
                *Session.Simulation(), [&](const std::string&) { return S.TrueBranch; }, 3);
            const Strings Trace = Session.Simulation()->Trace();
            EXPECT_TRUE(SaidIn(Trace, "ended\texception: ")) << ::testing::PrintToString(Trace);
            EXPECT_TRUE(SaidIn(Trace, TraceField(S.Message))) << S.Message << "\n"
                                                              << ::testing::PrintToString(Trace);
            Session.Design();
            Session.Designer().Undo();
            ++Simulated;
        }
    }
    EXPECT_GE(Simulated, 4);
}

// Random diagrams, wired by chance: where the checks predict no refusal,
// random runs of the designer's simulation (decisions answered at random)
// are never refused; where they predict one, the run never meets a refusal
// they did not predict.
TEST_F(SimulatedProblems, RandomRunsOfDiagramsWithoutPredictedRefusalsAreNeverRefused) {
    std::mt19937 Random(20261217);
    auto Pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };
    static const char* const Classes[] = {"TStateStart",      "TStateNode", "TStateBoolean",
                                          "TStateTransition", "TStateLink", "TStateStop"};
    int Clean = 0, Refusing = 0, Entered = 0, Met = 0;
    for (int Diagram = 0; Diagram < 60; ++Diagram) {
        SCOPED_TRACE("diagram " + std::to_string(Diagram));
        const int Count = 3 + Pick(12);
        std::vector<int> Kinds(static_cast<size_t>(Count));
        for (int I = 0; I < Count; ++I)
            Kinds[static_cast<size_t>(I)] = I == 0 ? 0 : Pick(6);
        auto Name = [](int I) { return "S" + std::to_string(I); };
        // Anything but I itself; "" for none now and then.
        auto Other = [&](int I, int NonePercent) -> std::string {
            if (Pick(100) < NonePercent) return "";
            const int J = (I + 1 + Pick(Count - 1)) % Count;
            return Name(J);
        };
        std::string Controls;
        for (int I = 0; I < Count; ++I) {
            Strings Props;
            auto Ref = [&](const char* Property, int NonePercent) {
                if (std::string T = Other(I, NonePercent); !T.empty())
                    Props.push_back(std::string(Property) + " = " + T);
            };
            switch (Kinds[static_cast<size_t>(I)]) {
            case 0:
            case 1:
                Ref("DefaultTransition", 15);
                break;
            case 2:
                Ref("TrueState", 10);
                Ref("FalseState", 10);
                break;
            case 3:
                Ref("FromState", 30);
                Ref("ToState", 15);
                break;
            case 4:
                Ref("Destination", 20);
                break;
            default:
                break;
            }
            Controls += check_cases::Control(Name(I), Classes[Kinds[static_cast<size_t>(I)]],
                                             10 + 70 * (I % 5), 10 + 40 * (I / 5), Props);
        }
        const std::string Text = check_cases::Form(check_cases::Machine("Machine", Controls));
        designer::TSession Session;
        Session.OpenData(Text, "random.dfm");
        Strings Predicted;
        for (const TProblem& P : Session.Problems())
            if (P.Code == "refused-transition") Predicted.push_back(TraceField(P.Message));
        (Predicted.empty() ? Clean : Refusing)++;
        Session.Run();
        designer::TSimulation& Sim = *Session.Simulation();
        for (int Run = 0; Run < 5; ++Run) {
            RunOut(Sim, [&](const std::string&) { return Pick(2) == 0; });
            for (const std::string& L : Sim.Trace()) {
                if (L.find("Invalid transition") == std::string::npos) continue;
                ++Met;
                bool Foreseen = false;
                for (const std::string& P : Predicted)
                    Foreseen |= L.find(P) != std::string::npos;
                EXPECT_TRUE(Foreseen) << "refused where the checks predicted nothing: " << L << "\n" << Text;
            }
        }
        Entered += static_cast<int>(Sim.Entered());
        Session.Design();
    }
    EXPECT_GE(Clean, 10);
    EXPECT_GE(Refusing, 5);
    EXPECT_GT(Entered, 300);
    EXPECT_GT(Met, 0) << "the runs of diagrams with predicted refusals meet some";
    RecordProperty("diagrams_without_refusals", Clean);
    RecordProperty("diagrams_with_refusals", Refusing);
    RecordProperty("states_entered", Entered);
    RecordProperty("refusals_met", Met);
}
