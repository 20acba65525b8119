// What each kind of state control does in a run: plain nodes, the stop state,
// the decision, transitions and links; their setters and references.

#include "MachineFixture.h"

#include <optional>

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- nodes

TEST_F(MachineTest, StartNodeStopRun) {
    // Only Start and Node are watched, so entering Stop leaves no line in the log. That the run
    // got there is read from Machine->State() at the end.
    auto* Start = Add<TStateStart>("Start");
    auto* Node = Add<TStateNode>("Node");
    auto* Stop = Add<TStateStop>("Stop");
    Start->SetDefaultTransition(Node);
    Node->SetDefaultTransition(Stop);
    Watch(Start);
    Watch(Node);
    Machine->Execute();
    // Execute enters the first state before it returns, but the step to the next one waits until
    // Settle. That is why "exit Start" is still missing here.
    EXPECT_EQ(Log, (Strings{"enter Start"}));
    Settle();
    EXPECT_EQ(Log, (Strings{"enter Start", "exit Start", "enter Node", "exit Node"}));
    EXPECT_FALSE(Machine->Active());
    // Ending a run does not reset the state: the machine is inactive but still stands on Stop.
    EXPECT_EQ(Machine->State(), Stop);
}

TEST_F(MachineTest, NodeWithoutDefaultTransitionEndsTheRunAfterItsEnterHandler) {
    auto* N = Add<TStateNode>("N");
    Watch(N);
    // No Settle follows. With nowhere to go, the run is already over when Execute returns, and N
    // is entered but never exited.
    Machine->Execute();
    EXPECT_EQ(Log, (Strings{"enter N"}));
    EXPECT_FALSE(Machine->Active());
}

TEST_F(MachineTest, EnterHandlerRequestOverridesTheDefaultTransition) {
    auto* N = Add<TStateNode>("N");
    auto* Default = Add<TStateNode>("Default");
    auto* Chosen = Add<TStateNode>("Chosen");
    N->SetDefaultTransition(Default);
    // The request is made while N is being entered, before the default transition is considered.
    // Both targets are watched, so a step to Default as well would show up as an extra line.
    N->OnEnterState = [&](TObject*) { Machine->ChangeState(Chosen); };
    Watch(Chosen);
    Watch(Default);
    Machine->Execute();
    Settle();
    EXPECT_EQ(Log, (Strings{"enter Chosen"}));
}

TEST_F(MachineTest, RemovingTheDefaultTransitionClearsPropertyAndPeer) {
    auto* N = Add<TStateNode>("N");
    auto* T = Add<TStateNode>("T");
    N->SetDefaultTransition(T);
    // The property and its connector's target are two views of one link. The drawn line would
    // point at a freed control if only the property were cleared.
    EXPECT_EQ(N->DefaultConnector()->Target(), T);
    TObject::Free(T);
    EXPECT_EQ(N->DefaultTransition(), nullptr);
    EXPECT_EQ(N->DefaultConnector()->Target(), nullptr);
    Machine->Execute();
    EXPECT_FALSE(Machine->Active()) << "the node now ends a run";
}

TEST_F(MachineTest, DefaultTransitionAcceptsAnyControl) {
    auto* Other = Add<TStateMachine>("Other", Form);
    auto* Foreign = Add<TStateNode>("Foreign", Other);
    auto* N = Add<TStateNode>("N");
    // A node may lead to itself, and below even to a control of another machine. Transitions and
    // links are stricter and refuse foreign controls.
    N->SetDefaultTransition(N);
    EXPECT_EQ(N->DefaultTransition(), N);
    N->SetDefaultTransition(Foreign);
    EXPECT_EQ(N->DefaultConnector()->Target(), Foreign);
}

TEST_F(MachineTest, DefaultTransitionRepaintsTheMachine) {
    Machine->Show();
    Form->Show();
    auto* N = Add<TStateNode>("N");
    // Painting caused by showing the form and adding the node has to be finished first; otherwise
    // the dirty area below could come from that and not from the assignment.
    Settle();
    N->SetDefaultTransition(N);
    EXPECT_EQ(Form->DirtyRect(), Machine->BoundsRect());
}

TEST_F(MachineTest, NextStateIsTheObsoleteDefaultTransition) {
    auto* N = Add<TStateNode>("N");
    auto* T = Add<TStateNode>("T");
    const std::string Box = "The NextState property is obsolete!\rUse DefaultTransition instead";
    N->SetNextState(T);
    EXPECT_EQ(N->DefaultTransition(), T);
    EXPECT_EQ(N->NextState(), T);
    // Assigning nil still shows the message but leaves DefaultTransition at T, so the old property
    // cannot be used to clear the new one.
    N->SetNextState(nullptr);
    EXPECT_EQ(N->DefaultTransition(), T) << "nil changes nothing";
    EXPECT_EQ(Headless().Messages(), (Strings{Box, Box})) << "one box per assignment";
    Headless().ClearMessages();
    // Simulates reading a form file. The value is checked only after Loaded(), when N must lead to
    // itself without a message having been shown.
    N->SetComponentStateFlag(csLoading, true);
    N->SetNextState(N);
    N->Loaded();
    EXPECT_EQ(N->DefaultTransition(), N);
    EXPECT_TRUE(Headless().Messages().empty()) << "no box while a form file is read";
}

// ---------------------------------------------------------------- the decision

namespace {

// Fixture with one decision and a watched node on each branch, so the first log line tells which
// way the run went.
class DecisionTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Decision = Add<TStateBoolean>("Decision");
        Yes = Add<TStateNode>("Yes");
        No = Add<TStateNode>("No");
        Decision->SetTrueState(Yes);
        Decision->SetFalseState(No);
        Watch(Yes);
        Watch(No);
    }
    // Runs the machine once from the decision and returns the first log line, or "nowhere" if
    // nothing was logged. SetState is needed each time because the previous run left the machine
    // on a branch node. Yes and No have no default transition, so each run ends by itself and the
    // next can start.
    std::string RunOnce() {
        Log.clear();
        Machine->SetState(Decision);
        Machine->Execute();
        Settle();
        return Log.empty() ? "nowhere" : Log.front();
    }
    // No value removes the handler altogether, which is a different case from a handler that
    // answers false.
    void Answer(std::optional<bool> A) {
        if (!A) {
            Decision->OnEnterState = nullptr;
            return;
        }
        // A is captured by value because the handler runs long after this call has returned.
        Decision->OnEnterState = [A](TStateBoolean*, bool& Result) { Result = *A; };
    }
    TStateBoolean* Decision = nullptr;
    TStateNode* Yes = nullptr;
    TStateNode* No = nullptr;
};

} // namespace

TEST_F(DecisionTest, BranchFollowsAnswerThenDefault) {
    // Each row sets the handler's answer, the Default property and which branches exist. The
    // answer's branch is tried first, then the default's, and nothing else. With answer yes,
    // Default false and no true branch, the run falls back to No. With answer yes and Default
    // true, both point at the missing true branch, so the run goes nowhere although No is set.
    struct {
        std::optional<bool> Answer;
        bool Default;
        bool HasYes, HasNo;
        const char* Expected;
    } Cases[] = {
        {std::nullopt, true, true, true, "enter Yes"},
        {std::nullopt, false, true, true, "enter No"},
        {std::nullopt, true, false, true, "nowhere"},  // the other branch is not tried
        {std::nullopt, false, true, false, "nowhere"},
        {false, true, true, true, "enter No"},
        {true, false, true, true, "enter Yes"},
        {true, false, false, true, "enter No"},   // the answer leads nowhere: the default branch
        {true, true, false, true, "nowhere"},
        {false, true, true, false, "enter Yes"},
    };
    for (const auto& C : Cases) {
        // The decision is shared by all rows, so each row sets both branches, the default and the
        // handler anew; nothing may carry over from the row before.
        Decision->SetTrueState(C.HasYes ? Yes : nullptr);
        Decision->SetFalseState(C.HasNo ? No : nullptr);
        Decision->SetDefault(C.Default);
        Answer(C.Answer);
        EXPECT_EQ(RunOnce(), C.Expected) << "answer " << (C.Answer ? (*C.Answer ? "yes" : "no") : "none")
                                         << ", default " << C.Default << ", yes " << C.HasYes << ", no "
                                         << C.HasNo;
    }
}

TEST_F(DecisionTest, HandlerReceivesTheDefaultAsProposedAnswer) {
    std::vector<bool> Proposed;
    // The handler never writes Result, so the value it was handed stands as the answer. The branch
    // taken must therefore follow Default, which is true until it is changed below.
    Decision->OnEnterState = [&](TStateBoolean* Sender, bool& Result) {
        EXPECT_EQ(Sender, Decision);
        Proposed.push_back(Result);
    };
    EXPECT_EQ(RunOnce(), "enter Yes");
    Decision->SetDefault(false);
    EXPECT_EQ(RunOnce(), "enter No");
    // Two entries for two runs also show that the handler is called once per run.
    EXPECT_EQ(Proposed, (std::vector<bool>{true, false}));
}

TEST_F(DecisionTest, HandlerThatRequestsATransitionItselfIsNotOverruled) {
    auto* Elsewhere = Add<TStateNode>("Elsewhere");
    Watch(Elsewhere);
    Decision->OnEnterState = [&](TStateBoolean*, bool& Result) {
        // This answer alone would lead to No. The explicit request in the next statement must win,
        // and the log size check proves that No is not entered as well.
        Result = false;
        Machine->ChangeState(Elsewhere);
    };
    EXPECT_EQ(RunOnce(), "enter Elsewhere");
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(DecisionTest, FailedBranchRequestIsRoutedWithTheDecision) {
    auto* T = Add<TStateTransition>("T");
    auto* Other = Add<TStateNode>("Other");
    // T accepts only Other as its source, so stepping into it from the decision fails
    // verification. This gives a branch that is set but cannot be taken.
    T->SetFromState(Other);
    Decision->SetTrueState(T);
    // The default has to differ from the answer here, or the fallback would run into the same
    // refusing transition again.
    Decision->SetDefault(false);
    Answer(true);
    CatchExceptions();
    RunOnce();
    EXPECT_EQ(Log, (Strings{"exception Decision: Invalid transition from Decision to T:\rFromState does not match",
                            "enter No"}))
        << "after the routed failure the step goes on with the default branch";
}

TEST_F(DecisionTest, FailedDefaultRequestIsNotRouted) {
    auto* T = Add<TStateTransition>("T");
    auto* Other = Add<TStateNode>("Other");
    T->SetFromState(Other);
    Decision->SetTrueState(T);
    // Without a handler the decision goes straight to its default, which is still true and
    // therefore T. The same failure now happens in the default request, not in the answered one.
    Answer(std::nullopt);
    CatchExceptions();
    Machine->SetState(Decision);
    // The exception leaves Execute itself even though CatchExceptions is on, so the caller has to
    // deal with it.
    EXPECT_EQ(MessageOf([&] { Machine->Execute(); }),
              "Invalid transition from Decision to T:\rFromState does not match");
    EXPECT_TRUE(Log.empty()) << "nothing routed";
    EXPECT_TRUE(Machine->Active()) << "the run halts still marked active";
}

TEST_F(DecisionTest, BranchesNeverNameTheSameControl) {
    // No was the false branch. Setting it as the true branch moves it, so FalseState and its
    // connector become empty.
    Decision->SetTrueState(No);
    EXPECT_EQ(Decision->TrueState(), No);
    EXPECT_EQ(Decision->FalseState(), nullptr);
    EXPECT_EQ(Decision->FalseConnector()->Target(), nullptr);
    Decision->SetFalseState(No);
    EXPECT_EQ(Decision->TrueState(), nullptr);
    EXPECT_EQ(Decision->TrueConnector()->Target(), nullptr);
    // TrueState is already nil here. The rule against naming one control twice applies to real
    // controls only, so assigning nil must not touch the other branch.
    Decision->SetTrueState(nullptr);
    EXPECT_EQ(Decision->FalseState(), No) << "nil takes nothing away";
}

TEST_F(DecisionTest, RemovingABranchClearsItAndItsPeer) {
    TObject::Free(Yes);
    EXPECT_EQ(Decision->TrueState(), nullptr);
    EXPECT_EQ(Decision->TrueConnector()->Target(), nullptr);
    // Removing one branch node must clear only the branch that named it.
    EXPECT_EQ(Decision->FalseState(), No);
    TObject::Free(No);
    EXPECT_EQ(Decision->FalseConnector()->Target(), nullptr);
}

TEST_F(DecisionTest, DefaultRepaintsOnlyWhenItChanges) {
    Machine->Show();
    Form->Show();
    Settle();
    // Default is already true, so this assignment changes nothing and must not repaint. The next
    // one does change it and repaints the whole machine area.
    Decision->SetDefault(true);
    EXPECT_TRUE(IsRectEmpty(Form->DirtyRect()));
    Decision->SetDefault(false);
    EXPECT_EQ(Form->DirtyRect(), Machine->BoundsRect());
}

// ---------------------------------------------------------------- transitions

namespace {

// Fixture for the path From, T, To, with both ends of T set. Stranger is connected to nothing and
// serves as the wrong source or the wrong target.
class TransitionTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        From = Add<TStateNode>("From");
        T = Add<TStateTransition>("T");
        To = Add<TStateNode>("To");
        Stranger = Add<TStateNode>("Stranger");
        T->SetFromState(From);
        T->SetToState(To);
        // From leads to T and not directly to To, because a transition is a state the machine
        // passes through. Setting T's FromState alone does not make From go there.
        From->SetDefaultTransition(T);
        T->OnTransition = [this](TObject*) { Log.push_back("transition"); };
        Watch(To);
        WatchChanges();
    }
    TStateNode* From = nullptr;
    TStateTransition* T = nullptr;
    TStateNode* To = nullptr;
    TStateNode* Stranger = nullptr;
};

} // namespace

TEST_F(TransitionTest, IsAStepOfItsOwn) {
    Machine->Execute();
    Settle();
    // OnTransition runs after the machine has changed to T and before it leaves for To. The first
    // line shows nil as the previous state because the run had not started anywhere.
    EXPECT_EQ(Log, (Strings{"change nil->From", "change From->T", "transition", "change T->To", "enter To"}));
}

TEST_F(TransitionTest, VerificationRefusesTheWrongWayIn) {
    // Places the active machine on Stranger without running a path there, so only the single
    // request below is tested.
    Machine->SetState(Stranger);
    Machine->SetActive(true);
    EXPECT_EQ(MessageOf([&] { Machine->ChangeState(T); }),
              "Invalid transition from Stranger to T:\rFromState does not match");
    // With the options emptied, verification is off and the request just refused goes through. The
    // check is that nothing is raised.
    Machine->SetOptions({});
    Machine->ChangeState(T);
}

TEST_F(TransitionTest, VerificationRefusesTheWrongWayOutFromTheHandler) {
    CatchExceptions();
    // Replaces the fixture's logging handler, so no "transition" line appears. The log then holds
    // the change to From, the change to T and, at index 2, the routed exception.
    T->OnTransition = [&](TObject*) { Machine->ChangeState(Stranger); };
    Machine->Execute();
    Settle();
    EXPECT_EQ(Log[2], "exception T: Invalid transition from T to Stranger:\rToState does not match");
    // The refused request does not count as a choice made by the handler, so the step still
    // follows ToState.
    EXPECT_EQ(Machine->State(), To) << "the step went on to ToState";
}

TEST_F(TransitionTest, WithoutEndsItAcceptsEverything) {
    T->SetFromState(nullptr);
    T->SetToState(nullptr);
    for (TStateControl* X : {static_cast<TStateControl*>(Stranger), static_cast<TStateControl*>(To)}) {
        // CheckTransition reports a refusal by raising, so getting through the loop is the test.
        // An unset end puts no limit on the controls at that side.
        T->CheckTransition(X, tdFrom);
        T->CheckTransition(X, tdTo);
    }
    Machine->Execute();
    Settle();
    // From still leads to T, so the run gets that far, calls the handler and stops there.
    EXPECT_EQ(Machine->State(), T) << "no ToState: the run ends after OnTransition";
    EXPECT_EQ(Log.back(), "transition");
}

TEST_F(TransitionTest, EndsMustBelongToTheSameMachine) {
    auto* Other = Add<TStateMachine>("Other", Form);
    auto* Foreign = Add<TStateNode>("Foreign", Other);
    EXPECT_EQ(MessageOf([&] { T->SetFromState(Foreign); }), "Cannot link to state in other state machine");
    EXPECT_EQ(MessageOf([&] { T->SetToState(Foreign); }), "Cannot link to state in other state machine");
    // A refused assignment must leave the old end in place, in the property as well as in the
    // connector.
    EXPECT_EQ(T->FromState(), From);
    EXPECT_EQ(T->FromConnector()->Source(), From);
    EXPECT_EQ(T->ToState(), To);
    T->SetFromState(nullptr);
    EXPECT_EQ(T->FromConnector()->Source(), nullptr);
    // Built without an owner or a parent, so it belongs to no machine. Clearing an end works all
    // the same, but a real control is refused since there is no machine to compare it with.
    auto HeldOrphan = platform::MakeOwned<TStateTransition>(nullptr);
    TStateTransition& Orphan = *HeldOrphan;
    Orphan.SetFromState(nullptr);  // nil is accepted even without a machine
    EXPECT_EQ(MessageOf([&] { Orphan.SetToState(To); }), "Orphan TStateTransition");
}

TEST_F(TransitionTest, RemovingAnEndClearsItAndItsPeer) {
    // Each end is freed on its own, and both the property and its connector have to forget it.
    TObject::Free(From);
    EXPECT_EQ(T->FromState(), nullptr);
    EXPECT_EQ(T->FromConnector()->Source(), nullptr);
    TObject::Free(To);
    EXPECT_EQ(T->ToState(), nullptr);
    EXPECT_EQ(T->ToConnector()->Target(), nullptr);
}

// ---------------------------------------------------------------- links

namespace {

// Fixture for a jump through a pair of links: Node, Out, In, Target. Only Target is watched, so
// passing the links leaves no line in the log.
class LinkTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Node = Add<TStateNode>("Node");
        Out = Add<TStateLink>("Out");
        In = Add<TStateLink>("In");
        Target = Add<TStateNode>("Target");
        Node->SetDefaultTransition(Out);
        // The kind of destination sets the direction. Leading to another link makes Out outgoing,
        // while leading to a plain node makes In incoming.
        Out->SetDestination(In);
        In->SetDestination(Target);
        Watch(Target);
    }
    TStateNode* Node = nullptr;
    TStateLink* Out = nullptr;
    TStateLink* In = nullptr;
    TStateNode* Target = nullptr;
};

} // namespace

TEST_F(LinkTest, DestinationDecidesTheDirection) {
    EXPECT_EQ(Out->Direction(), ldOutgoing);
    // The destination is set, yet the connector stays empty. Code that needs the real destination
    // must read Destination() and not the connector.
    EXPECT_EQ(Out->LinkConnector()->Target(), nullptr) << "no line between the two links";
    EXPECT_EQ(In->Direction(), ldIncoming);
    EXPECT_EQ(In->LinkConnector()->Target(), Target);
}

TEST_F(LinkTest, PairPassesVerification) {
    Machine->Execute();
    Settle();
    EXPECT_EQ(Log, (Strings{"enter Target"}));
    EXPECT_FALSE(Machine->Active());
}

TEST_F(LinkTest, VerificationEnforcesThePairing) {
    // Accepted steps run from a plain control to an outgoing link, from that to an incoming link,
    // and from there to a plain control. Going from In to Out breaks this because an incoming link
    // may not lead to another link. A null Message means that the step is accepted.
    struct {
        TStateControl* From;
        TStateControl* To;
        const char* Message;
    } Cases[] = {
        {Node, In, "Invalid transition from Node to In:\rDirection and previous state type is illegal"},
        {Out, Target, "Invalid transition from Out to Target:\rDirection and next state type is illegal"},
        {Target, Out, nullptr},
        {Out, In, nullptr},
        {In, Target, nullptr},
        {In, Out, "Invalid transition from In to Out:\rDirection and next state type is illegal"},
    };
    for (const auto& C : Cases) {
        // The machine is switched off before it is moved, so each pair starts from its own From
        // and not from wherever the last request led.
        Machine->SetActive(false);
        Machine->SetState(C.From);
        Machine->SetActive(true);
        std::string Got = MessageOf([&] { Machine->ChangeState(C.To); });
        EXPECT_EQ(Got, C.Message ? C.Message : "(nothing raised)") << NameOf(C.From) << "->" << NameOf(C.To);
    }
    Application->Reset();
}

TEST_F(LinkTest, StepIntoALinkThatIsNoLongerIncomingFails) {
    auto* Third = Add<TStateLink>("Third");
    // Out still names In as its destination, but In now leads to a link itself and has turned
    // outgoing. Out may only hand over to an incoming link, so the pair no longer fits.
    In->SetDestination(Third);  // In is now outgoing
    Machine->Execute();
    Settle();
    // The failure does not reach the caller of Execute. It ends as a message box, whose text has a
    // closing full stop that the raised message lacks.
    EXPECT_EQ(Headless().Messages(),
              (Strings{"Invalid transition from Out to In:\rDirection and previous state type is illegal."}));
}

TEST_F(LinkTest, DirectionChangeDropsTheDestination) {
    In->SetDirection(ldIncoming);
    EXPECT_EQ(In->Destination(), Target) << "the same direction changes nothing";
    // Each direction goes with a different kind of destination, so a real change clears the old
    // one together with its connector.
    In->SetDirection(ldOutgoing);
    EXPECT_EQ(In->Destination(), nullptr);
    EXPECT_EQ(In->LinkConnector()->Target(), nullptr);
}

TEST_F(LinkTest, NilDestinationKeepsTheDirection) {
    // Clearing the destination gives no hint about the direction, so the link keeps the one it
    // had. The reverse does not hold: changing the direction clears the destination.
    In->SetDestination(nullptr);
    EXPECT_EQ(In->Direction(), ldIncoming);
    EXPECT_EQ(In->LinkConnector()->Target(), nullptr);
}

TEST_F(LinkTest, DestinationErrors) {
    EXPECT_EQ(MessageOf([&] { In->SetDestination(In); }), "Cannot connect link to self");
    auto* Other = Add<TStateMachine>("Other", Form);
    auto* Foreign = Add<TStateNode>("Foreign", Other);
    EXPECT_EQ(MessageOf([&] { In->SetDestination(Foreign); }), "Cannot connect to node in other state machine");
    // Both refusals above must happen before anything is changed, so the link still leads to
    // Target.
    EXPECT_EQ(In->Destination(), Target);
    auto HeldOrphan = platform::MakeOwned<TStateLink>(nullptr);
    TStateLink& Orphan = *HeldOrphan;
    EXPECT_EQ(MessageOf([&] { Orphan.SetDestination(Target); }), "Orphan TStateLink");
}

TEST_F(LinkTest, RemovingTheDestinationEndsTheRunAtTheLink) {
    TObject::Free(Target);
    EXPECT_EQ(In->Destination(), nullptr);
    EXPECT_EQ(In->LinkConnector()->Target(), nullptr);
    EXPECT_EQ(In->Direction(), ldIncoming);
    // Because In stays incoming, the step from Out is still accepted. With no destination left,
    // the run ends normally on In.
    Machine->Execute();
    Settle();
    EXPECT_EQ(Machine->State(), In);
    EXPECT_FALSE(Machine->Active());
}
