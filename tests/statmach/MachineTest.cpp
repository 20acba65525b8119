// The machine's run: Execute, Stop, SetState, ChangeState, single stepping,
// exception routing, and controls that go while a run is under way.

#include "MachineFixture.h"

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

namespace {

// Start -> A -> B, each watched.
class ChainTest : public MachineTest {
protected:
    // No test needs to choose Start: the first control put on a machine without a state becomes
    // its State. Watch fills the handler slots here, so a test that assigns its own handler later
    // loses the matching log line unless it writes one itself.
    void SetUp() override {
        MachineTest::SetUp();
        Start = Add<TStateStart>("Start");
        A = Add<TStateNode>("A");
        B = Add<TStateNode>("B");
        Start->SetDefaultTransition(A);
        A->SetDefaultTransition(B);
        for (TStateNode* N : {static_cast<TStateNode*>(Start), A, B}) Watch(N);
        WatchChanges();
    }
    TStateStart* Start = nullptr;
    TStateNode* A = nullptr;
    TStateNode* B = nullptr;
};

} // namespace

TEST_F(MachineTest, NewMachineDefaults) {
    EXPECT_FALSE(Machine->Visible());
    EXPECT_EQ(Machine->Options(), TStateMachineOptions{soVerifyTransitions});
    EXPECT_EQ(Machine->BevelInner(), bvLowered);
    EXPECT_EQ(Machine->BorderStyle(), bsSingle);
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), nullptr);
    EXPECT_FALSE(Machine->ControlStyle().Contains(csSetCaption));
    EXPECT_FALSE(Machine->ControlStyle().Contains(csReplicatable));
    EXPECT_TRUE(Machine->ControlStyle().Contains(csDesignInteractive));
    Machine->SetOptions({soInteractive});
    EXPECT_FALSE(Machine->Visible()) << "changing Options later does not show the machine";
}

// Nothing has been added to the machine here, so there is no first control to serve as the initial
// state.
TEST_F(MachineTest, ExecuteWithoutStateRaisesAndStaysIdle) {
    EXPECT_EQ(MessageOf([&] { Machine->Execute(); }), "No initial state specified");
    EXPECT_FALSE(Machine->Active());
}

TEST_F(ChainTest, RunPostsOneMessagePerStepAndEndsWhereThereIsNowhereToGo) {
    Machine->Execute();
    // Execute enters Start within the call and only requests the move to A. OnChangeState fires at
    // the request, while Start is left when the message arrives, hence "change Start->A" before
    // "exit Start".
    EXPECT_EQ(Log, (Strings{"change nil->Start", "enter Start", "change Start->A"}));
    EXPECT_EQ(Application->PendingMessages(), 1u);
    Log.clear();
    ASSERT_TRUE(Application->ProcessOneMessage());
    EXPECT_EQ(Log, (Strings{"exit Start", "enter A", "change A->B"}));
    EXPECT_EQ(Application->PendingMessages(), 1u);
    Log.clear();
    Settle();
    // B has no default transition, so the step that enters it also ends the run, and B is not
    // exited.
    EXPECT_EQ(Log, (Strings{"exit A", "enter B"}));
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), B);
    EXPECT_EQ(Application->PendingMessages(), 0u) << "no message once the run has ended";
}

TEST_F(ChainTest, SingleStepEntersOneStatePerExecute) {
    Machine->SetOptions({soVerifyTransitions, soSingleStep});
    Machine->Execute();
    Settle();
    // The step is cut between leaving and entering: the message leaves Start and records A, then
    // the run ends. The next Execute picks up at A, with nil as the old state.
    EXPECT_EQ(Log, (Strings{"change nil->Start", "enter Start", "change Start->A", "exit Start"}));
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), A) << "shown, not entered";
    Log.clear();
    Machine->Execute();
    Settle();
    EXPECT_EQ(Log, (Strings{"change nil->A", "enter A", "change A->B", "exit A"}));
    EXPECT_EQ(Machine->State(), B);
}

TEST_F(ChainTest, StopWithATransitionPendingShowsTheTargetWithoutEnteringIt) {
    Machine->Execute();
    Log.clear();
    Machine->Stop();
    // Stop completes half of the pending step at once, without Settle: Start is left and A
    // recorded. The second run's log has no extra entry to A, so the first run's message does not
    // act again.
    EXPECT_EQ(Log, (Strings{"exit Start"}));
    EXPECT_EQ(Machine->State(), A);
    EXPECT_FALSE(Machine->Active());
    Log.clear();
    Machine->Execute();  // continues from there
    Settle();
    EXPECT_EQ(Log, (Strings{"change nil->A", "enter A", "change A->B", "exit A", "enter B"}));
}

TEST_F(ChainTest, StopFromAnEnterHandlerSkipsTheDefault) {
    A->OnEnterState = [&](TObject*) {
        Log.push_back("enter A, stopping");
        Machine->Stop();
    };
    Machine->Execute();
    Settle();
    // The handler's Stop suppresses the request that would normally follow entering A: there is
    // neither "change A->B" nor "exit A".
    EXPECT_EQ(Log, (Strings{"change nil->Start", "enter Start", "change Start->A", "exit Start", "enter A, stopping"}));
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), A);
}

TEST_F(ChainTest, StopWithNothingPendingLeavesTheMachineStopping) {
    B->OnEnterState = nullptr;
    Machine->SetState(B);
    // SetActive marks the machine as running without entering B or posting anything, so Stop finds
    // no pending transition to finish.
    Machine->SetActive(true);
    Machine->Stop();
    EXPECT_TRUE(Machine->Active()) << "Stop itself does not clear Active";
    Machine->SetState(A);  // the next change of state sees the request
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), A);
}

TEST_F(ChainTest, SetStateWhileIdleOnlyRecordsAndRepaints) {
    // The machine is hidden by default, so it and the form must both be shown before paints can be
    // counted.
    Machine->Show();
    Form->Show();
    Settle();
    int32_t Paints = Form->PaintCount();
    Machine->SetState(A);
    EXPECT_EQ(Machine->State(), A);
    EXPECT_TRUE(Log.empty());
    // Start was the state before, so both Start and A cause a paint. Going from A to nil below has
    // only an old state to repaint, which adds one: Paints + 3.
    EXPECT_EQ(Form->PaintCount(), Paints + 2) << "the old state, then the new one, at once";
    Machine->SetState(nullptr);
    EXPECT_EQ(Form->PaintCount(), Paints + 3);
    EXPECT_EQ(Machine->State(), nullptr);
}

TEST_F(ChainTest, SetStateWhileRunningChangesLeavesAndEnters) {
    Machine->Execute();
    Log.clear();
    Machine->SetState(B);
    // On a running machine SetState does the whole step inside the call, so these lines appear
    // without pumping the queue.
    EXPECT_EQ(Log, (Strings{"change Start->B", "exit Start", "enter B"}));
    EXPECT_FALSE(Machine->Active()) << "B has nowhere to go";
    Log.clear();
    Settle();
    EXPECT_TRUE(Log.empty()) << "the transition to A still in the queue arrives at an idle machine";
    // Execute's message to A outlives the run that posted it. An idle machine still records the
    // target it carries, so State moves from B to A with no handler called.
    EXPECT_EQ(Machine->State(), A);
}

TEST_F(ChainTest, SetStateFromAnEnterHandlerTakesOverTheStep) {
    A->OnEnterState = [&](TObject*) {
        Log.push_back("enter A");
        Machine->SetState(Start);
    };
    Start->SetDefaultTransition(nullptr);
    // This first SetState only records A, since the machine is idle. Once active, setting A again
    // is not skipped as a no-op: A is exited and entered anew.
    Machine->SetState(A);
    Machine->SetActive(true);
    Machine->SetState(A);
    // The nested SetState completes inside A's enter handler and ends the run at Start. When the
    // outer step resumes it must notice that and not request A's default, or "change A->B" would
    // follow.
    EXPECT_EQ(Log, (Strings{"change A->A", "exit A", "enter A", "change A->Start", "exit A", "enter Start"}));
    EXPECT_FALSE(Machine->Active()) << "Start has nowhere to go; A's default was not taken";
    Settle();
    EXPECT_EQ(Machine->State(), Start);
}

TEST_F(MachineTest, StateOfAnotherMachineIsRefused) {
    auto* Other = Add<TStateMachine>("Other", Form);
    auto* Foreign = Add<TStateNode>("Foreign", Other);
    auto* Own = Add<TStateNode>("Own");
    EXPECT_EQ(MessageOf([&] { Machine->SetState(Foreign); }), "Cannot change to state in other state machine");
    // Own became the state when it was added, and the refused call leaves it in place.
    EXPECT_EQ(Machine->State(), Own);
}

TEST_F(MachineTest, ForeignTargetIsRefusedWhenItsMessageArrives) {
    auto* Other = Add<TStateMachine>("Other", Form);
    auto* Foreign = Add<TStateNode>("Foreign", Other);
    auto* Own = Add<TStateNode>("Own");
    Own->SetDefaultTransition(Foreign);
    // With verification off the request is posted unquestioned, so the owner check on the target
    // is first met when the message is handled.
    Machine->SetOptions({});
    Machine->Execute();
    Settle();
    // The exception escapes a message handler, so the application displays it, and the display
    // adds the final period that the raised text lacks.
    EXPECT_EQ(Headless().Messages(), (Strings{"Cannot change to state in other state machine."}));
    EXPECT_TRUE(Machine->Active()) << "halted, still marked active";
    EXPECT_EQ(Machine->State(), Own);
}

TEST_F(MachineTest, ChangeStateErrors) {
    auto* A = Add<TStateNode>("A");
    // The null target is checked before the running state: an idle machine answers "Invalid
    // transition" for null but "stopped state" for A.
    EXPECT_EQ(MessageOf([&] { Machine->ChangeState(nullptr); }), "Invalid transition") << "even while idle";
    EXPECT_EQ(MessageOf([&] { Machine->ChangeState(A); }), "Cannot execute transition in stopped state");
    Machine->SetActive(true);
    EXPECT_EQ(MessageOf([&] { Machine->ChangeState(nullptr); }), "Invalid transition");
    EXPECT_EQ(Application->PendingMessages(), 0u);
}

TEST_F(MachineTest, VerificationWrapsTheRefusalOfEitherEnd) {
    auto* Loop = Add<TStateTransition>("StateTransitionLoop");
    auto* Node1 = Add<TStateNode>("StateNode1");
    auto* Node3 = Add<TStateNode>("StateNode3");
    Loop->SetToState(Node1);
    Machine->SetState(Loop);
    // ChangeState refuses an idle machine before it verifies anything, so the machine has to be
    // marked active to reach the check.
    Machine->SetActive(true);
    // Loop is the current state and leads to Node1, so it is the source end that refuses Node3.
    // Its own reason follows the machine's text after a colon and a carriage return.
    EXPECT_EQ(MessageOf([&] { Machine->ChangeState(Node3); }),
              "Invalid transition from StateTransitionLoop to StateNode3:\rToState does not match");
    EXPECT_EQ(Application->PendingMessages(), 0u);
    Machine->SetOptions({});
    Machine->ChangeState(Node3);
    EXPECT_EQ(Application->PendingMessages(), 1u) << "without verification the same request is posted";
}

namespace {
// A plain state of a user's class that refuses to be left.
class TStayingNode : public TStateNode {
public:
    using TStateNode::TStateNode;
    // The direction names this control's part in the move: tdFrom means it is the one being left,
    // with Other as the target. Entering such a node is therefore not refused by this override.
    void CheckTransition(TStateControl* Other, TTransitionDirection Direction) override {
        TStateNode::CheckTransition(Other, Direction);
        if (Direction == tdFrom) throw Exception("stays");
    }
};
} // namespace

// A plain state's own default transition skips asking the plain state, which
// refuses nothing; a descendant that refuses, and a target that refuses, are
// still asked.
TEST_F(MachineTest, DefaultTransitionsAreVerifiedWhereSomethingCanRefuse) {
    struct TCase {
        const char* What;
        bool StayingSource;
        bool PickyTarget;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"plain to plain", false, false, "(nothing raised)"},
        {"a source class that refuses", true, false, "Invalid transition from A to B:\rstays"},
        {"a target that refuses", false, true, "Invalid transition from A to B:\rFromState does not match"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TStateNode* A = C.StayingSource ? Add<TStayingNode>("A") : Add<TStateNode>("A");
        TStateControl* B;
        if (C.PickyTarget) {
            auto* T = Add<TStateTransition>("B");
            // B accepts only Other as its source, so the move from A fails on B's side although A
            // itself has no objection.
            T->SetFromState(Add<TStateNode>("Other"));
            B = T;
        } else {
            B = Add<TStateNode>("B");
        }
        A->SetDefaultTransition(B);
        Machine->SetState(A);
        // Verification happens as the default transition is requested, which is inside Execute, so
        // a refusal reaches this caller directly instead of the message loop.
        EXPECT_EQ(MessageOf([&] { Machine->Execute(); }), C.Expected);
        Machine->Stop();
        // The names are used again in the next round, so the controls must go first. Other exists
        // only in the last case; in the first two the lookup finds nothing.
        for (const char* N : {"A", "B", "Other"}) TObject::Free(Form->FindComponent(N));
        Settle();
    }
}

TEST_F(MachineTest, VerificationWithoutACurrentStateIsRefused) {
    auto* A = Add<TStateNode>("A");
    // Adding A made it the current state, so it has to be cleared to leave verification without a
    // source to ask.
    Machine->SetState(nullptr);
    Machine->SetActive(true);
    EXPECT_EQ(MessageOf([&] { Machine->ChangeState(A); }), "Invalid transition from nil to A:\rnil State");
    Machine->SetOptions({});
    Machine->ChangeState(A);
    EXPECT_EQ(Application->PendingMessages(), 1u);
}

TEST_F(MachineTest, ChangeStateFromTheFirstOnChangeStateOfARunIsRefusedWithVerification) {
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    CatchExceptions();
    Machine->OnChangeState = [&](TStateMachine* M, TStateControl* From, TStateControl*) {
        if (!From) M->ChangeState(B);
    };
    Machine->Execute();
    Settle();
    // During the first OnChangeState of a run State is still nil, which is what verification
    // rejects. The exception is routed with no node because the event belongs to the machine, and
    // the run then goes on to enter A.
    EXPECT_EQ(Log, (Strings{"exception nil: Invalid transition from nil to B:\rnil State"}));
    EXPECT_EQ(Machine->State(), A);
}

TEST_F(MachineTest, MessageWithoutTargetIsIgnored) {
    auto* A = Add<TStateNode>("A");
    Machine->SetActive(true);
    // The target control travels as a pointer in LPARAM; zero means no target, and the message
    // neither changes the state nor ends the run.
    PostMessage(Machine->Handle(), SM_STATETRANSITION, 0, 0);
    Settle();
    EXPECT_EQ(Machine->State(), A);
    EXPECT_TRUE(Machine->Active());
}

TEST_F(MachineTest, TransitionMessageWhileIdleOnlyRecordsItsTarget) {
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    Watch(A);
    Watch(B);
    // The message is posted by hand, bypassing ChangeState, which would have refused an idle
    // machine.
    PostMessage(Machine->Handle(), SM_STATETRANSITION, 0, reinterpret_cast<LPARAM>(B));
    Settle();
    EXPECT_EQ(Machine->State(), B);
    EXPECT_TRUE(Log.empty());
    (void)A;
}

TEST_F(ChainTest, ExceptionInAnEnterHandlerIsRoutedAndTheStepGoesOn) {
    CatchExceptions();
    A->OnEnterState = [](TObject*) { throw Exception("boom"); };
    Machine->Execute();
    Settle();
    // Once OnException has taken the exception, the step resumes after the failed handler, so A's
    // default to B is still requested.
    EXPECT_EQ(Log, (Strings{"change nil->Start", "enter Start", "change Start->A", "exit Start",
                            "exception A: boom", "change A->B", "exit A", "enter B"}));
}

TEST_F(ChainTest, ExceptionWithoutOnExceptionReachesTheDefaultDisplay) {
    A->OnEnterState = [](TObject*) { throw Exception("boom"); };
    Machine->Execute();
    Settle();
    EXPECT_EQ(Headless().Messages(), (Strings{"boom."}));
    EXPECT_TRUE(Machine->Active()) << "halted, still marked active";
    EXPECT_EQ(Machine->State(), A);
    // With no handler the exception cuts the step short before A's default is requested, so the
    // queue is empty and nothing will move the machine on by itself.
    EXPECT_EQ(Application->PendingMessages(), 0u);
}

TEST_F(ChainTest, ExceptionInAnExitHandlerIsRoutedWithTheOldState) {
    CatchExceptions();
    Start->OnExitState = [](TObject*) { throw Exception("exit failed"); };
    Machine->Execute();
    Settle();
    // A failing exit does not keep the machine in Start: A is entered all the same. "exit Start"
    // is absent because the throwing handler replaced the one that logs.
    EXPECT_EQ(Log, (Strings{"change nil->Start", "enter Start", "change Start->A", "exception Start: exit failed",
                            "enter A", "change A->B", "exit A", "enter B"}));
}

TEST_F(ChainTest, ExceptionInOnChangeStateIsRoutedWithoutNode) {
    CatchExceptions();
    Machine->OnChangeState = [](TStateMachine*, TStateControl* From, TStateControl*) {
        // The opening call of a run has a nil From and is let through, so the throws come at
        // Start->A and A->B. Each transition still takes place, as a throw here does not cancel
        // the request.
        if (From) throw Exception("change failed");
    };
    Machine->Execute();
    Settle();
    EXPECT_EQ(Log, (Strings{"enter Start", "exception nil: change failed", "exit Start", "enter A",
                            "exception nil: change failed", "exit A", "enter B"}));
}

namespace {
// A distinct type lets the test catch exactly this class; a copy made as plain Exception would not
// match the catch clause.
struct TOwnException : Exception {
    using Exception::Exception;
};
// Remembers the address of the exception the machine routed.
struct TAddressRecorder : TRunObserver {
    const Exception* Routed = nullptr;
    void ExceptionRouted(TStateMachine*, TStateControl*, const Exception& E) override { Routed = &E; }
};
} // namespace

TEST_F(ChainTest, WithoutHandlerTheSameExceptionObjectTravelsOn) {
    TAddressRecorder R;
    Machine->AddObserver(&R);
    // Start is entered inside Execute, so the exception comes straight out of that call and not
    // through the application's display.
    Start->OnEnterState = [](TObject*) { throw TOwnException("the one"); };
    try {
        Machine->Execute();
        FAIL() << "nothing raised";
    } catch (TOwnException& E) {
        EXPECT_EQ(&E, R.Routed) << "the very object, not a copy";
    }
}

TEST_F(ChainTest, OnlyExceptionsAreRouted) {
    CatchExceptions();
    A->OnEnterState = [](TObject*) { throw std::runtime_error("not ours"); };
    Machine->Execute();
    // A std::runtime_error does not derive from Exception, so it passes both the machine's routing
    // and the message loop's display. It surfaces from Settle because A is entered by the posted
    // message.
    EXPECT_THROW(Settle(), std::runtime_error);
    EXPECT_EQ(Log, (Strings{"change nil->Start", "enter Start", "change Start->A", "exit Start"}));
}

TEST_F(ChainTest, OnExceptionMayRaiseAgain) {
    // A bare throw needs an exception being handled, so this relies on the machine calling
    // OnException from within its catch block; elsewhere it would terminate the program.
    Machine->OnException = [](TStateMachine*, TStateControl*, Exception*) { throw; };
    A->OnEnterState = [](TObject*) { throw Exception("again"); };
    Machine->Execute();
    Settle();
    EXPECT_EQ(Headless().Messages(), (Strings{"again."}));
}

// ---------------------------------------------------------------- controls that go mid-run

TEST_F(ChainTest, DestroyingTheCurrentStateClearsState) {
    Machine->SetState(A);
    TObject::Free(A);
    EXPECT_EQ(Machine->State(), nullptr);
    // The machine does not fall back to Start or another remaining control; it needs a new state
    // before it can run.
    EXPECT_EQ(MessageOf([&] { Machine->Execute(); }), "No initial state specified");
}

TEST_F(ChainTest, PendingTransitionToADestroyedControlIsDropped) {
    Machine->Execute();
    ASSERT_EQ(Application->PendingMessages(), 1u);
    TObject::Free(A);
    // Freeing the target has to remove the message at once, because it carries a raw pointer to A
    // that would otherwise dangle when handled.
    EXPECT_EQ(Application->PendingMessages(), 0u);
    Log.clear();
    Settle();
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Machine->State(), Start);
    EXPECT_EQ(Start->DefaultTransition(), nullptr);
}

TEST_F(ChainTest, StateDestroyedByItsOwnEnterHandlerEndsTheStep) {
    // The control disappears while the machine is in the middle of entering it. After the handler
    // returns the step may not touch A again, not even to read its default transition.
    A->OnEnterState = [&](TObject*) { TObject::Free(A); };
    Machine->Execute();
    Settle();
    EXPECT_EQ(Machine->State(), nullptr);
    EXPECT_FALSE(Machine->Active());
}

TEST_F(ChainTest, PendingTransitionToAControlOfAnotherOwnerIsDroppedWhenItGoes) {
    auto* Elsewhere = new TComponent(nullptr);
    // Owner and parent differ on purpose: Outsider sits on the machine but belongs to Elsewhere,
    // so the form's ownership alone would not tell the machine or Start that it is gone.
    auto* Outsider = new TStateNode(Elsewhere);
    Outsider->SetName("Outsider");
    Outsider->SetParent(Machine);
    Start->SetDefaultTransition(Outsider);
    Machine->Execute();
    ASSERT_EQ(Application->PendingMessages(), 1u);
    TObject::Free(Outsider);
    EXPECT_EQ(Application->PendingMessages(), 0u);
    EXPECT_EQ(Start->DefaultTransition(), nullptr) << "heard across owners";
    Settle();
    EXPECT_EQ(Machine->State(), Start);
    // Elsewhere has no owner, so the test must free it itself.
    TObject::Free(Elsewhere);
}

TEST_F(ChainTest, DestroyingTheMachineWithATransitionPendingDropsIt) {
    Machine->Execute();
    TObject::Free(Machine);
    Machine = nullptr;
    Settle();
    // The form owns these controls, yet they are destroyed with the machine because it is their
    // parent.
    EXPECT_EQ(Form->ComponentCount(), 0) << "the controls on the machine went with it";
}

TEST_F(ChainTest, TransitionsKeepTheirPlaceAmongOtherPostedMessages) {
    // Posted from the enter handler, so before the step's transition; and the
    // other way round from the next state's exit handler.
    Start->OnEnterState = [&](TObject*) {
        Log.push_back("enter Start");
        Application->PostCall([&] { Log.push_back("call before"); });
    };
    A->OnExitState = [&](TObject*) { Log.push_back("exit A"); };
    Machine->Execute();
    // The queue now holds "call before" and the move to A. "call after" joins as third, and the
    // move to B is posted only while A is being entered, so it lands behind that call.
    ASSERT_EQ(Application->PendingMessages(), 2u);
    Application->PostCall([&] { Log.push_back("call after"); });
    Log.clear();
    Settle();
    EXPECT_EQ(Log, (Strings{"call before", "exit Start", "enter A", "change A->B", "call after", "exit A", "enter B"}));
}

TEST_F(ChainTest, TransitionPendingOnAMachineThatGoesIsDroppedWhileOthersRun) {
    // Another machine's transitions go on in the same queue after the first
    // machine is freed with a transition of its own waiting.
    auto* Other = new TStateMachine(Form);
    Other->SetParent(Form);
    auto* X = Add<TStateNode>("X", Other);
    auto* Y = Add<TStateNode>("Y", Other);
    X->SetDefaultTransition(Y);
    Other->SetState(X);
    Machine->Execute();
    Other->Execute();
    ASSERT_EQ(Application->PendingMessages(), 2u);
    TObject::Free(Machine);
    Machine = nullptr;
    // One message per machine was waiting; only the freed machine's is removed, and X->Y stays.
    EXPECT_EQ(Application->PendingMessages(), 1u);
    Settle();
    EXPECT_EQ(Other->State(), Y);
}

// ---------------------------------------------------------------- the run observer

TEST_F(ChainTest, ObserverSeesEveryStepAndWhyTheRunEnded) {
    TRecorder R;
    Machine->AddObserver(&R);
    Machine->Execute();
    Settle();
    // An observer hears "requested" when the transition is posted and "left" when it is carried
    // out, the same order the machine's own events show.
    EXPECT_EQ(R.Log, (Strings{"entered Start", "requested Start->A", "left Start", "entered A", "requested A->B",
                              "left A", "entered B", "ended nowhere to go at B"}));
    Machine->RemoveObserver(&R);
    R.Log.clear();
    // The machine rests at B, so this Execute does enter B again; the empty log is due to the
    // observer's removal and not to an idle machine.
    Machine->Execute();
    EXPECT_TRUE(R.Log.empty());
}

TEST_F(ChainTest, ObserverTellsStopFromSingleStepAndException) {
    TRecorder R;
    Machine->AddObserver(&R);
    Machine->SetOptions({soVerifyTransitions, soSingleStep});
    Machine->Execute();
    Settle();
    // Each run starts where the last one ended: the single step records A, the next run enters A
    // and is stopped with B pending, and the later ones enter B.
    EXPECT_EQ(R.Log.back(), "ended single step at A");
    Machine->SetOptions({soVerifyTransitions});
    Machine->Execute();
    Machine->Stop();
    EXPECT_EQ(R.Log.back(), "ended stopped at B");
    CatchExceptions();
    B->OnEnterState = [](TObject*) { throw Exception("bad"); };
    Machine->Execute();
    EXPECT_EQ(R.Log[R.Log.size() - 2], "routed B: bad");
    // A routed exception that OnException accepts is not the reason a run ends; here it ends
    // because B has no default.
    EXPECT_EQ(R.Log.back(), "ended nowhere to go at B");
    Machine->OnException = nullptr;
    R.Log.clear();
    EXPECT_THROW(Machine->Execute(), Exception);
    // The observer is told of the entry before the enter handler runs, so "entered B" is there
    // although the handler threw.
    EXPECT_EQ(R.Log, (Strings{"entered B", "routed B: bad", "ended exception at B"}));
}

namespace {
// A descendant that answers the transition message itself before the machine does.
class TCountingMachine : public TStateMachine {
    PLATFORM_CLASS(TCountingMachine, TStateMachine)

protected:
    ~TCountingMachine() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TStateMachine::TStateMachine;
    int Transitions = 0;

protected:
    void CountTransition(TMessage& M) {
        ++Transitions;
        // Passing the message on is what performs the step; without this call the transition would
        // be counted but not carried out.
        SMStateTransition(M);
    }
};
// Binds the method to the message number in the class's own table, so dispatch finds it ahead of
// the handler of TStateMachine.
PLATFORM_IMPLEMENT_CLASS(TCountingMachine, C.Message<&TCountingMachine::CountTransition>(SM_STATETRANSITION);)
} // namespace

TEST_F(MachineTest, DescendantHandlerOfTheTransitionMessageIsHonoured) {
    auto* Counting = new TCountingMachine(Form);
    Counting->SetParent(Form);
    auto* A = Add<TStateNode>("A", Counting);
    auto* B = Add<TStateNode>("B", Counting);
    A->SetDefaultTransition(B);
    Counting->Execute();
    Settle();
    // Execute enters A directly, without a message, so only the move from A to B is counted.
    EXPECT_EQ(Counting->Transitions, 1);
    EXPECT_EQ(Counting->State(), B);
}
