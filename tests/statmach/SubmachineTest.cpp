// Sub-states: a state that runs another machine of the form. Entering,
// finishing, stopping and continuing inside, single steps, leaving a running
// sub-machine, history, three levels, refusals, exceptions, form files.

#include "MachineFixture.h"

#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/FormData.h"

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

namespace {

// Outer: Start -> S -> After; S runs Inner: SubStart -> SubA -> SubStop.
class SubmachineTest : public MachineTest {
protected:
    // Builds both machines and joins them. Start and SubStart are placed first on their machines
    // and so become their states, which lets a test call Execute right away.
    void SetUp() override {
        MachineTest::SetUp();
        RegisterStatmachClasses();
        Start = Add<TStateStart>("Start");
        S = Add<TStateSubmachine>("S");
        After = Add<TStateNode>("After");
        Start->SetDefaultTransition(S);
        S->SetDefaultTransition(After);
        Inner = AddMachine("Inner");
        SubStart = Add<TStateStart>("SubStart", Inner);
        SubA = Add<TStateNode>("SubA", Inner);
        SubStop = Add<TStateStop>("SubStop", Inner);
        SubStart->SetDefaultTransition(SubA);
        SubA->SetDefaultTransition(SubStop);
        S->SetSubmachine(Inner);
        // The stop state is not watched, so the logs below go straight from "exit SubA" to "exit
        // S". The casts give the list one element type.
        for (TStateNode* N : {static_cast<TStateNode*>(Start), static_cast<TStateNode*>(S), After,
                              static_cast<TStateNode*>(SubStart), SubA})
            Watch(N);
        // One recorder for each machine, as both runs end and each reports its own reason and
        // place.
        Machine->AddObserver(&Outer);
        Inner->AddObserver(&InnerSeen);
    }

    TStateMachine* AddMachine(const std::string& Name) {
        auto* M = new TStateMachine(Form);
        M->SetName(Name);
        M->SetParent(Form);
        return M;
    }
    // What the loop showed of an exception a step raised: the last message box.
    std::string Shown() {
        Strings M = Headless().Messages();
        Headless().ClearMessages();
        return M.empty() ? "(nothing shown)" : M.back();
    }
    // "Machine:State" per level, outermost first.
    Strings Chain() {
        Strings Out;
        for (auto [M, St] : Machine->RunChain()) Out.push_back(M->Name() + ":" + NameOf(St));
        return Out;
    }

    TStateStart* Start = nullptr;
    TStateSubmachine* S = nullptr;
    TStateNode* After = nullptr;
    TStateMachine* Inner = nullptr;
    TStateStart* SubStart = nullptr;
    TStateNode* SubA = nullptr;
    TStateStop* SubStop = nullptr;
    TRecorder Outer, InnerSeen;
};

} // namespace

// Execute enters Start at once, and each further step is a message of its own. The first message
// leaves Start, enters S and starts Inner within the same step. Handling messages one by one lets
// the test look at both machines in the middle of the run.
TEST_F(SubmachineTest, EnteringRunsTheHandlersThenTheSubMachineAndItsStopTakesTheDefault) {
    Machine->Execute();
    EXPECT_EQ(Log, (Strings{"enter Start"}));
    ASSERT_TRUE(Application->ProcessOneMessage());
    EXPECT_EQ(Log, (Strings{"enter Start", "exit Start", "enter S", "enter SubStart"}));
    EXPECT_EQ(Machine->State(), S) << "the parent stays in the sub-state while the sub-machine runs";
    EXPECT_EQ(Machine->RunningChild(), Inner);
    EXPECT_EQ(Inner->RunningIn(), S);
    EXPECT_EQ(Inner->Outermost(), Machine);
    EXPECT_EQ(Machine->Innermost(), Inner);
    EXPECT_EQ(Chain(), (Strings{"StateMachine1:S", "Inner:SubStart"}));
    EXPECT_TRUE(Inner->Active());
    Settle();
    EXPECT_EQ(Log, (Strings{"enter Start", "exit Start", "enter S", "enter SubStart", "exit SubStart", "enter SubA",
                            "exit SubA", "exit S", "enter After"}));
    EXPECT_EQ(Machine->State(), After);
    EXPECT_FALSE(Machine->Active());
    EXPECT_FALSE(Inner->Active());
    EXPECT_EQ(Machine->RunningChild(), nullptr);
    EXPECT_EQ(Inner->RunningIn(), nullptr);
    // Inner stays on its stop state after the run. The links between the two machines are gone, so
    // it can be run again.
    EXPECT_EQ(Inner->State(), SubStop);
    EXPECT_EQ(InnerSeen.Log.back(), "ended nowhere to go at SubStop");
    EXPECT_EQ(Outer.Log.back(), "ended nowhere to go at After");
}

// When Stop is called, SubStart has been entered and its step to SubA is still due. Stopping
// leaves SubStart and shows SubA without entering it. Execute on the parent then goes on with
// "enter SubA", and neither S nor SubStart is entered a second time.
TEST_F(SubmachineTest, StopOnTheParentStopsInsideAndExecuteContinuesThere) {
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());  // in S, SubStart entered
    Machine->Stop();
    EXPECT_FALSE(Machine->Active());
    EXPECT_FALSE(Inner->Active());
    EXPECT_EQ(Machine->RunningChild(), Inner) << "the stopped run inside is kept for Execute";
    EXPECT_EQ(Inner->State(), SubA) << "shown, not entered";
    EXPECT_EQ(Log.back(), "exit SubStart");
    EXPECT_EQ(InnerSeen.Log.back(), "ended stopped at SubA");
    EXPECT_EQ(Outer.Log.back(), "ended stopped at S");
    // Cleared so that the next comparison would show any handler called again.
    Log.clear();
    Machine->Execute();
    Settle();
    EXPECT_EQ(Log, (Strings{"enter SubA", "exit SubA", "exit S", "enter After"}));
    EXPECT_EQ(Machine->State(), After);
}

// Single step is set on the outer machine only, yet it halts inside Inner as well. Each Execute
// enters one state, leaves it and stops with the following one shown but not entered.
TEST_F(SubmachineTest, SingleStepOnTheParentStepsInsideOneStateAtATime) {
    Machine->SetOptions({soVerifyTransitions, soSingleStep});
    // In the first step Start is entered and left, and S is only shown, so Inner does not appear
    // in the chain yet. After has no transition, so the last step enters it and there is no exit.
    const Strings Steps[] = {
        {"enter Start", "exit Start"},
        {"enter S", "enter SubStart", "exit SubStart"},
        {"enter SubA", "exit SubA"},
        {"exit S"},  // the sub-machine's stop, then the parent halts before After
        {"enter After"},
    };
    // The innermost entry after each step. It returns to the outer machine as soon as Inner
    // reaches its stop state.
    const char* Chains[] = {"StateMachine1:S", "Inner:SubA", "Inner:SubStop", "StateMachine1:After",
                            "StateMachine1:After"};
    for (size_t I = 0; I < std::size(Steps); ++I) {
        SCOPED_TRACE(I);
        Log.clear();
        Machine->Execute();
        Settle();
        EXPECT_EQ(Log, Steps[I]);
        EXPECT_FALSE(Machine->Active());
        EXPECT_EQ(Chain().back(), Chains[I]);
    }
}

// Two steps are queued in order: Inner's to SubA, then the parent's to After. So SubA is still
// entered and asks for SubStop, and then the parent's change leaves SubA, S and enters After.
// Inner's last request must not run any more.
TEST_F(SubmachineTest, ChangeStateOfTheParentLeavesTheSubMachineFirst) {
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());  // in S, SubStart entered, SubA requested
    Machine->ChangeState(After);
    Settle();
    EXPECT_EQ(Log, (Strings{"enter Start", "exit Start", "enter S", "enter SubStart", "exit SubStart", "enter SubA",
                            "exit SubA", "exit S", "enter After"}));
    EXPECT_FALSE(Inner->Active());
    EXPECT_EQ(Inner->State(), SubA) << "left where it was; its stop never entered";
    EXPECT_EQ(Machine->RunningChild(), nullptr);
    EXPECT_EQ(Application->PendingMessages(), 0u) << "the sub-machine's next step was dropped";
    // The state Inner was in when it was left, which is what a later entry with history starts
    // from.
    EXPECT_EQ(S->HistoryState(), SubA);
}

// The path is Start, S, After, S, End. The first visit to SubA breaks out to After, and the second
// runs through to the stop state. Without history the second entry begins at SubStart, with it
// directly at SubA.
TEST_F(SubmachineTest, HistoryDecidesWhereASecondEntryStarts) {
    // After leads back into S once; the first time in SubA leaves for After.
    TStateStop* End = Add<TStateStop>("End");
    S->SetDefaultTransition(End);
    After->SetDefaultTransition(S);
    int Visits = 0;
    // Replaces the handler set by Watch, so it has to log the entry itself. Visits is captured by
    // reference, which lets each case reset it.
    SubA->OnEnterState = [&](TObject*) {
        Log.push_back("enter SubA");
        if (Visits++ == 0) Machine->ChangeState(After);
    };
    struct {
        bool History;
        Strings SecondEntry;
    } const Cases[] = {
        {false, {"enter S", "enter SubStart", "exit SubStart", "enter SubA", "exit SubA", "exit S"}},
        {true, {"enter S", "enter SubA", "exit SubA", "exit S"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.History);
        S->SetHistory(Case.History);
        S->SetSubmachine(nullptr);  // a new sub-machine: no history of the last case
        S->SetSubmachine(Inner);
        Visits = 0;
        Log.clear();
        // The case before ended at End, so the run is put back to its beginning.
        Machine->SetState(Start);
        Machine->Execute();
        Settle();
        auto From = std::find(Log.begin(), Log.end(), "enter After");
        // An ASSERT, because the next line steps two entries past this one.
        ASSERT_NE(From, Log.end()) << ::testing::PrintToString(Log) << ::testing::PrintToString(Outer.Log) << ::testing::PrintToString(InnerSeen.Log);
        // Skips "enter After" and "exit After", so the comparison begins with the second entry
        // into S. End is not watched and leaves no entry.
        EXPECT_EQ(Strings(From + 2, Log.end()), Case.SecondEntry);
        EXPECT_EQ(Machine->State(), End);
    }
}

// SubStart now leads to Mid instead of SubA, so three machines run inside one another. Stop on the
// outermost must reach down to Third, and Execute must go on from there.
TEST_F(SubmachineTest, ThreeLevelsRunAndStopAtTheInnermost) {
    // SubA becomes a sub-state running Third: T1 -> T2 -> TStop.
    TStateMachine* Third = AddMachine("Third");
    auto* T1 = Add<TStateStart>("T1", Third);
    auto* T2 = Add<TStateNode>("T2", Third);
    auto* TStop = Add<TStateStop>("TStop", Third);
    T1->SetDefaultTransition(T2);
    T2->SetDefaultTransition(TStop);
    Watch(T1);
    Watch(T2);
    auto* Mid = Add<TStateSubmachine>("Mid", Inner);
    SubStart->SetDefaultTransition(Mid);
    Mid->SetDefaultTransition(SubStop);
    Mid->SetSubmachine(Third);
    Watch(Mid);
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());  // S, SubStart
    ASSERT_TRUE(Application->ProcessOneMessage());  // Mid, T1
    EXPECT_EQ(Chain(), (Strings{"StateMachine1:S", "Inner:Mid", "Third:T1"}));
    EXPECT_EQ(Machine->Innermost(), Third);
    EXPECT_EQ(Third->Outermost(), Machine);
    Machine->Stop();
    EXPECT_FALSE(Machine->Active());
    EXPECT_FALSE(Inner->Active());
    EXPECT_FALSE(Third->Active());
    // T1 had been entered, so its step to T2 was due. As with two levels, T2 is shown and not
    // entered.
    EXPECT_EQ(Chain(), (Strings{"StateMachine1:S", "Inner:Mid", "Third:T2"}));
    Log.clear();
    Machine->Execute();
    Settle();
    // Third's stop state takes Mid's default to SubStop, and that takes S's default to After. So
    // the exits run from the inside out without further states between.
    EXPECT_EQ(Log, (Strings{"enter T2", "exit T2", "exit Mid", "exit S", "enter After"}));
    EXPECT_EQ(Machine->State(), After);
    EXPECT_EQ(Chain(), (Strings{"StateMachine1:After"}));
}

// The change is asked for from within the innermost enter handler, while that state is still being
// entered. T1 finishes its entry, and then each level is left before the one around it.
TEST_F(SubmachineTest, ChangeStateThreeLevelsDeepLeavesInnermostFirst) {
    TStateMachine* Third = AddMachine("Third");
    auto* T1 = Add<TStateStart>("T1", Third);
    T1->SetDefaultTransition(Add<TStateNode>("T2", Third));
    Watch(T1);
    auto* Mid = Add<TStateSubmachine>("Mid", Inner);
    SubStart->SetDefaultTransition(Mid);
    Mid->SetSubmachine(Third);
    Watch(Mid);
    // Set after Watch, whose enter handler it replaces, so it writes the log entry itself.
    T1->OnEnterState = [&](TObject*) {
        Log.push_back("enter T1");
        Machine->ChangeState(After);
    };
    Machine->Execute();
    Settle();
    // Only the end of the log matters here. What comes before is the usual way in through Start,
    // S, SubStart and Mid.
    EXPECT_EQ(Strings(Log.end() - 5, Log.end()), (Strings{"enter T1", "exit T1", "exit Mid", "exit S", "enter After"}));
    EXPECT_FALSE(Third->Active());
    EXPECT_FALSE(Inner->Active());
}

// Checks a direct loop, where a state would run its own machine, and an indirect one: Other holds
// Back, Back runs the outer machine, and that holds S. Setting S to Other would close the circle.
TEST_F(SubmachineTest, ARecursionIsRefusedWhenSetAndTheOldValueKept) {
    TStateMachine* Other = AddMachine("Other");
    Add<TStateStart>("OStart", Other);
    auto* Back = Add<TStateSubmachine>("Back", Other);
    Back->SetSubmachine(Machine);  // Other runs the outer machine: fine on its own
    struct {
        TStateSubmachine* State;
        TStateMachine* Value;
        const char* Message;
    } const Cases[] = {
        {S, Machine, "S cannot run StateMachine1 as its sub-machine: it is the machine S is on"},
        {S, Other, "S cannot run Other as its sub-machine: Other holds S, so it would run itself"},
        {Back, Other, "Back cannot run Other as its sub-machine: it is the machine Back is on"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Message);
        // Inner for S and the outer machine for Back. The refusal must come before anything is
        // changed.
        TStateMachine* Before = Case.State->Submachine();
        EXPECT_EQ(MessageOf([&] { Case.State->SetSubmachine(Case.Value); }), Case.Message);
        EXPECT_EQ(Case.State->Submachine(), Before);
    }
}

// Two states may name the same sub-machine, but only one can run it at a time. The second entry
// raises in its own machine, and the first run is not disturbed.
TEST_F(SubmachineTest, ASharedSubMachineRunningAlreadyIsRefused) {
    TStateMachine* Second = AddMachine("Second");
    auto* Start2 = Add<TStateStart>("Start2", Second);
    auto* S2 = Add<TStateSubmachine>("S2", Second);
    Start2->SetDefaultTransition(S2);
    S2->SetSubmachine(Inner);
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());  // S runs Inner now
    Second->Execute();
    Settle();
    EXPECT_EQ(Shown(), "Cannot enter S2: its sub-machine Inner is running already.");
    EXPECT_EQ(Machine->State(), After) << "the run under way went on with it";
    // Second had already moved to S2 when the entry was refused, and it stays there.
    EXPECT_EQ(Second->State(), S2);
}

// Both lacks are allowed while a diagram is being built and are only reported when S is entered.
TEST_F(SubmachineTest, EnteringWithoutSubmachineOrStartStateRaisesClearly) {
    S->SetSubmachine(nullptr);
    Machine->Execute();
    Settle();
    EXPECT_EQ(Shown(), "S has no Submachine to run.");
    TStateMachine* Empty = AddMachine("Empty");
    // As the only node, Lone is the state of its machine. That is not enough: a sub-run begins at
    // a start state, and Lone is a plain one.
    Add<TStateNode>("Lone", Empty);
    S->SetSubmachine(Empty);
    // The failed run left the machine at S, so it is set back to enter S again from Start.
    Machine->SetState(Start);
    Machine->Execute();
    Settle();
    EXPECT_EQ(Shown(), "The sub-machine Empty of S has no start state.");
}

// Runs the same failing handler twice, with and without a handler for exceptions on Inner. With
// it, SubA counts as entered and the run reaches After.
TEST_F(SubmachineTest, AnExceptionInsideIsRoutedByTheSubMachine) {
    SubA->OnEnterState = [&](TObject*) { throw Exception("boom"); };
    // Routed by the sub-machine's own handler: the run goes on.
    Inner->OnException = [&](TStateMachine* M, TStateControl* Node, Exception* E) {
        Log.push_back(M->Name() + " caught " + NameOf(Node) + ": " + E->Message());
    };
    Machine->Execute();
    Settle();
    EXPECT_NE(std::find(Log.begin(), Log.end(), "Inner caught SubA: boom"), Log.end());
    EXPECT_EQ(Machine->State(), After);
    // Not handled: the sub-run ends, and so does the parent's run.
    Inner->OnException = nullptr;
    Machine->SetState(Start);
    Machine->Execute();
    Settle();
    // The message box adds the full stop to the exception's text "boom".
    EXPECT_EQ(Shown(), "boom.");
    EXPECT_EQ(InnerSeen.Log.back(), "ended exception at SubA");
    EXPECT_EQ(Outer.Log.back(), "ended exception at S");
    EXPECT_EQ(Machine->RunningChild(), nullptr);
    EXPECT_FALSE(Inner->Active()) << "a sub-run an exception ended can be entered again";
}

// Only a stop state hands control back to the parent. SubA is a dead end, so S does not take its
// default to After although it has one, and both runs end where they are.
TEST_F(SubmachineTest, ASubRunEndingWithoutAStopStateEndsTheParentsRun) {
    SubA->SetDefaultTransition(nullptr);
    Machine->Execute();
    Settle();
    EXPECT_EQ(InnerSeen.Log.back(), "ended nowhere to go at SubA");
    EXPECT_EQ(Outer.Log.back(), "ended nowhere to go at S");
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), S);
    EXPECT_EQ(Machine->RunningChild(), nullptr);
}

// The other half of the rule: the sub-machine finishes properly at its stop state, but S has no
// default transition to take.
TEST_F(SubmachineTest, AStopStateInsideASubStateWithoutDefaultEndsTheParentThere) {
    S->SetDefaultTransition(nullptr);
    Machine->Execute();
    Settle();
    EXPECT_EQ(Outer.Log.back(), "ended nowhere to go at S");
}

// The call itself does not raise here. The refusal comes up when the loop handles the step, and so
// it is read from the shown messages.
TEST_F(SubmachineTest, TransitionsAcrossMachinesAreStillRefused) {
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());
    Inner->ChangeState(After);
    Settle();
    EXPECT_EQ(Shown(), "Cannot change to state in other state machine.");
}

// Frees the sub-machine in the middle of its run. The parent must drop its references to it, and
// the messages handled afterwards must not reach the freed object.
TEST_F(SubmachineTest, GoingComponentsEndTheirPartOfTheRun) {
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());
    TObject::Free(Inner);
    EXPECT_EQ(Machine->RunningChild(), nullptr);
    EXPECT_EQ(S->Submachine(), nullptr);
    Settle();
    // The outer machine has to stay usable: its state can be set, and clearing a Submachine that
    // is null already is accepted.
    Machine->SetState(Start);
    S->SetSubmachine(nullptr);
}

// The opposite case: the state goes and the machine it ran stays. Inner has no parent run left, so
// it stops.
TEST_F(SubmachineTest, GoingSubStateEndsTheSubRun) {
    Machine->Execute();
    ASSERT_TRUE(Application->ProcessOneMessage());
    TObject::Free(S);
    EXPECT_EQ(Inner->RunningIn(), nullptr);
    EXPECT_FALSE(Inner->Active());
    EXPECT_EQ(Machine->RunningChild(), nullptr);
    Settle();
}

// Writes the form, reads it into a second one and writes that again. Equal text shows that nothing
// was lost, and the two conversions show that text and binary hold the same content.
TEST_F(SubmachineTest, FormFilesRoundTripTextAndBinary) {
    S->SetHistory(true);
    const std::string Text = WriteComponentToText(Form);
    EXPECT_NE(Text.find("object S: TStateSubmachine"), std::string::npos);
    EXPECT_NE(Text.find("      Submachine = Inner\n      History = True\n"), std::string::npos) << Text;
    // Has no owner, so the test frees it at the end.
    auto* Copy = new TForm(nullptr);
    ReadComponentFromData(Copy, Text);
    auto* S2 = dynamic_cast<TStateSubmachine*>(Copy->FindComponent("S"));
    ASSERT_NE(S2, nullptr);
    // The reference is stored by name and must lead to the copy's own Inner, not to the machine of
    // the first form.
    EXPECT_EQ(S2->Submachine(), Copy->FindComponent("Inner"));
    EXPECT_TRUE(S2->History());
    EXPECT_EQ(WriteComponentToText(Copy), Text);
    const std::string Binary = WriteComponentToBinary(Copy);
    EXPECT_EQ(TextFormToBinary(Text), Binary);
    EXPECT_EQ(BinaryFormToText(Binary), Text);
    S2->SetHistory(false);
    EXPECT_EQ(WriteComponentToText(Copy).find("History"), std::string::npos) << "False is not written";
    TObject::Free(Copy);
}

// Loading does not apply the check that SetSubmachine makes, so a form with such a loop can still
// be opened. The run then stops at R, because M is running when R tries to start it.
TEST_F(SubmachineTest, AFormReadWithARecursionLoadsAndTheRunRefusesIt) {
    // A names R before R has been read, and R names the machine it stands on, so the references
    // can only be resolved by name after the objects exist.
    const std::string Text = "object Form1: TForm\n"
                             "  object M: TStateMachine\n"
                             "    object A: TStateStart\n      DefaultTransition = R\n    end\n"
                             "    object R: TStateSubmachine\n      Submachine = M\n    end\n"
                             "  end\n"
                             "end\n";
    auto* F = new TForm(nullptr);
    ReadComponentFromData(F, Text);
    auto* M = static_cast<TStateMachine*>(F->FindComponent("M"));
    M->SetState(static_cast<TStateControl*>(F->FindComponent("A")));
    M->Execute();
    Settle();
    EXPECT_EQ(Shown(), "Cannot enter R: its sub-machine M is running already.");
    TObject::Free(F);
}

// S draws a small picture of Inner, with the state reached there marked in red. The mark must
// appear only while Inner is taking part in a run.
TEST_F(SubmachineTest, TheMiniatureMarksTheSubMachinesState) {
    Form->SetClientWidth(404);
    Form->SetClientHeight(304);
    Machine->SetBounds(0, 0, 404, 304);
    Machine->Show();
    Form->Show();
    // Makes S large enough for the picture and spreads Inner's states out, so that they do not
    // cover one another in it.
    S->SetBounds(100, 100, 105, 73);
    SubStart->SetBounds(0, 0, 69, 41);
    SubA->SetBounds(100, 0, 69, 41);
    SubStop->SetBounds(200, 0, 69, 41);
    // Red pixels in the sub-state's lower band: a marked state of the miniature.
    auto RedInMiniature = [&] {
        Application->ProcessMessages();
        TPoint O = Machine->ClientOrigin();
        int Red = 0;
        for (int32_t Y = 100 + 22; Y < 100 + 66; ++Y)
            for (int32_t X = 100 + 4; X < 100 + 98; ++X)
                if (Form->Surface()->Pixel(O.X + X, O.Y + Y) == TSurface::ToPixel(clRed)) ++Red;
        return Red;
    };
    // Inner's state is SubStart even now, as its first node, but without a run it is not marked.
    EXPECT_EQ(RedInMiniature(), 0);
    Machine->SetOptions({soVerifyTransitions, soSingleStep});
    // The first Execute stops with S shown and not entered, so there is still nothing to mark. It
    // takes the second one to start Inner.
    Machine->Execute();
    Settle();
    Machine->Execute();  // S entered, SubStart marked, then halted
    EXPECT_GT(RedInMiniature(), 0);
}
