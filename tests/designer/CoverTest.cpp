// Run > Cover the rest, headless (the play script's cover): after it the
// coverage takes exactly the connectors a run can take, as a plain search
// of the diagram finds them, whatever was taken before; what no run can take
// is told and left. And a play answer waits for its question, or is
// refused saying why no decision can ask.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/PlainSearch.h"
#include "common/Programs.h"
#include "common/RandomDiagram.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

namespace {

using namespace platform;
using namespace statmach;
using Strings = std::vector<std::string>;
using testing_support::TRun;

TRun Play(const std::string& Actions, const std::string& File) {
    return testing_support::RunProgram(STATMACH_DESIGNER_PATH, "--headless --trace --play '" + Actions + "' '" + File + "'");
}

Strings Starting(const Strings& Lines, const std::string& Prefix) {
    Strings Out;
    std::copy_if(Lines.begin(), Lines.end(), std::back_inserter(Out), [&](const std::string& L) { return L.rfind(Prefix, 0) == 0; });
    return Out;
}

std::set<TConnectorKey> Keys(const TCoverage& C) {
    std::set<TConnectorKey> Out;
    for (const auto& [K, Count] : C.Connectors)
        if (Count) Out.insert(K);
    return Out;
}

// Two loops (one through a decision's no, one back from a second decision),
// a pair of links, a stop state, and a part no run reaches.
const char* const Loops = R"(object LoopForm: TForm
  Left = 0
  Top = 0
  ClientWidth = 480
  ClientHeight = 320
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 480
    Height = 320
    State = Start
    Options = [soInteractive, soVerifyTransitions]
    object Start: TStateStart
      Left = 16
      Top = 16
      Width = 60
      Height = 30
      DefaultTransition = Ask1
    end
    object Ask1: TStateBoolean
      Left = 16
      Top = 90
      Width = 80
      Height = 40
      Hint = 'Again?'
      TrueState = Work
      FalseState = Stay
    end
    object Stay: TStateNode
      Left = 16
      Top = 180
      Width = 60
      Height = 30
      DefaultTransition = Ask1
    end
    object Work: TStateNode
      Left = 150
      Top = 90
      Width = 60
      Height = 30
      DefaultTransition = Ask2
    end
    object Ask2: TStateBoolean
      Left = 150
      Top = 180
      Width = 80
      Height = 40
      Hint = 'Done?'
      TrueState = LinkOut
      FalseState = Ask1
    end
    object LinkOut: TStateLink
      Left = 150
      Top = 260
      Width = 24
      Height = 24
      Destination = LinkIn
      Direction = ldOutgoing
    end
    object LinkIn: TStateLink
      Left = 300
      Top = 16
      Width = 24
      Height = 24
      Destination = Done
      Direction = ldIncoming
    end
    object Done: TStateStop
      Left = 300
      Top = 90
      Width = 60
      Height = 30
    end
    object Orphan: TStateNode
      Left = 380
      Top = 180
      Width = 60
      Height = 30
      DefaultTransition = Spare
    end
    object Spare: TStateNode
      Left = 380
      Top = 260
      Width = 60
      Height = 30
      DefaultTransition = Done
    end
  end
end
)";

class Cover : public testing_support::FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        RegisterStatmachClasses();
    }
    void TearDown() override {
        Application->ProcessMessages();
        Application->Reset();
        FilesTest::TearDown();
    }
    std::string Write(const std::string& Name, const std::string& Text) {
        std::ofstream(Path(Name), std::ios::binary) << Text;
        return Path(Name);
    }
    // What a plain search of the form file's first machine reaches.
    testing_support::TPlain Reachable(const std::string& File) {
        testing_support::TPlain P;
        WithDesignedForm(Application, ReadWholeFile(File), [&](TComponent* Form, const TStoredForm*) {
            for (int32_t I = 0; I < Form->ComponentCount(); ++I)
                if (auto* M = dynamic_cast<TStateMachine*>(Form->Components(I)); M && M->State()) {
                    P = testing_support::PlainSearch(M);
                    return;
                }
        });
        return P;
    }
};

} // namespace

// The demo's form, from nothing taken and after a run that answered no once;
// the loop form. Each time cover leaves the coverage with exactly what a run
// reaches, plays its runs through the usual trace, and tells what it left.
TEST_F(Cover, TheCoverageTakesExactlyWhatARunReaches) {
    const std::string Loop = Write("loops.dfm", Loops);
    // A coverage shown in design mode: the first step taken.
    const std::string Opened = Write("first.cov", "statmach-coverage 1\nform FormDemo\nstate StateStart1 1\nstate StateNode1 1\n"
                                                  "connector StateStart1 0 StateNode1 1\n");
    struct TCase {
        const char* Name;
        std::string File;
        std::string Before;  // actions played first
        Strings Said;        // the cover's first lines
        Strings Cannot;      // what it says no run takes
    } Cases[] = {
        {"demo, nothing taken", STATMACH_DEMO_DFM, "run,",
         {"cover\t1 run\t11 untaken",
          "cover\tcannot\tconnector StateNodeReset 0 -> StateStart1\tunreachable: no run from StateStart1 enters StateNodeReset"},
         {"connector StateNodeReset 0 -> StateStart1"}},
        {"demo, after a run that answered no", STATMACH_DEMO_DFM, "run,start,wait:3,answer:no,wait:5,",
         {"cover\t1 run\t4 untaken",
          "cover\tcannot\tconnector StateNodeReset 0 -> StateStart1\tunreachable: no run from StateStart1 enters StateNodeReset"},
         {"connector StateNodeReset 0 -> StateStart1"}},
        {"demo, from design mode", STATMACH_DEMO_DFM, "", {"cover\t1 run\t11 untaken"}, {"connector StateNodeReset 0 -> StateStart1"}},
        {"demo, from design mode with a coverage shown", STATMACH_DEMO_DFM, "opencoverage:" + Opened + ",",
         {"cover\t2 runs\t10 untaken"}, {"connector StateNodeReset 0 -> StateStart1"}},
        {"loops, links, an unreachable part", Loop, "run,", {"cover\t1 run\t8 untaken"},
         {"connector Orphan 0 -> Spare", "connector Spare 0 -> Done"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Cov = Path("after.cov");
        const TRun R = Play(C.Before + "cover,coverage:" + Cov, C.File);
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(Keys(TCoverage::Load(Cov)), Reachable(C.File).Connectors);
        const Strings Lines = Starting(R.Lines, "cover\t");
        ASSERT_GE(Lines.size(), C.Said.size() + 2);
        EXPECT_EQ(Strings(Lines.begin(), Lines.begin() + static_cast<long>(C.Said.size())), C.Said);
        Strings Cannot;
        for (const std::string& L : Starting(Lines, "cover\tcannot\t")) Cannot.push_back(L.substr(13, L.find('\t', 13) - 13));
        EXPECT_EQ(Cannot, C.Cannot);
        EXPECT_EQ(Lines.back(), "cover\tdone\t0 untaken");
        // Each run is told, then played through the usual lines: entered, asked, answered, ended.
        const Strings Paths = Starting(Lines, "cover\tpath ");
        ASSERT_FALSE(Paths.empty());
        const auto First = std::find(R.Lines.begin(), R.Lines.end(), Paths[0]);
        ASSERT_NE(First, R.Lines.end());
        EXPECT_EQ(First[1].rfind("enter\t", 0), 0u) << First[1];
        EXPECT_FALSE(Starting(R.Lines, "answer\t").empty());
        EXPECT_FALSE(Starting(R.Lines, "ended\t").empty());
    }
}

// The demo's one run, as statmach-paths tells it, answered by itself.
TEST_F(Cover, TheDemosRunIsPlayedAsThePathsSayIt) {
    const TRun R = Play("cover", STATMACH_DEMO_DFM);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(Starting(R.Lines, "cover\tpath"),
              Strings{"cover\tpath 1\tStateStart1, StateNode1, StateTransitionLoop, StateBoolean1=yes, StateTransition1, "
                      "StateNode2, StateNode1, StateTransitionLoop, StateBoolean1=no, StateLink1, StateLink2, StateNode3, "
                      "StateNode1"});
    EXPECT_EQ(Starting(R.Lines, "answer\t"), (Strings{"answer\tStateBoolean1\tyes", "answer\tStateBoolean1\tno"}));
    // The run is held where the path ends: it would go round for ever.
    EXPECT_EQ(Starting(R.Lines, "ended\t"), Strings{"ended\tstopped"});
}

// Random diagrams (decisions, loops, links, transition elements, stop
// states, unreachable parts): cover takes exactly what the plain search
// reaches; where the engine refuses a step a run reaches, cover says so and
// the script ends with status 1, having taken all the rest.
TEST_F(Cover, RandomDiagramsAreCoveredToWhatARunReaches) {
    int Refusing = 0;
    for (uint32_t Seed = 1; Seed <= 12; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        auto* Form = new TForm(Application);
        Form->SetName("RandomForm");
        testing_support::RandomDiagram(Form, Seed);
        const std::string File = Write("random.dfm", WriteComponentToText(Form));
        TObject::Free(Form);
        Application->ProcessMessages();
        const std::string Cov = Path("random.cov");
        std::filesystem::remove(Cov);
        const TRun R = Play("run,cover,coverage:" + Cov, File);
        const bool Refused = R.Err.find("refused 'cover': cannot cover step ") != std::string::npos;
        Refusing += Refused;
        EXPECT_EQ(R.Status, Refused ? 1 : 0) << R.Err;
        EXPECT_EQ(Keys(TCoverage::Load(Cov)), Reachable(File).Connectors);
        ASSERT_FALSE(Starting(R.Lines, "cover\tdone\t").empty());
        EXPECT_EQ(Starting(R.Lines, "cover\tdone\t").back().rfind("cover\tdone\t0 untaken", 0), 0u);
    }
    EXPECT_GT(Refusing, 0) << "no diagram had a step the engine refuses";
}

// An answer lets the run go on until a decision asks; where none can, it is
// refused with the reason, the script going on and ending with status 1.
TEST_F(Cover, AnAnswerWaitsForItsQuestionOrIsRefusedSayingWhy) {
    const std::string Loop = Write("loops.dfm", Loops);
    const std::string Round = Write("round.dfm", R"(object RoundForm: TForm
  ClientWidth = 300
  ClientHeight = 200
  object Machine: TStateMachine
    Width = 300
    Height = 200
    State = Start
    object Start: TStateStart
      Left = 16
      Top = 16
      DefaultTransition = A
    end
    object A: TStateNode
      Left = 120
      Top = 16
      DefaultTransition = B
    end
    object B: TStateNode
      Left = 120
      Top = 100
      DefaultTransition = A
    end
  end
end
)");
    struct TCase {
        const char* Name;
        std::string File, Script;
        int Status;
        std::string Said;  // on standard error; "" for nothing
        Strings Answers;   // the answers traced (each as its decision is entered)
    } Cases[] = {
        {"at once after start", STATMACH_DEMO_DFM, "run,start,answer:no,wait:5", 0, "", {"answer\tStateBoolean1\tno"}},
        {"after some states", STATMACH_DEMO_DFM, "run,start,wait:2,answer:yes,answer:no,wait:1", 0, "",
         {"answer\tStateBoolean1\tyes", "answer\tStateBoolean1\tno"}},
        {"when asked already", STATMACH_DEMO_DFM, "run,start,wait:10,answer:yes,wait:1", 0, "", {"answer\tStateBoolean1\tyes"}},
        {"not started", STATMACH_DEMO_DFM, "run,answer:yes", 1,
         "action 2: refused 'answer:yes': no decision asks: the run has not started (start first)", {}},
        {"held at a breakpoint", STATMACH_DEMO_DFM, "run,break:StateNode1,start,answer:yes", 1,
         "refused 'answer:yes': no decision asks: the run is held before StateNode1 (continue or step first)", {}},
        {"ended", Loop, "run,start,answer:yes,answer:yes,answer:yes", 1,
         "action 5: refused 'answer:yes': no decision asks: the run has ended (nowhere to go)",
         {"answer\tAsk1\tyes", "answer\tAsk2\tyes"}},
        {"round without a decision", Round, "run,start,answer:no", 1,
         "refused 'answer:no': no decision asks: the run goes round", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRun R = Play(C.Script, C.File);
        EXPECT_EQ(R.Status, C.Status) << R.Err;
        if (C.Said.empty())
            EXPECT_EQ(R.Err, "");
        else
            EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
        EXPECT_EQ(Starting(R.Lines, "answer\t"), C.Answers);
    }
}

// Cover plays the form run here only: a script that asks it elsewhere, or
// of a form with no machine, is refused saying so.
TEST_F(Cover, WhatCannotBeCoveredIsRefused) {
    const std::string Empty = Write("empty.dfm", "object Empty: TForm\n  ClientWidth = 200\n  ClientHeight = 100\nend\n");
    const TRun R = Play("cover", Empty);
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("refused 'cover': the form has no state machine to cover"), std::string::npos) << R.Err;
}
