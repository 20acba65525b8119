// Drawing the diagram: routes, arrow heads, hit rectangles, text rectangles,
// the paint guard, and the demo's diagram against its reference picture.

#include <filesystem>
#include <memory>
#include <random>

#include "Unit1.h"
#include "MachineFixture.h"
#include "platform/Designer.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"
#include "platform/Stream/Filer.h"

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

namespace {

// Fixture for the drawing tests. It adds class registration to MachineTest, since a form can only
// be read from its resource or a stream once the classes named there are known.
class RenderTest : public MachineTest {
protected:
    // The base set-up runs first, so Form and Machine already exist when the registrations are
    // made and when a derived fixture sizes and shows them.
    void SetUp() override {
        MachineTest::SetUp();
        RegisterStatmachClasses();
        RegisterUnit1();
    }
};

} // namespace

// Renders the demo form off its own resource and compares it pixel by pixel with a stored picture.
// The rendering is saved before the reference is looked for, so it is there to inspect when the
// reference is absent or differs.
TEST_F(RenderTest, DemoDiagramMatchesItsReferencePicture) {
    auto* F = new TFormDemo(Application);
    F->ReadFormResource();
    F->Show();
    F->StateMachine1->Show();
    // Showing only queues the painting. The surface holds the diagram after the pending messages
    // have run.
    Application->ProcessMessages();
    // What was drawn goes into the build tree, never the source tree.
    std::string Out = std::string(STATMACH_TEST_OUTPUT) + "/demo-diagram.png";
    SavePng(*F->Surface(), Out);
    std::string Reference = std::string(STATMACH_TEST_DATA) + "/demo-diagram.png";
    if (!std::filesystem::exists(Reference)) {
        // FAIL returns from the test, so the form has to be freed before it. The ADD_FAILURE
        // further down does not return, and the Free at the end still runs.
        TObject::Free(F);
        FAIL() << "no reference picture at " << Reference << "; this rendering is in " << Out
               << ": look at it, and copy it there when it is right";
    }
    TSurface Want = LoadPng(Reference);
    const TSurface& Got = *F->Surface();
    // These are ASSERTs because the loops below use one pair of coordinates for both surfaces.
    // With unequal sizes they would ask the smaller one for pixels it lacks.
    ASSERT_EQ(Got.Width(), Want.Width());
    ASSERT_EQ(Got.Height(), Want.Height());
    int32_t Differ = 0;
    // Starts all white, so only the differing pixels stand out. It is written to disk only if at
    // least one differs.
    TSurface Diff(Got.Width(), Got.Height(), clWhite);
    for (int32_t Y = 0; Y < Got.Height(); ++Y)
        for (int32_t X = 0; X < Got.Width(); ++X)
            if (Got.Pixel(X, Y) != Want.Pixel(X, Y)) {
                ++Differ;
                Diff.SetPixel(X, Y, 0xFF0000);
            }
    if (Differ) {
        std::string DiffPath = std::string(STATMACH_TEST_OUTPUT) + "/demo-diagram-diff.png";
        SavePng(Diff, DiffPath);
        ADD_FAILURE() << Differ << " pixels differ from " << Reference << "; the rendering is in " << Out
                      << ", the differing pixels in red in " << DiffPath;
    }
    TObject::Free(F);
}

// ---------------------------------------------------------------- routes

namespace {

// One row of the route table: where the two controls stand, what path and offset are asked for,
// and which path and five points must come out. Points left all zero mean that only the resulting
// path is checked.
struct TRouteCase {
    TRect Source, Target;  // Left, Top, Width, Height as bounds
    TStatePath Path;
    int32_t Offset;
    TStatePath Actual;
    TConnectorLines Points;
};

} // namespace

// Checks the geometry without painting. A route starts one pixel outside the source's edge and
// ends one pixel before the target's. In the first row the source spans y 12 to 45 and the target
// starts at 60, so the route runs from 46 to 59, and the bend sits half the gap of 15 further on,
// at 46 + 7 = 53.
TEST_F(RenderTest, RoutesOfEveryKind) {
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    A->SetDefaultTransition(B);
    // Rows worth knowing: offset -4 moves the bend from 53 to 49. A vertical gap of 10 still gives
    // spLeftRight, and 11 gives spTopBottom. A corner path needs the target clear of the source:
    // spRightBottom holds with the target's top at 20 but falls back at 19, and spTopLeft does the
    // same with its left edge. Two controls on the same spot start and end at the common centre
    // (30, 20). The value 200, which names no path, is routed like spAuto.
    TRouteCase Cases[] = {
        {Bounds(20, 12, 69, 33), Bounds(18, 60, 72, 33), spAuto, 0, spTopBottom, {{{54, 46}, {54, 53}, {54, 53}, {54, 53}, {54, 59}}}},
        {Bounds(20, 12, 69, 33), Bounds(18, 60, 72, 33), spAuto, -4, spTopBottom, {{{54, 46}, {54, 49}, {54, 49}, {54, 49}, {54, 59}}}},
        {Bounds(124, 92, 69, 35), Bounds(18, 60, 72, 33), spAuto, 0, spLeftRight, {{{123, 109}, {106, 109}, {106, 93}, {106, 76}, {91, 76}}}},
        {Bounds(124, 92, 69, 35), Bounds(18, 60, 72, 33), spAuto, 7, spLeftRight, {{{123, 109}, {113, 109}, {113, 93}, {113, 76}, {91, 76}}}},
        {Bounds(124, 92, 69, 35), Bounds(18, 60, 72, 33), spDirect, 0, spDirect, {{{123, 109}, {115, 101}, {107, 93}, {99, 85}, {91, 76}}}},
        {Bounds(8, 152, 93, 47), Bounds(116, 214, 33, 33), spTopLeft, 0, spTopLeft, {{{54, 200}, {54, 215}, {54, 230}, {85, 230}, {115, 230}}}},
        {Bounds(8, 152, 93, 47), Bounds(131, 152, 74, 37), spTopLeft, 0, spLeftRight, {{{102, 175}, {117, 175}, {117, 173}, {117, 170}, {130, 170}}}},
        {Bounds(0, 0, 20, 20), Bounds(20, 20, 20, 20), spRightBottom, 0, spRightBottom, {{{21, 10}, {25, 10}, {30, 10}, {30, 15}, {30, 19}}}},
        {Bounds(0, 0, 20, 20), Bounds(20, 19, 20, 20), spRightBottom, 0, spLeftRight, {{{21, 10}, {21, 10}, {21, 19}, {21, 29}, {19, 29}}}},
        {Bounds(0, 0, 20, 20), Bounds(20, 20, 20, 20), spTopLeft, 0, spTopLeft, {{{10, 21}, {10, 25}, {10, 30}, {15, 30}, {19, 30}}}},
        {Bounds(0, 0, 20, 20), Bounds(10, 30, 20, 20), spAuto, 0, spLeftRight, {{{21, 10}, {16, 10}, {16, 25}, {16, 40}, {9, 40}}}},
        {Bounds(0, 0, 20, 20), Bounds(10, 31, 20, 20), spAuto, 0, spTopBottom, {{{10, 21}, {10, 26}, {15, 26}, {20, 26}, {20, 30}}}},
        {Bounds(10, 10, 40, 20), Bounds(10, 10, 40, 20), spAuto, 5, spLeftRight, {{{30, 20}, {35, 20}, {35, 20}, {35, 20}, {30, 20}}}},
        {Bounds(0, 0, 20, 20), Bounds(40, 40, 20, 20), spAuto, 0, spTopBottom, {}},
        {Bounds(0, 0, 20, 20), Bounds(19, 20, 20, 20), spTopLeft, 0, spLeftRight, {}},
        {Bounds(0, 0, 20, 20), Bounds(40, 40, 20, 20), static_cast<TStatePath>(200), 0, spTopBottom, {}},
    };
    for (const auto& C : Cases) {
        // Bounds go first, because moving A resets the offset of its own connector. An offset set
        // before this line would be lost.
        A->SetBoundsRect(C.Source);
        B->SetBoundsRect(C.Target);
        TStateConnector* Con = A->DefaultConnector();
        Con->SetPath(C.Path);
        Con->SetOffset(C.Offset);
        // Cleared for each row, so points left over from the row before cannot pass for a result.
        TConnectorLines L{};
        ASSERT_TRUE(Con->GetLines(L));
        EXPECT_EQ(Con->ActualPath(), C.Actual) << "path " << int(C.Path) << " offset " << C.Offset;
        // Rows with no expected points stop here, after their path was checked. Testing both ends
        // is enough, as no filled-in row has (0, 0) for either of them.
        if (C.Points[4] == TPoint{} && C.Points[0] == TPoint{}) continue;
        for (int I = 0; I < 5; ++I)
            EXPECT_EQ(L[I], C.Points[I]) << "point " << I << " of path " << int(C.Path) << " offset " << C.Offset << ": ("
                                         << L[I].X << ", " << L[I].Y << ")";
    }
}

// Covers a connector with no target, then the two static rectangle helpers.
TEST_F(RenderTest, NoPeerNoRoute) {
    auto* A = Add<TStateNode>("A");
    TStateConnector* C = A->DefaultConnector();
    // Ten different numbers, so a write to any of the points would show. GetLines must leave its
    // argument alone when it returns false.
    TConnectorLines L{{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}};
    TConnectorLines Before = L;
    EXPECT_FALSE(C->GetLines(L));
    EXPECT_EQ(L, Before);
    EXPECT_EQ(C->ActualPath(), spAuto);
    // MakeRect takes two opposite corners in either order and puts the smaller coordinates first.
    // Equal corners give an empty rectangle at that point.
    EXPECT_EQ(TStateConnector::MakeRect({5, 9}, {1, 2}), (TRect{1, 2, 5, 9}));
    EXPECT_EQ(TStateConnector::MakeRect({3, 3}, {3, 3}), (TRect{3, 3, 3, 3}));
    // Halves are cut off: the middle of 0 and 5 is 2, not 3. The next line shows that a rectangle
    // with its corners swapped still gives its centre.
    EXPECT_EQ(TStateConnector::RectCenter({0, 0, 5, 5}), (TPoint{2, 2}));
    EXPECT_EQ(TStateConnector::RectCenter({10, 10, 0, 0}), (TPoint{5, 5}));
}

// ---------------------------------------------------------------- painting

namespace {

// A machine on a shown form, 400 by 300, painted on demand.
class PaintTest : public RenderTest {
protected:
    // The machine has a 2-pixel edge on each side, so 404 by 304 outside leaves 400 by 300 for the
    // diagram. Settle then paints everything once, and the tests begin with nothing left to draw.
    void SetUp() override {
        RenderTest::SetUp();
        Form->SetClientWidth(404);
        Form->SetClientHeight(304);
        Machine->SetBounds(0, 0, 404, 304);
        Machine->Show();
        Form->Show();
        Settle();
    }
    // Reads from the form's surface, since the machine is drawn onto it. Adding the client origin
    // skips the machine's edge, so tests can use the same coordinates as the controls' bounds.
    uint32_t At(int32_t X, int32_t Y) {  // machine client coordinates
        TPoint O = Machine->ClientOrigin();
        return Form->Surface()->Pixel(O.X + X, O.Y + Y);
    }
    static uint32_t Px(TColor C) { return TSurface::ToPixel(C); }
};

// Wraps a kind of state control and notes each rectangle its caption is drawn in. The call is
// passed on to Base, so the picture stays the same. Texts grows with every paint, which is why the
// tests look at the last entry.
template <class Base>
class TRecording : public Base {
public:
    using Base::Base;
    std::vector<TRect> Texts;
    void DrawText(const TRect& R) override {
        Texts.push_back(R);
        Base::DrawText(R);
    }
};

} // namespace

// Paints one connector from three sides and checks the head's pixels and the area that reacts to
// the mouse. Designing is switched on first because the hit rectangle is only refreshed in that
// mode.
TEST_F(PaintTest, ArrowHeadsLinesAndHitRectangles) {
    Machine->SetComponentStateFlag(csDesigning, true);
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    A->SetBoundsRect(Bounds(20, 12, 69, 33));
    B->SetBoundsRect(Bounds(18, 60, 72, 33));
    A->SetDefaultTransition(B);
    // The first node placed became the current state. Clearing it leaves both controls drawn as
    // not current.
    Machine->SetState(nullptr);
    Settle();
    TStateConnector* C = A->DefaultConnector();
    // The line runs from (54, 46) to (54, 59). The rectangle adds 4 pixels to each side and behind
    // the start, and 2 beyond the tip: 54 - 4 = 50, 46 - 4 = 42, 54 + 4 = 58, 59 + 2 = 61.
    EXPECT_EQ(C->HitRect(), (TRect{50, 42, 58, 61}));
    for (TPoint P : {TPoint{54, 59}, TPoint{50, 55}, TPoint{58, 55}, TPoint{54, 56}, TPoint{54, 46}})
        EXPECT_EQ(At(P.X, P.Y), Px(clBlack)) << P.X << "," << P.Y;
    EXPECT_NE(At(49, 55), Px(clBlack)) << "the head's base reaches 4 pixels to each side, no more";
    // Left and top belong to the rectangle, right and bottom do not.
    EXPECT_TRUE(C->HitTest({50, 42}));
    EXPECT_FALSE(C->HitTest({58, 61}));
    // The point is below A, whose bottom is at 45. A control's HitTest therefore takes machine
    // coordinates and looks at its connectors, not at its own body.
    EXPECT_EQ(A->HitTest({54, 50}), C);

    // Arriving from the right.
    A->SetBoundsRect(Bounds(124, 92, 69, 35));
    Settle();
    // The same margins turned sideways: 2 beyond the tip at x = 91 gives 89, and 4 around the rest
    // gives 72, 127 and 113.
    EXPECT_EQ(C->HitRect(), (TRect{89, 72, 127, 113}));
    for (TPoint P : {TPoint{91, 76}, TPoint{95, 72}, TPoint{95, 80}, TPoint{93, 76}}) EXPECT_EQ(At(P.X, P.Y), Px(clBlack));

    // spDirect with pen width 1 arrives vertically: |dx| 32 is not above |dy| 33.
    auto* T = Add<TStateTransition>("T");
    T->SetBoundsRect(Bounds(124, 92, 69, 35));
    T->SetToState(B);
    T->ToConnector()->SetPath(spDirect);
    // A's connector ends at the same point (91, 76). It has to go, or its black head would satisfy
    // the checks meant for T's.
    A->SetDefaultTransition(nullptr);
    Settle();
    // The differences are 123 - 91 = 32 and 109 - 76 = 33. The head lies below its tip and reaches
    // 3 pixels back and to each side, where the default connector above reached 4.
    for (TPoint P : {TPoint{91, 76}, TPoint{88, 79}, TPoint{94, 79}, TPoint{91, 77}}) EXPECT_EQ(At(P.X, P.Y), Px(clBlack));
}

// Uses the bounds of the spTopLeft row in the route table, so the red branch runs down from (54,
// 200), turns at (54, 230) and ends at (115, 230).
TEST_F(PaintTest, DecisionBranchesAndHandlesOfTheSelectedConnector) {
    Machine->SetComponentStateFlag(csDesigning, true);
    auto* D = Add<TStateBoolean>("D");
    auto* Yes = Add<TStateNode>("Yes");
    auto* No = Add<TStateLink>("No");
    D->SetBoundsRect(Bounds(8, 152, 93, 47));
    Yes->SetBoundsRect(Bounds(250, 30, 69, 33));
    No->SetBoundsRect(Bounds(116, 214, 33, 33));
    D->SetTrueState(Yes);
    D->SetFalseState(No);
    D->FalseConnector()->SetPath(spTopLeft);
    Settle();
    // The false branch is not the default one: red, one pixel wide.
    for (TPoint P : {TPoint{54, 200}, TPoint{54, 215}, TPoint{85, 230}, TPoint{113, 230}, TPoint{115, 230},
                     TPoint{112, 227}, TPoint{112, 233}})
        EXPECT_EQ(At(P.X, P.Y), Px(clRed)) << P.X << "," << P.Y;
    EXPECT_NE(At(55, 205), Px(clRed)) << "one pixel wide";
    EXPECT_EQ(D->HitTest({54, 205}), D->FalseConnector());
    EXPECT_EQ(D->HitTest({1, 1}), nullptr);
    // Selected: handles at points 1 and 3 only (point 2 is the corner).
    D->FalseConnector()->SetSelected(true);
    Machine->Repaint();
    // This point is 2 left of and 1 above point 1 at (54, 215). The line is one pixel wide and
    // does not touch it, so red here could only come from a handle.
    EXPECT_NE(At(52, 214), Px(clRed)) << "no handle before the drag connector is set";
}

// Calls a connector's Paint directly, outside a repaint, to see what it leaves on the shared
// canvas: the pen width is put back, while the brush ends up with the pen's colour.
TEST_F(PaintTest, PaintKeepsTheCallersPenWidth) {
    auto* A = Add<TStateNode>("A");
    auto* B = Add<TStateNode>("B");
    // Both nodes start at the same place. Moving B apart gives the connector a real distance to
    // cross.
    B->SetLeft(200);
    A->SetDefaultTransition(B);
    Settle();
    Machine->Canvas()->Pen()->SetWidth(3);
    A->DefaultConnector()->Paint();
    EXPECT_EQ(Machine->Canvas()->Pen()->Width(), 3);
    EXPECT_EQ(Machine->Canvas()->Pen()->Style(), psSolid);
    EXPECT_EQ(Machine->Canvas()->Brush()->Color(), Machine->Canvas()->Pen()->Color());
    EXPECT_TRUE(IsRectEmpty(A->DefaultConnector()->HitRect())) << "refreshed only while designing";
}

// Compares the caption area of each shape when idle and when current. A node of 72 by 33 gives up
// 2 pixels right and bottom to its shadow and 1 to its frame, which leaves 1 to 69 and 1 to 30.
TEST_F(PaintTest, TextRectanglesOfEveryShape) {
    auto Place = [&]<class T>(T* C, const TRect& R) {
        C->SetParent(Machine);
        C->SetBoundsRect(R);
        return C;
    };
    auto* Node = Place(new TRecording<TStateNode>(Form), Bounds(0, 0, 72, 33));
    auto* Decision = Place(new TRecording<TStateBoolean>(Form), Bounds(100, 0, 93, 47));
    auto* Transition = Place(new TRecording<TStateTransition>(Form), Bounds(200, 0, 74, 37));
    auto* Link = Place(new TRecording<TStateLink>(Form), Bounds(300, 0, 21, 21));
    Machine->SetState(nullptr);
    Settle();
    EXPECT_EQ(Node->Texts.back(), (TRect{1, 1, 69, 30}));
    // The diamond insets its text by 14 at the sides and 7 above and below: 93 - 14 = 79 and 47 -
    // 7 = 40.
    EXPECT_EQ(Decision->Texts.back(), (TRect{14, 7, 79, 40}));
    EXPECT_EQ(Transition->Texts.back(), (TRect{3, 3, 72, 35}));
    EXPECT_EQ(Link->Texts.back(), (TRect{1, 1, 18, 18}));
    for (TStateControl* C : {static_cast<TStateControl*>(Node), static_cast<TStateControl*>(Decision),
                             static_cast<TStateControl*>(Transition)})
        C->SetActive(true);
    Machine->SetState(Node);
    Settle();
    // The current state's frame is two pixels thick, so each side moves in by one more. For the
    // transition further down, only the right and bottom edges move.
    EXPECT_EQ(Node->Texts.back(), (TRect{2, 2, 68, 29}));
    Machine->SetState(Decision);
    Settle();
    EXPECT_EQ(Decision->Texts.back(), (TRect{15, 8, 78, 39}));
    Machine->SetState(Transition);
    Settle();
    EXPECT_EQ(Transition->Texts.back(), (TRect{3, 3, 71, 34}));
}

TEST_F(PaintTest, ShapesAndColours) {
    auto* Node = Add<TStateNode>("Node");
    Node->SetBounds(10, 10, 72, 33);
    auto* Stop = Add<TStateStop>("Stop");
    Stop->SetBounds(100, 10, 69, 41);
    auto* Start = Add<TStateStart>("Start");
    Start->SetBounds(200, 10, 69, 41);
    auto* Decision = Add<TStateBoolean>("D");
    Decision->SetBounds(10, 100, 93, 47);
    Machine->SetState(Node);
    Settle();
    // The current plain state: red panel in a two-pixel black frame, grey shadow.
    EXPECT_EQ(At(10, 10), Px(clBlack));
    EXPECT_EQ(At(11, 11), Px(clBlack));
    EXPECT_EQ(At(12, 20), Px(clRed));
    // The control is 72 by 33, so its last column and row are 71 and 32.
    EXPECT_EQ(At(10 + 71, 10 + 32), Px(clGray)) << "the shadow's corner";
    EXPECT_EQ(At(10 + 71, 10), Px(clBtnFace)) << "the shadow starts two pixels down";
    // Not current: one-pixel frames, red for the stop state, green for the start state; white panels.
    EXPECT_EQ(At(100, 10), Px(clRed));
    EXPECT_EQ(At(101, 11), Px(clWhite));
    EXPECT_EQ(At(200, 10), Px(clGreen));
    // The decision's diamond shows left of its body, grey inside a black outline.
    EXPECT_EQ(At(10, 100 + 23), Px(clBlack));
    EXPECT_EQ(At(15, 100 + 23), Px(clGray));
}

// Goes through what decides a caption's colour: being current, having an enter handler, and being
// designed. The colour is read inside DrawText, so each change needs a repaint before it can be
// seen.
TEST_F(PaintTest, CaptionColoursFollowHandlersEndsAndDesign) {
    struct TRec : TStateNode {
        using TStateNode::TStateNode;
        // A value none of the checks expect, so a caption that was never drawn fails.
        TColor Seen = clNone;
        void DrawText(const TRect& R) override {
            Seen = Canvas()->Font()->Color();
            TStateNode::DrawText(R);
        }
    };
    auto* N = new TRec(Form);
    N->SetParent(Machine);
    Settle();
    EXPECT_EQ(N->Seen, clGray) << "current, but no enter handler at run time: grey";
    N->OnEnterState = [](TObject*) {};
    N->Invalidate();
    Settle();
    EXPECT_EQ(N->Seen, clWhite) << "current with a handler";
    Machine->SetState(nullptr);
    Settle();
    EXPECT_EQ(N->Seen, clBlack);
    N->OnEnterState = nullptr;
    N->SetComponentStateFlag(csDesigning, true);
    N->Invalidate();
    Settle();
    EXPECT_EQ(N->Seen, clBlack) << "no grey in the designer";
}

TEST_F(PaintTest, CaptionIsTheHintOrTheName) {
    auto* N = Add<TStateNode>("StateNode7");
    Settle();
    EXPECT_EQ(N->Text(), "StateNode7");
    N->SetHint("Error!");
    Settle();
    EXPECT_EQ(N->Text(), "Error!");
}

TEST_F(PaintTest, MachineDrawsNothingOfItsOwnUnlessInteractive) {
    // As the first node placed it is also the current state, which is why its panel is red below.
    Add<TStateNode>("N")->SetBounds(100, 100, 69, 41);
    Settle();
    EXPECT_EQ(At(0, 0), Px(clBtnFace)) << "the form's background shows through";
    EXPECT_EQ(At(150, 120), Px(clRed)) << "its state controls are drawn all the same";
    Machine->SetOptions({soInteractive});
    Machine->Invalidate();
    Settle();
    EXPECT_EQ(At(0, 0), Px(clBtnHighlight)) << "the raised outer bevel";
    EXPECT_EQ(At(1, 1), Px(clBtnShadow)) << "the lowered inner bevel";
}

// A paints, and from within its DoPaint calls Paint of another control. B is not being painted
// itself, so the refusal shows that one guard covers all state controls.
TEST_F(PaintTest, RecursivePaintIsRefusedAndTheGuardRecovers) {
    struct TRecursive : TStateNode {
        using TStateNode::TStateNode;
        TStateNode* Other = nullptr;
        void DoPaint() override {
            if (Other) {
                TStateNode* O = Other;
                // Cleared before the call, so A tries this once only. The second repaint takes the
                // plain path and must succeed.
                Other = nullptr;
                O->Perform(WM_NULL);  // nothing; the direct call below is the point
                // The refusal was caught in CallPaint. Raising its text again ends A's paint with
                // an exception too, which both shows the message and tests that the guard is
                // released on the way out.
                throw Exception(CallPaint(O));
            }
            TStateNode::DoPaint();
        }
        static std::string CallPaint(TStateNode* O) {
            try {
                static_cast<TRecursive*>(O)->Paint();
            } catch (const Exception& E) {
                return E.Message();
            }
            // If B were painted after all, this word would appear in the shown message and fail
            // the comparison.
            return "painted";
        }
    };
    auto* A = new TRecursive(Form);
    A->SetParent(Machine);
    auto* B = new TRecursive(Form);
    B->SetParent(Machine);
    B->SetLeft(100);
    A->Other = B;
    Machine->Invalidate();
    Settle();
    EXPECT_EQ(Headless().Messages(), (Strings{"Recursion detected in TStateControl.Paint."}));
    Headless().ClearMessages();
    Machine->Invalidate();
    Settle();
    EXPECT_TRUE(Headless().Messages().empty()) << "the guard was cleared";
}

// ---------------------------------------------------------------- partial repaints

namespace {

// A diagram of every kind, each joined to the next, on an interactive machine.
std::vector<TStateControl*> MakeDiagram(TStateMachine* M, TComponent* Owner, int32_t Count) {
    // Two passes are needed: the controls refer to others that come later in the list, so all of
    // them must exist before the first is joined.
    std::vector<TStateControl*> Controls;
    for (int32_t I = 0; I < Count; ++I) {
        TStateControl* C;
        switch (I % 6) {
        case 0: C = new TStateNode(Owner); break;
        case 1: C = new TStateBoolean(Owner); break;
        case 2: C = new TStateTransition(Owner); break;
        case 3: C = new TStateLink(Owner); break;
        case 4: C = new TStateStart(Owner); break;
        default: C = new TStateStop(Owner); break;
        }
        C->SetName("S" + std::to_string(I));
        C->SetParent(M);
        // Eight to a row, 95 apart, with rows 70 apart. For 72 controls the last one starts at
        // (675, 570), inside the machine's 790 by 670. Links ask for 33 by 35 and become 33 by 33,
        // as they stay square.
        C->SetBounds(10 + (I % 8) * 95, 10 + (I / 8) * 70, I % 6 == 3 ? 33 : 70, 35);
        C->SetHint("State " + std::to_string(I));
        Controls.push_back(C);
    }
    for (size_t I = 0; I < Controls.size(); ++I) {
        // The target is three places on and wraps at the end: with 72 controls, number 70 leads to
        // (70 + 3) % 72 = 1.
        TStateControl* Next = Controls[(I + 3) % Controls.size()];
        if (auto* N = dynamic_cast<TStateNode*>(Controls[I])) N->SetDefaultTransition(Next);
        if (auto* B = dynamic_cast<TStateBoolean*>(Controls[I])) {
            B->SetTrueState(Next);
            B->SetFalseState(Controls[(I + 5) % Controls.size()]);
        }
        if (auto* T = dynamic_cast<TStateTransition*>(Controls[I])) {
            T->SetFromState(Controls[(I + 1) % Controls.size()]);
            T->SetToState(Next);
        }
        if (auto* L = dynamic_cast<TStateLink*>(Controls[I])) L->SetDestination(Next);
    }
    return Controls;
}

} // namespace

// What a repaint of only the dirty area leaves is exactly what a full repaint draws.
TEST_F(RenderTest, PartialRepaintsGiveThePixelsOfAFullRepaint) {
    Form->SetBounds(0, 0, 800, 680);
    Machine->SetBounds(0, 0, 790, 670);
    Machine->SetOptions({soInteractive});
    Machine->Show();
    // Enough controls that the machine finds what to paint from its grid of extents.
    std::vector<TStateControl*> Controls = MakeDiagram(Machine, Form, 72);
    Form->Show();
    Settle();
    // A fixed seed makes the generator give the same numbers on each run, so the step number in a
    // failure can be found again.
    std::mt19937 Random(2026);
    // Copies the pixels out, because the surface is painted over before the two pictures are
    // compared.
    auto Pixels = [&] {
        const TSurface& S = *Form->Surface();
        return std::vector<uint32_t>(S.Pixels(), S.Pixels() + static_cast<size_t>(S.Width()) * S.Height());
    };
    std::unique_ptr<TFormDesigner> Designer;
    // Each step makes one change, lets the dirty area repaint, keeps that picture, then repaints
    // the whole form and compares. The full repaint also gives the next step a correct picture to
    // start from, so a failure belongs to the step that reports it.
    for (int Step = 0; Step < 300; ++Step) {
        TStateControl* C = Controls[Random() % Controls.size()];
        switch (Random() % 5) {
        case 4:  // a route changes as a drag changes it, and the machine repaints
            if (C->ConnectorCount() > 0) {
                TStateConnector* N = C->Connectors(0);
                N->SetPath(static_cast<TStatePath>(Random() % 6));
                // The remainder is 0 to 120, so the offset lies between -60 and 60. The cast comes
                // before the subtraction, which would otherwise wrap in unsigned arithmetic.
                N->SetOffset(static_cast<int32_t>(Random() % 121) - 60);
                Machine->Invalidate();
                Settle();
                // Then only a spot on the new middle segment repaints: what crosses it must be found.
                TConnectorLines L;
                if (N->GetLines(L)) {
                    TPoint P = Machine->ClientToForm(L[2]);
                    // A square of 7 by 7 pixels around the middle point. Little else is dirty, so
                    // a connector missed by the search would leave a gap here.
                    Form->InvalidateFormRect({P.X - 3, P.Y - 3, P.X + 4, P.Y + 4});
                }
            }
            break;
        case 0: Machine->SetState(C); break;  // the old and the new state repaint
        case 1: C->SetHint("Hint " + std::to_string(Step)); break;
        // Moves by at most 4 pixels sideways and 3 up or down, which keeps old and new bounds
        // overlapping.
        case 2: C->SetBounds(C->Left() + static_cast<int32_t>(Random() % 9) - 4, C->Top() + static_cast<int32_t>(Random() % 7) - 3,
                             C->Width(), C->Height());
            break;
        default:
            if (!Designer) {
                Designer = std::make_unique<TFormDesigner>(Form);  // from here on, designed: grid and handles
            }
            Designer->Select(C, Random() % 2 == 0);
            break;
        }
        Settle();
        std::vector<uint32_t> Partial = Pixels();
        Form->Invalidate();
        Form->PaintNow();
        ASSERT_EQ(Partial, Pixels()) << "step " << Step;
    }
    Designer.reset();
}
