// Design time on the demo's own form: the designer's protocol, selecting a
// connector, dragging its handles (flip and offset), what a drag leaves
// behind, removal during a drag, and the palette registration.

#include <memory>

#include "MachineFixture.h"
#include "Unit1.h"
#include "platform/Designer.h"
#include "platform/Reflection.h"

using namespace statmach;
using namespace statmach::testing;

namespace {

// A designer that writes down what reaches it.
class TRecordingDesigner : public TDesigner {
public:
    // Starts at zero for each test, because the fixture holds the designer as a member and is
    // built anew per test; the tests expect exactly one more after a finished drag that changed
    // something.
    int32_t ModifiedCount = 0;
    // One line per mouse message, such as "StateMachine1 513 at 300,240". A press that the machine
    // keeps for itself adds no line, and that is how the tests tell who handled it.
    std::vector<std::string> Mouse;
    void Modified() override { ++ModifiedCount; }
    void MouseMessage(TControl* Sender, uint32_t Msg, WPARAM, TPoint Pos) override {
        Mouse.push_back(Sender->Name() + " " + std::to_string(Msg) + " at " + std::to_string(Pos.X) + "," +
                        std::to_string(Pos.Y));
    }
};

using TLines = std::vector<TPoint>;

// Copies the route into a vector so that it can be compared with a literal list of points. Element
// 0 is the start, 1 the first handle, 2 the middle and 4 the end. The check is an EXPECT because
// an ASSERT cannot be used in a function that returns a value; after a failure the points are
// returned all the same.
TLines Route(TStateConnector* C) {
    TConnectorLines L;
    EXPECT_TRUE(C->GetLines(L));
    return TLines(L.begin(), L.end());
}

// Runs the demo's form as a designed form under the recording designer. Press, Drag and Release
// take machine client coordinates, the same ones that Route returns, so a handle's point can be
// pressed as it stands.
class DesignTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        RegisterStatmachClasses();
        RegisterUnit1();
        Demo = new TFormDemo(Application);
        // Design mode and the designer are set before the resource is read, so that the components
        // are created into a form that is already being designed and the later Show happens at
        // design time too.
        Demo->SetDesigning(true);
        Demo->SetDesigner(&Designer);
        Demo->ReadFormResource();
        Demo->Show();
        // Borrowed from the form. The field is bound while the resource is read, so it can't be
        // fetched any earlier.
        M = Demo->StateMachine1;
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The form goes first, while the designer it was given by address still exists: Designer
        // is a member of the fixture and is destroyed only after TearDown.
        TObject::Free(Demo);
        MachineTest::TearDown();
    }

    // Input at machine client coordinates, as a person gives it.
    TPoint OnForm(int32_t X, int32_t Y) const { return M->ClientToForm({X, Y}); }
    // The queue is emptied before returning, so a test can check the outcome on the next line.
    // Drag and Release do the same.
    void Press(int32_t X, int32_t Y) {
        TPoint P = OnForm(X, Y);
        Headless().MouseDown(Demo, P.X, P.Y);
        Application->ProcessMessages();
    }
    // Passes ssLeft because the headless input does not infer a held button from an earlier
    // MouseDown; a move without it counts as plain hovering.
    void Drag(int32_t X, int32_t Y) {
        TPoint P = OnForm(X, Y);
        Headless().MouseMove(Demo, P.X, P.Y, {ssLeft});
        Application->ProcessMessages();
    }
    void Release(int32_t X, int32_t Y) {
        TPoint P = OnForm(X, Y);
        Headless().MouseUp(Demo, P.X, P.Y);
        Application->ProcessMessages();
    }
    // Takes a copy, since the surface itself changes with the next paint. The width is widened
    // before the multiplication, so the pixel count is computed as size_t.
    std::vector<uint32_t> Pixels() const {
        const TSurface& S = *Demo->Surface();
        return std::vector<uint32_t>(S.Pixels(), S.Pixels() + static_cast<size_t>(S.Width()) * S.Height());
    }

    TRecordingDesigner Designer;
    TFormDemo* Demo = nullptr;
    TStateMachine* M = nullptr;
};

} // namespace

TEST_F(DesignTest, TheDecisionsFalseBranchFlipsWithItsFirstHandleAndBack) {
    TStateConnector* False = Demo->StateBoolean1->FalseConnector();
    // The decision lies at (8, 152) and is 93 by 47, so its centre is at (54, 175) and its bottom
    // edge at 199. The route starts just below, at y 200, turns at (54, 230) and stops at x 115,
    // one pixel short of the link's left edge at 116.
    ASSERT_EQ(Route(False), (TLines{{54, 200}, {54, 215}, {54, 230}, {85, 230}, {115, 230}}));
    ASSERT_EQ(False->ActualPath(), spTopLeft);
    const TStatePath Stored = False->Path();

    Press(54, 215);  // selects the connector and grabs its first handle in one press
    EXPECT_EQ(M->DragConnector(), False);
    EXPECT_TRUE(False->Selected());
    EXPECT_EQ(M->DesignMove(), dmFirstHandle);
    EXPECT_EQ(Headless().Cursor(), crSizeNESW) << "the route's end lies lower and to the right";
    EXPECT_TRUE(Headless().Captured());
    EXPECT_TRUE(Designer.Mouse.empty()) << "the designer never saw the press";

    // The centres are (54, 175) and (132, 230), so the sign of 78 * dy - 55 * dx, measured from
    // the first centre, tells the side. The handle (54, 215) gives 3120 and (60, 212) gives 2556,
    // the same side; (100, 150) gives -4480, which is across and flips the route.
    Drag(60, 212);  // still on the handle's side of the line between the centres
    EXPECT_EQ(False->Path(), Stored);
    Drag(100, 150);  // across it
    EXPECT_EQ(False->Path(), spLeftRight);
    Release(100, 150);
    // The flipped route leaves through the right edge, 8 + 93 = 101, hence x 102. It runs level to
    // 109, drops to the link's centre height of 230 and ends at the same point as before.
    EXPECT_EQ(Route(False), (TLines{{102, 175}, {109, 175}, {109, 202}, {109, 230}, {115, 230}}));
    EXPECT_EQ(Designer.ModifiedCount, 1);
    EXPECT_EQ(M->DesignMove(), dmNone);
    EXPECT_EQ(Headless().Cursor(), crDefault);
    EXPECT_FALSE(Headless().Captured());
    EXPECT_FALSE(Headless().CursorClipped());
    EXPECT_EQ(M->DragConnector(), False) << "the selection survives the drag";

    Press(109, 175);  // the first handle where it is now
    EXPECT_EQ(M->DesignMove(), dmFirstHandle);
    // From the first centre this gives 78 * 55 = 4290, positive again, so the route flips back to
    // the path it was loaded with.
    Drag(54, 230);
    Release(54, 230);
    EXPECT_EQ(False->Path(), spTopLeft);
    EXPECT_EQ(Route(False), (TLines{{54, 200}, {54, 215}, {54, 230}, {85, 230}, {115, 230}}));
    EXPECT_EQ(Designer.ModifiedCount, 2) << "one Modified per drag";
}

TEST_F(DesignTest, APressOnACornerRouteCornerStartsNothing) {
    TStateConnector* False = Demo->StateBoolean1->FalseConnector();
    // The point is on the first leg, 5 pixels from the start and 10 from the handle at (54, 215),
    // so the press hits the line but no handle.
    Press(54, 205);  // on the line, off every handle: selects only
    EXPECT_EQ(M->DragConnector(), False);
    EXPECT_EQ(M->DesignMove(), dmNone);
    Release(54, 205);
    const TStatePath Stored = False->Path();
    // The connector is already selected here, so its handles are live and a handle at the corner
    // would start a drag. A middle segment to shift exists only on routes with three legs.
    Press(54, 230);  // the corner: a corner route has no middle handle
    EXPECT_EQ(M->DesignMove(), dmNone);
    EXPECT_EQ(Headless().Cursor(), crDefault);
    Release(54, 230);
    EXPECT_EQ(Designer.ModifiedCount, 0);
    EXPECT_EQ(False->Path(), Stored);
}

// This route has three legs: level from 123 to 106, down the screen's vertical at x 106, and level
// again to 91. The middle leg is vertical, so only the horizontal part of a drag counts.
TEST_F(DesignTest, TheMiddleHandleMovesTheMiddleSegmentWithinTheConfinement) {
    TStateConnector* Back = Demo->StateNode2->DefaultConnector();  // StateNode2 -> StateNode1
    ASSERT_EQ(Route(Back), (TLines{{123, 109}, {106, 109}, {106, 93}, {106, 76}, {91, 76}}));
    Press(106, 93);
    EXPECT_EQ(M->DragConnector(), Back);
    EXPECT_EQ(M->DesignMove(), dmOffset);
    EXPECT_EQ(Headless().Cursor(), crHSplit);
    ASSERT_TRUE(Headless().CursorClipped());
    // The clip is the rectangle spanned by the route's two ends, in screen coordinates because the
    // cursor is clipped on the screen. It keeps the middle leg between x 91 and x 123.
    EXPECT_EQ(Headless().CursorClip(), TStateConnector::MakeRect(M->ClientToScreen({91, 76}), M->ClientToScreen({123, 109})));
    Drag(113, 93);
    // The offset is the distance from the default place of the leg: 113 - 106 = 7. The next line
    // checks that the route follows by the same amount.
    EXPECT_EQ(Back->Offset(), 7);
    EXPECT_EQ(Route(Back)[2].X, 113);
    Drag(113, 80);  // along the segment: nothing changes
    EXPECT_EQ(Back->Offset(), 7);
    Release(113, 80);
    EXPECT_EQ(Designer.ModifiedCount, 1);
    EXPECT_FALSE(Headless().CursorClipped());
    EXPECT_EQ(Headless().Cursor(), crDefault);
}

TEST_F(DesignTest, ADragLeavesNothingOnTheSurfaceButTheNewRoute) {
    Press(54, 215);
    Drag(100, 150);
    Drag(60, 212);  // and back again: two flips, two rubber bands drawn and taken away
    Drag(100, 150);
    Release(100, 150);
    // The snapshot has to be taken before the forced repaint below, which would wipe out whatever
    // the drag had left and hide the failure. The full repaint then serves as the reference
    // picture.
    std::vector<uint32_t> AfterDrag = Pixels();
    Demo->Invalidate();
    Demo->PaintNow();
    EXPECT_EQ(AfterDrag, Pixels()) << "no rubber band or flip line is left behind";
}

TEST_F(DesignTest, APressOnNoConnectorClearsTheSelectionAndGoesToTheDesigner) {
    Press(54, 205);
    ASSERT_NE(M->DragConnector(), nullptr);
    Release(54, 205);
    // Emptied so that the count below covers the next press alone, whatever the designer was told
    // about the release.
    Designer.Mouse.clear();
    Press(300, 240);  // empty machine surface
    EXPECT_EQ(M->DragConnector(), nullptr);
    EXPECT_FALSE(Demo->StateBoolean1->FalseConnector()->Selected());
    ASSERT_EQ(Designer.Mouse.size(), 1u);
    // "StateMachine1 " is 14 characters long, with the space. Only the sender is compared; the
    // message number and position are left out of the check.
    EXPECT_EQ(Designer.Mouse[0].substr(0, 14), "StateMachine1 ");
    Designer.Mouse.clear();
    TPoint P = OnForm(54, 205);
    // The point lies on the connector's line, where a press would select it. Hovering there must
    // not, so no button state is passed.
    Headless().MouseMove(Demo, P.X, P.Y);  // the button up: left to the designer, selection unchanged
    Application->ProcessMessages();
    EXPECT_EQ(Designer.Mouse.size(), 1u);
    EXPECT_EQ(M->DragConnector(), nullptr);
}

TEST_F(DesignTest, RemovingTheOwnerOfTheDraggedConnectorEndsTheDrag) {
    Press(106, 93);
    ASSERT_EQ(M->DesignMove(), dmOffset);
    // The connector belongs to StateNode2 and goes with it, so the machine has to drop its
    // selection as well as the drag. Capture, clip and cursor are global to the mouse and must be
    // given back at once, without waiting for a release.
    TObject::Free(Demo->StateNode2);
    EXPECT_EQ(M->DragConnector(), nullptr);
    EXPECT_EQ(M->DesignMove(), dmNone);
    EXPECT_FALSE(Headless().Captured());
    EXPECT_FALSE(Headless().CursorClipped());
    EXPECT_EQ(Headless().Cursor(), crDefault);
    Drag(120, 93);  // the rest of the gesture finds nothing to touch
    Release(120, 93);
    // A drag that was cut short is not reported as a change.
    EXPECT_EQ(Designer.ModifiedCount, 0);
}

TEST_F(DesignTest, RemovingTheFarEndDuringAFlipDragEndsTheDragAndKeepsTheSelection) {
    TStateConnector* False = Demo->StateBoolean1->FalseConnector();
    const TStatePath Stored = False->Path();
    Press(54, 215);
    ASSERT_EQ(M->DesignMove(), dmFirstHandle);
    // Here the removed control is the connector's target. The connector belongs to StateBoolean1
    // and lives on, so it stays selected, but without a target there is no centre line to cross
    // and the drag must end.
    TObject::Free(Demo->StateLink1);
    EXPECT_EQ(M->DesignMove(), dmNone);
    EXPECT_EQ(M->DragConnector(), False);
    EXPECT_EQ(False->Target(), nullptr);
    // This is the same move that flips the route in the first test, so an unchanged path shows
    // that the drag is really over.
    Drag(100, 150);
    Release(100, 150);
    EXPECT_EQ(False->Path(), Stored);
}

TEST_F(DesignTest, ADesignedFormRunsNoHandlersAndTheMachineNeverStarts) {
    // A machine that ran would leave StateStart1 and reach the demo's handlers once the queue is
    // processed; both checks below would notice.
    M->Execute();
    Application->ProcessMessages();
    EXPECT_TRUE(Headless().Messages().empty()) << "no handler showed a message box";
    EXPECT_EQ(M->State(), Demo->StateStart1) << "nothing was entered";
}

// Uses the base fixture, whose form is not being designed, so the mouse follows the run-time path:
// the click repaints the machine but selects no connector.
TEST_F(MachineTest, AtRunTimeEveryReleaseOnTheMachineRepaintsIt) {
    Machine->SetOptions({soInteractive});
    Machine->Show();
    Form->Show();
    Application->ProcessMessages();
    // Read after the queue is empty, so that the first paint from Show isn't counted. The check
    // asks for more than this and not for an exact number, which leaves room for extra paints.
    int32_t Before = Form->PaintCount();
    TPoint P = Machine->ClientToForm({5, 5});
    Headless().MouseDown(Form, P.X, P.Y);
    Headless().MouseUp(Form, P.X, P.Y);
    Application->ProcessMessages();
    EXPECT_GT(Form->PaintCount(), Before);
    EXPECT_EQ(Machine->DragConnector(), nullptr);
}

// ---------------------------------------------------------------- palette

TEST(Palette, RegisterPlacesTheSevenClassesOnLogicInOneCall) {
    std::vector<std::pair<std::string, std::vector<std::string>>> Calls;
    // The procedure stands in for the palette and writes down page and class names per call. It is
    // kept globally and holds a reference to Calls, so it must be taken away before this test
    // returns.
    SetRegisterComponentsProc([&](const std::string& Page, const std::vector<const TClassInfo*>& Classes) {
        std::vector<std::string> Names;
        for (const TClassInfo* C : Classes) Names.emplace_back(C->Name());
        Calls.emplace_back(Page, Names);
    });
    statmach::Register();
    RegisterStandardComponents();
    SetRegisterComponentsProc(nullptr);
    // One call per registration function: the state controls must arrive together, in palette
    // order, and not one by one.
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].first, "Logic");
    EXPECT_EQ(Calls[0].second, (std::vector<std::string>{"TStateMachine", "TStateNode", "TStateTransition",
                                                          "TStateBoolean", "TStateLink", "TStateStart", "TStateStop"}));
    EXPECT_EQ(Calls[1].first, "Standard");
    EXPECT_EQ(Calls[1].second, (std::vector<std::string>{"TButton", "TCheckBox", "TPanel"}));
    EXPECT_NE(FindClass("TStateStop"), nullptr) << "registered classes can be read from form files";
}

// Needs the state where no registration procedure is set, which the test above restores with
// nullptr. A procedure left behind would make the call succeed here.
TEST(Palette, WithoutADesignerRegistrationIsRefused) {
    try {
        statmach::Register();
        ADD_FAILURE() << "accepted without a form designer";
    } catch (const EComponentError& E) {
        EXPECT_NE(std::string(E.Message()).find("no form designer"), std::string::npos) << E.Message();
    }
}

// ---------------------------------------------------------------- routes made here

namespace {

// Routes of known geometry under the real form designer instead of the recorder. From is at the
// upper right and To at the lower left, so the route runs the opposite way from the demo's
// decision branch.
class ConnectorDragTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        RegisterStatmachClasses();
        Machine->SetBounds(0, 0, 300, 200);
        From = Add<TStateNode>("From");
        From->SetBounds(200, 10, 60, 30);
        To = Add<TStateNode>("To");
        To->SetBounds(20, 120, 60, 30);
        From->SetDefaultTransition(To);
        Form->SetBounds(0, 0, 320, 240);
        Form->Show();
        // Created last, when the machine, both nodes and the transition exist; it puts them into
        // design mode.
        Designer = std::make_unique<TFormDesigner>(Form);
        Settle();
    }
    void TearDown() override {
        // Reset by hand so that the designer lets go of the form before the base fixture takes the
        // form down, since members are destroyed only after TearDown.
        Designer.reset();
        MachineTest::TearDown();
    }
    // Takes machine client coordinates and handles the three left-button messages; any other
    // number sends nothing and just settles the queue. Moves are sent with the button held.
    void Mouse(uint32_t Msg, TPoint P) {
        TPoint F = Machine->ClientToForm(P);
        if (Msg == WM_LBUTTONDOWN) Headless().MouseDown(Form, F.X, F.Y);
        if (Msg == WM_MOUSEMOVE) Headless().MouseMove(Form, F.X, F.Y, {ssLeft});
        if (Msg == WM_LBUTTONUP) Headless().MouseUp(Form, F.X, F.Y);
        Settle();
    }
    TLines Lines() { return Route(From->DefaultConnector()); }

    std::unique_ptr<TFormDesigner> Designer;
    TStateNode* From = nullptr;
    TStateNode* To = nullptr;
};

} // namespace

// The double arrow crosses the line between the centres. For an end at the lower right that is
// crSizeNESW, as in the demo; for an end at the lower left it has to be crSizeNWSE.
TEST_F(ConnectorDragTest, AFlipHandleOfARouteEndingLowerLeftShowsTheOtherDiagonal) {
    From->DefaultConnector()->SetPath(spLeftRight);
    Form->Invalidate();
    Settle();
    TLines L = Lines();
    ASSERT_GT(L[4].Y, L[0].Y);
    ASSERT_LT(L[4].X, L[0].X);
    Mouse(WM_LBUTTONDOWN, L[1]);
    EXPECT_EQ(Machine->DesignMove(), dmFirstHandle);
    EXPECT_EQ(Headless().Cursor(), crSizeNWSE);
    Mouse(WM_LBUTTONUP, L[1]);
    EXPECT_EQ(Headless().Cursor(), crDefault);
}

TEST_F(ConnectorDragTest, ADirectRoutesMiddleHandleConfinesTheCursorAndChangesNothing) {
    TStateConnector* C = From->DefaultConnector();
    C->SetPath(spDirect);
    Form->Invalidate();
    Settle();
    TLines L = Lines();
    ASSERT_EQ(C->ActualPath(), spDirect);
    Mouse(WM_LBUTTONDOWN, L[2]);
    EXPECT_EQ(Machine->DesignMove(), dmOffset);
    EXPECT_EQ(Headless().Cursor(), crDefault) << "no splitter shape for a direct route";
    EXPECT_TRUE(Headless().CursorClipped());
    // A move with both a horizontal and a vertical part, so that neither direction can shift the
    // offset. A direct route has no middle leg to move, although the drag itself starts and clips
    // the cursor.
    Mouse(WM_MOUSEMOVE, {L[2].X + 9, L[2].Y + 4});
    EXPECT_EQ(C->Offset(), 0);
    EXPECT_EQ(C->Path(), spDirect);
    Mouse(WM_LBUTTONUP, {L[2].X + 9, L[2].Y + 4});
    EXPECT_FALSE(Headless().CursorClipped());
}

TEST_F(ConnectorDragTest, ADirectRoutesEndHandlesFlipNothing) {
    TStateConnector* C = From->DefaultConnector();
    C->SetPath(spDirect);
    Form->Invalidate();
    Settle();
    TLines L = Lines();
    Mouse(WM_LBUTTONDOWN, L[1]);
    ASSERT_EQ(Machine->DesignMove(), dmFirstHandle);
    // The centres are (230, 25) and (50, 135), a fall of 11 for 18 to the left. Going 40 left
    // along that line would mean about 24 down, so 60 down is clearly off it and would flip a
    // route with corners.
    Mouse(WM_MOUSEMOVE, {L[1].X - 40, L[1].Y + 60});  // well across the centre line
    Mouse(WM_LBUTTONUP, {L[1].X - 40, L[1].Y + 60});
    EXPECT_EQ(C->Path(), spDirect);
}

TEST_F(ConnectorDragTest, UndoDuringASelectionLeavesNoReferenceToTheOldMachine) {
    TLines L = Lines();
    // Halfway between the first and the middle handle: on the line but off both handles, so the
    // click selects the connector without starting a drag.
    Mouse(WM_LBUTTONDOWN, {(L[1].X + L[2].X) / 2, (L[1].Y + L[2].Y) / 2});
    Mouse(WM_LBUTTONUP, {(L[1].X + L[2].X) / 2, (L[1].Y + L[2].Y) / 2});
    Designer->MoveSelection(0, 0);
    Designer->Select(To);
    Designer->MoveSelection(8, 0);
    ASSERT_TRUE(Designer->Undo());
    // Undo reads the components back as new objects, so the machine is looked up by name. The
    // fixture's Machine, From and To still hold the old addresses and must not be used from here
    // on.
    auto* Machine2 = dynamic_cast<TStateMachine*>(Form->FindComponent("StateMachine1"));
    ASSERT_NE(Machine2, nullptr);
    EXPECT_EQ(Machine2->DragConnector(), nullptr) << "the machine read back has no selection";
    EXPECT_EQ(Designer->Selection().size(), 1u) << "the selection follows by name";
    // The mouse helper and the base fixture go through Machine, so it has to point at the new one
    // first. The click then runs the machine's selection code, where a leftover reference would be
    // followed.
    Machine = Machine2;
    Mouse(WM_LBUTTONDOWN, {5, 5});
    Mouse(WM_LBUTTONUP, {5, 5});
}
