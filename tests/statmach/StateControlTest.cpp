// The state control base: parent rule, first node, click, hint, orphans, and
// the connector model shared by every kind.

#include "MachineFixture.h"
#include "platform/Controls/Panel.h"

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

// Builds each kind without owner or parent and checks its size and links. Nothing here may depend
// on a machine: the calls must give null or false.
TEST_F(MachineTest, NewStateControlDefaults) {
    auto HeldN = platform::MakeOwned<TStateNode>(nullptr);
    TStateNode& N = *HeldN;
    EXPECT_EQ(N.BoundsRect(), (TRect{0, 0, 69, 41}));
    EXPECT_TRUE(N.ShowHint());
    EXPECT_EQ(N.StateMachine(), nullptr);
    EXPECT_FALSE(N.DoDefault());
    // Without a target there is no route, and so nothing to hit.
    EXPECT_EQ(N.HitTest({1, 1}), nullptr);
    N.CheckTransition(nullptr, tdFrom);  // the base accepts

    auto HeldT = platform::MakeOwned<TStateTransition>(nullptr);

    TStateTransition& T = *HeldT;
    EXPECT_EQ(T.BoundsRect(), (TRect{0, 0, 89, 41}));
    auto HeldL = platform::MakeOwned<TStateLink>(nullptr);
    TStateLink& L = *HeldL;
    EXPECT_EQ(L.BoundsRect(), (TRect{0, 0, 41, 41}));
    EXPECT_EQ(L.Direction(), ldOutgoing);
    auto HeldB = platform::MakeOwned<TStateBoolean>(nullptr);
    TStateBoolean& B = *HeldB;
    EXPECT_EQ(B.BoundsRect(), (TRect{0, 0, 69, 41}));
    EXPECT_TRUE(B.DefaultState());
    EXPECT_EQ(B.TrueState(), nullptr);
    EXPECT_EQ(B.FalseState(), nullptr);
    auto HeldS = platform::MakeOwned<TStateStop>(nullptr);
    TStateStop& S = *HeldS;
    EXPECT_FALSE(S.DoDefault()) << "the stop state ends a run";
}

// Each kind refuses a form or a panel as its parent and names its own class in the message. A
// machine is accepted afterwards, and so is no parent at all.
TEST_F(MachineTest, ParentMustBeAMachine) {
    auto* Panel = new TCustomPanel(Form);
    Panel->SetParent(Form);
    struct {
        TStateControl* Control;
        const char* Message;
    } Cases[] = {
        {new TStateNode(Form), "TStateNode must have a TStateMachine as parent"},
        {new TStateStart(Form), "TStateStart must have a TStateMachine as parent"},
        {new TStateStop(Form), "TStateStop must have a TStateMachine as parent"},
        {new TStateBoolean(Form), "TStateBoolean must have a TStateMachine as parent"},
        {new TStateTransition(Form), "TStateTransition must have a TStateMachine as parent"},
        {new TStateLink(Form), "TStateLink must have a TStateMachine as parent"},
    };
    for (auto& C : Cases) {
        // The casts give both entries one type, which the braced list needs.
        for (TWinControl* Wrong : {static_cast<TWinControl*>(Form), static_cast<TWinControl*>(Panel)}) {
            EXPECT_EQ(MessageOf([&] { C.Control->SetParent(Wrong); }), C.Message);
            EXPECT_EQ(C.Control->Parent(), Wrong) << "raised after the parent changed";
            EXPECT_EQ(C.Control->StateMachine(), nullptr);
        }
        // The refused attempts must not spoil the control: a proper parent works at once, and
        // taking it away clears the machine again.
        C.Control->SetParent(Machine);
        EXPECT_EQ(C.Control->StateMachine(), Machine);
        C.Control->SetParent(nullptr);
        EXPECT_EQ(C.Control->StateMachine(), nullptr);
    }
}

// In the test above the machine stayed null because there had never been one. Here a machine was
// set, and the refused call leaves that reference as it was.
TEST_F(MachineTest, FailedReparentKeepsTheFormerMachine) {
    auto* N = Add<TStateNode>("N");
    EXPECT_THROW(N->SetParent(Form), Exception);
    EXPECT_EQ(N->StateMachine(), Machine);
}

// The first node, start or decision placed on a machine becomes its state, and later ones do not
// replace it.
TEST_F(MachineTest, FirstNodePlacedBecomesTheState) {
    Add<TStateStop>("Stop");
    Add<TStateTransition>("T");
    Add<TStateLink>("L");
    EXPECT_EQ(Machine->State(), nullptr) << "stop, transition and link never become the state";
    auto* First = Add<TStateBoolean>("First");
    EXPECT_EQ(Machine->State(), First);
    Add<TStateNode>("Second");
    EXPECT_EQ(Machine->State(), First);
    for (auto* Kind : {static_cast<TStateControl*>(new TStateNode(Form)), static_cast<TStateControl*>(new TStateStart(Form))}) {
        // Each kind gets a machine of its own, since only an empty one shows whether the control
        // is taken as the first.
        auto* Other = new TStateMachine(Form);
        Other->SetParent(Form);
        Kind->SetParent(Other);
        EXPECT_EQ(Other->State(), Kind);
    }
}

// A click asks the machine for a change and does not carry it out. The request is logged at once,
// while the step itself waits as one message in the queue.
TEST_F(MachineTest, ClickRequestsATransition) {
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    WatchChanges();
    // A is the current state but the machine is not running, so the request is refused.
    EXPECT_EQ(MessageOf([&] { B->Click(); }), "Cannot execute transition in stopped state");
    Machine->SetState(A);
    Machine->SetActive(true);
    // Starting the run may have logged something. Clearing leaves only what the click causes.
    Log.clear();
    B->Click();
    EXPECT_EQ(Log, (Strings{"change A->B"}));
    EXPECT_EQ(Application->PendingMessages(), 1u);
    auto HeldOrphan = platform::MakeOwned<TStateNode>(nullptr);
    TStateNode& Orphan = *HeldOrphan;
    Orphan.Click();  // nothing happens without a machine
}

TEST_F(MachineTest, ClickByMouseOnAVisibleDiagram) {
    Machine->Show();
    Form->Show();
    Machine->SetBounds(0, 0, 300, 200);
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    B->SetBounds(100, 50, 69, 41);
    // With no default transition A has nowhere to go by itself, so the change to B can only come
    // from the click.
    A->SetDefaultTransition(nullptr);
    Machine->SetActive(true);
    WatchChanges();
    // The machine's 2-pixel edge: B's centre is at (2 + 134, 2 + 70) on the form.
    Headless().Click(Form, 136, 72);
    Settle();
    EXPECT_EQ(Log, (Strings{"change A->B"}));
    EXPECT_EQ(Machine->State(), B);
}

// Settle leaves nothing dirty, so the area found dirty at the end was caused by SetHint.
TEST_F(MachineTest, HintIsTheCaptionAndRepaints) {
    Machine->Show();
    Form->Show();
    auto* A = Add<TStateNode>("A");
    Settle();
    A->SetHint("Read page");
    EXPECT_EQ(A->GetHint(), "Read page");
    EXPECT_EQ(A->Hint(), "Read page");
    EXPECT_FALSE(IsRectEmpty(Form->DirtyRect()));
}

// Whether a control is active is a question to its machine. Without one, reading and setting both
// raise, even when setting false, and the message carries the class name.
TEST_F(MachineTest, ActiveOfAnOrphanRaises) {
    auto HeldN = platform::MakeOwned<TStateNode>(nullptr);
    TStateNode& N = *HeldN;
    EXPECT_EQ(MessageOf([&] { (void)N.GetActive(); }), "Orphan TStateNode");
    EXPECT_EQ(MessageOf([&] { N.SetActive(true); }), "Orphan TStateNode");
    auto HeldB = platform::MakeOwned<TStateBoolean>(nullptr);
    TStateBoolean& B = *HeldB;
    EXPECT_EQ(MessageOf([&] { B.SetActive(false); }), "Orphan TStateBoolean");
}

// SetActive(false) does not ask whether this control is the current one. B is current when A is
// switched off, and the machine still ends with no state.
TEST_F(MachineTest, SetActiveFalseClearsWhicheverStateIsCurrent) {
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    EXPECT_TRUE(A->GetActive());
    B->SetActive(true);
    EXPECT_TRUE(B->GetActive());
    EXPECT_FALSE(A->GetActive());
    A->SetActive(false);
    EXPECT_EQ(Machine->State(), nullptr);
}

// ---------------------------------------------------------------- connectors

TEST_F(MachineTest, ConnectorsOfEachKindInOrder) {
    auto* N = Add<TStateNode>("N");
    auto* B = Add<TStateBoolean>("B");
    auto* T = Add<TStateTransition>("T");
    auto* L = Add<TStateLink>("L");
    auto* S = Add<TStateStop>("S");
    ASSERT_EQ(N->ConnectorCount(), 1);
    EXPECT_EQ(N->Connectors(0), N->DefaultConnector());
    ASSERT_EQ(B->ConnectorCount(), 2);
    EXPECT_EQ(B->Connectors(0), B->TrueConnector());
    EXPECT_EQ(B->Connectors(1), B->FalseConnector());
    ASSERT_EQ(T->ConnectorCount(), 2);
    EXPECT_EQ(T->Connectors(0), T->ToConnector());
    EXPECT_EQ(T->Connectors(1), T->FromConnector());
    // The from connector belongs to the transition it ends at. Its target is therefore fixed, and
    // its source is the end that can be set.
    EXPECT_EQ(T->FromConnector()->PathOwner(), poOwnedByDestination);
    EXPECT_EQ(T->FromConnector()->Target(), T);
    ASSERT_EQ(L->ConnectorCount(), 1);
    EXPECT_EQ(S->ConnectorCount(), 0);

    TStateConnector* C = N->DefaultConnector();
    EXPECT_EQ(C->Path(), spAuto);
    EXPECT_EQ(C->ActualPath(), spAuto);
    EXPECT_EQ(C->Offset(), 0);
    EXPECT_FALSE(C->Selected());
    EXPECT_EQ(C->HitRect(), TRect{});
    EXPECT_EQ(C->Source(), N);
    EXPECT_EQ(C->GetPeer(0), nullptr);
}

// Index 0 sets the free end whichever end that is, 1 means the source and 2 the target. Setting
// the end that is the owner raises and changes nothing.
TEST_F(MachineTest, SetPeerRefusesTheOwnerEnd) {
    auto* N = Add<TStateNode>("N");
    auto* T = Add<TStateTransition>("T");
    auto* X = Add<TStateNode>("X");
    TStateConnector* Default = N->DefaultConnector();
    TStateConnector* From = T->FromConnector();
    EXPECT_EQ(MessageOf([&] { Default->SetPeer(1, X); }), "Cannot modify owner of connector");
    EXPECT_EQ(Default->Source(), N);
    EXPECT_EQ(MessageOf([&] { From->SetPeer(2, X); }), "Cannot modify owner of connector");
    EXPECT_EQ(From->Target(), T);
    From->SetPeer(0, X);
    EXPECT_EQ(From->Source(), X);
    Default->SetPeer(0, X);
    EXPECT_EQ(Default->Target(), X);
    // Had these indexes been taken for the free end, the null would have removed X.
    Default->SetPeer(3, nullptr);
    Default->SetPeer(-1, nullptr);
    EXPECT_EQ(Default->Target(), X) << "other indexes change nothing";
    EXPECT_EQ(Default->GetPeer(1), X) << "the peer whatever the index";
}

// An offset fits the position it was made for, so it goes back to 0 when the owning control moves
// or changes size. The chosen path stays.
TEST_F(MachineTest, MovingAControlResetsOnlyItsOwnOffsets) {
    auto* N = Add<TStateNode>("N");
    auto* T = Add<TStateTransition>("T");
    auto* B = Add<TStateBoolean>("B");
    T->SetToState(N);
    N->DefaultConnector()->SetOffset(12);
    N->DefaultConnector()->SetPath(spTopLeft);
    T->ToConnector()->SetOffset(7);
    B->TrueConnector()->SetOffset(3);
    B->FalseConnector()->SetOffset(4);
    N->SetLeft(N->Left() + 10);
    EXPECT_EQ(N->DefaultConnector()->Offset(), 0);
    EXPECT_EQ(N->DefaultConnector()->Path(), spTopLeft) << "the path is never reset";
    EXPECT_EQ(T->ToConnector()->Offset(), 7) << "a connector ending at the node keeps its offset";
    B->SetBounds(B->Left(), B->Top(), 80, 50);
    EXPECT_EQ(B->TrueConnector()->Offset(), 0);
    EXPECT_EQ(B->FalseConnector()->Offset(), 0);
    T->FromConnector()->SetOffset(5);
    // Both reset although the from connector ends at T, because T owns it. The node above did not
    // reset the connector that merely ended there.
    T->SetTop(100);
    EXPECT_EQ(T->ToConnector()->Offset(), 0);
    EXPECT_EQ(T->FromConnector()->Offset(), 0);
}

// A route runs outside its control's bounds, so repainting only the old and new bounds would leave
// parts of old lines behind.
TEST_F(MachineTest, BoundsChangeRepaintsTheWholeMachine) {
    Machine->Show();
    Form->Show();
    Machine->SetBounds(0, 0, 300, 200);
    auto* N = Add<TStateNode>("N");
    Settle();
    N->SetLeft(10);
    EXPECT_EQ(Form->DirtyRect(), Machine->BoundsRect());
}

// A new link is 41 by 41, and each call is compared with the size before it. 50 by 41 changes the
// width and gives 50 by 50. 41 by 60 keeps the width, so the height decides and gives 60 by 60.
// When both change, as in 50 by 60, the width decides.
TEST_F(MachineTest, LinkStaysSquare) {
    auto* L = Add<TStateLink>("L");
    L->SetBounds(5, 5, 50, 41);
    EXPECT_EQ(L->BoundsRect(), Bounds(5, 5, 50, 50)) << "a new width wins";
    // Back to 41 by 41 first, so the next call changes the height alone.
    L->SetBounds(5, 5, 41, 41);
    L->SetBounds(5, 5, 41, 60);
    EXPECT_EQ(L->BoundsRect(), Bounds(5, 5, 60, 60)) << "else a new height";
    L->SetBounds(5, 5, 41, 41);
    L->SetBounds(5, 5, 50, 60);
    EXPECT_EQ(L->BoundsRect(), Bounds(5, 5, 50, 50));
    L->LinkConnector()->SetOffset(9);
    L->SetBounds(20, 30, 50, 50);
    // A move within the same size also resets the link's offset, as for the other kinds.
    EXPECT_EQ(L->BoundsRect(), Bounds(20, 30, 50, 50)) << "a move keeps the size";
    EXPECT_EQ(L->LinkConnector()->Offset(), 0);
}
