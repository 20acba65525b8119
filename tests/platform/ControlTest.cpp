/*
 * Drives forms, panels, buttons and windowless controls through a headless window system. Input is
 * given in a form's client coordinates through Headless(), ProcessMessages is run, and the probes'
 * shared Log or the control's state shows which control got what, and in whose coordinates. The
 * fixture shows a form carrying a panel and a windowless node, lets the first painting finish and
 * clears the Log, so a test sees only its own effects. Later tests cover focus, shift state, fonts
 * and the canvas lent while painting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Panel.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Exception.h"

using namespace platform;
using namespace platform::testing;

namespace {

std::vector<std::string> Log;

std::string ButtonName(TMouseButton B) { return B == mbLeft ? "left" : B == mbRight ? "right" : "middle"; }

// Logs what reaches it, in its own client coordinates.
template <class Base>
class TProbe : public Base {
public:
    using Base::Base;
    int32_t Paints = 0;
    void Click() override {
        // Name is reached through this-> because the base class depends on the template parameter
        // and is not searched for plain names.
        Log.push_back(this->Name() + " click");
        Base::Click();
    }

protected:
    // The mouse overrides don't call Base. Clicks still arrive, and ahead of the "up" entry, so
    // they are not raised by the base MouseUp.
    void MouseDown(TMouseButton B, TShiftState, int32_t X, int32_t Y) override {
        Log.push_back(this->Name() + " down " + ButtonName(B) + " " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseMove(TShiftState, int32_t X, int32_t Y) override {
        Log.push_back(this->Name() + " move " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TMouseButton B, TShiftState, int32_t X, int32_t Y) override {
        Log.push_back(this->Name() + " up " + ButtonName(B) + " " + std::to_string(X) + "," + std::to_string(Y));
    }
    void Paint() override {
        ++Paints;
        Log.push_back(this->Name() + " paint");
    }
};

using TGraphicProbe = TProbe<TGraphicControl>;
using TPanelProbe = TProbe<TCustomPanel>;

// A form (200 x 100) with a bordered panel at (50, 20) and a windowless
// control on the panel at (10, 5); the panel's edge is 2 pixels, so the
// control's top-left is at (62, 27) on the form.
class ControlTest : public AppTest {
protected:
    void SetUp() override {
        // Must come first: the lines below already use Application.
        AppTest::SetUp();
        Log.clear();
        Form = new TForm(Application);
        Form->SetName("Form");
        Form->SetClientWidth(200);
        Form->SetClientHeight(100);
        Panel = new TPanelProbe(Form);
        Panel->SetName("Panel");
        Panel->SetBorderStyle(bsSingle);
        Panel->SetBounds(50, 20, 100, 60);
        Panel->SetParent(Form);
        // Owner and parent are separate: the Form owns the Node, while the Panel is what it sits
        // on and what its bounds are relative to.
        Node = new TGraphicProbe(Form);
        Node->SetName("Node");
        Node->SetBounds(10, 5, 30, 20);
        Node->SetParent(Panel);
        Form->Show();
        // Lets the first painting happen now; otherwise its dirty area and paint entries would
        // leak into the tests.
        Application->ProcessMessages();
        Log.clear();
    }
    void TearDown() override {
        // The form goes while the application is still up. Controls a test has already freed have
        // left their owner, so they are not freed twice.
        TObject::Free(Form);
        AppTest::TearDown();
    }
    TForm* Form = nullptr;
    TPanelProbe* Panel = nullptr;
    TGraphicProbe* Node = nullptr;
};

} // namespace

TEST_F(ControlTest, ParentKeepsItsChildrenInOrder) {
    auto* Second = new TGraphicProbe(Form);
    Second->SetParent(Panel);
    EXPECT_EQ(Panel->ControlCount(), 2);
    EXPECT_EQ(Panel->Controls(0), Node);
    EXPECT_EQ(Panel->Controls(1), Second);
    // A control has one parent at a time, so taking a new one removes it from the old one's list.
    Second->SetParent(Form);
    EXPECT_EQ(Panel->ControlCount(), 1);
    EXPECT_EQ(Second->Parent(), Form);
    // The search goes below the direct children: the Node sits on the Panel, which sits on the
    // Form.
    EXPECT_TRUE(Form->ContainsControl(Node));
    EXPECT_THROW(Panel->SetParent(Panel), Exception);
}

TEST_F(ControlTest, DestroyingAParentDestroysTheControlsOnIt) {
    auto* Owned = new TComponent(nullptr);  // owns the form's controls elsewhere
    auto* Other = new TGraphicProbe(Owned);
    Other->SetName("Other");
    Other->SetParent(Panel);
    TObject::Free(Panel);
    EXPECT_EQ(Owned->ComponentCount(), 0) << "the panel freed the control on it";
    // The Node is owned by the Form, yet goes with its parent, and its owner no longer finds it.
    EXPECT_EQ(Form->FindComponent("Node"), nullptr);
    Panel = nullptr;
    TObject::Free(Owned);
}

TEST_F(ControlTest, WindowlessControlGetsMouseInItsOwnCoordinatesAndAClick) {
    // The Node's corner on the form is 50 + 2 + 10 = 62 across and 20 + 2 + 5 = 27 down, so this
    // press lands at 3,4 inside it.
    Headless().Click(Form, 62 + 3, 27 + 4);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"Node down left 3,4", "Node click", "Node up left 3,4"}));
    EXPECT_FALSE(Node->MouseCapture()) << "the release gave the capture back";
}

TEST_F(ControlTest, PressedControlHasTheMouseUntilRelease) {
    Headless().MouseDown(Form, 63, 28);
    Headless().MouseMove(Form, 5, 5);      // far outside, over the form
    Headless().MouseUp(Form, 120, 70);     // over the panel
    Application->ProcessMessages();
    // Captured positions stay relative to the Node and may be negative or beyond its size: 5 - 62
    // = -57 and 5 - 27 = -22, then 120 - 62 = 58 and 70 - 27 = 43. The Node is only 30 x 20, so
    // the release misses it.
    EXPECT_EQ(Log, (std::vector<std::string>{"Node down left 1,1", "Node move -57,-22", "Node up left 58,43"}))
        << "no click: the release was outside";
}

TEST_F(ControlTest, PressOnOneControlAndReleaseOnAnotherIsNoClick) {
    // Without this style a press doesn't capture the mouse, so the release goes to whatever lies
    // under it.
    Node->SetControlStyle(Node->ControlStyle().Exclude(csCaptureMouse));
    Headless().MouseDown(Form, 63, 28);
    Headless().MouseUp(Form, 140, 70);
    Application->ProcessMessages();
    // The Panel's client area starts at 52,22 on the form, which makes the release 140 - 52 = 88
    // and 70 - 22 = 48. Neither control saw both press and release, so neither is clicked.
    EXPECT_EQ(Log, (std::vector<std::string>{"Node down left 1,1", "Panel up left 88,48"}));
}

TEST_F(ControlTest, MouseOverThePanelOutsideItsChildrenReachesThePanel) {
    Headless().MouseDown(Form, 53, 23, mbRight);
    Application->ProcessMessages();
    // 53 - 52 = 1 and 23 - 22 = 1, which is left of and above the Node's corner at 10,5.
    EXPECT_EQ(Log, (std::vector<std::string>{"Panel down right 1,1"}));
}

TEST_F(ControlTest, HiddenAndDisabledControlsAreNotHit) {
    Node->Hide();
    Headless().MouseDown(Form, 63, 28, mbRight);
    Node->Show();
    Node->SetEnabled(false);
    Headless().MouseDown(Form, 63, 28, mbRight);
    Application->ProcessMessages();
    // Both presses fall through to the Panel at 63 - 52 = 11 and 28 - 22 = 6. The changes to the
    // Node lead to a single round of painting after them, in which the Panel is painted again
    // beneath the Node.
    EXPECT_EQ(Log, (std::vector<std::string>{"Panel down right 11,6", "Panel down right 11,6", "Panel paint",
                                             "Node paint"}));
}

TEST_F(ControlTest, ClientAlignedControlFillsTheClientArea) {
    auto* Filler = new TPanelProbe(Form);
    Filler->SetParent(Panel);
    Filler->SetAlign(alClient);
    // Both edges come off each dimension: 100 - 4 = 96 and 60 - 4 = 56. The origin is 0,0 because
    // bounds are measured from the parent's client area.
    EXPECT_EQ(Filler->BoundsRect(), (TRect{0, 0, 96, 56})) << "inside the panel's 2-pixel edge";
    Panel->SetBounds(50, 20, 120, 80);
    EXPECT_EQ(Filler->BoundsRect(), (TRect{0, 0, 116, 76}));
    Filler->SetAlign(alNone);
    Panel->SetBounds(50, 20, 100, 60);
    EXPECT_EQ(Filler->BoundsRect(), (TRect{0, 0, 116, 76})) << "alNone keeps its bounds";
}

TEST_F(ControlTest, InvalidationMergesAndPaintsOnceWhenTheQueueIsEmpty) {
    // The form was already painted during SetUp, so counts are compared with this starting value.
    int32_t Before = Form->PaintCount();
    Node->Invalidate();
    Node->Invalidate();
    // The dirty area is kept in form coordinates: 62 + 30 = 92 and 27 + 20 = 47. Invalidating the
    // same control twice does not enlarge it.
    EXPECT_EQ(Form->DirtyRect(), (TRect{62, 27, 92, 47}));
    Panel->Invalidate();
    // The Panel's rectangle, 50 + 100 by 20 + 60, already encloses the Node's, so the union is the
    // Panel alone.
    EXPECT_EQ(Form->DirtyRect(), (TRect{50, 20, 150, 80}));
    EXPECT_EQ(Form->PaintCount(), Before) << "nothing painted yet";
    Application->ProcessMessages();
    EXPECT_EQ(Form->PaintCount(), Before + 1);
    EXPECT_TRUE(IsRectEmpty(Form->DirtyRect()));
    EXPECT_EQ(Log, (std::vector<std::string>{"Panel paint", "Node paint"})) << "a window, then what is on it";
}

TEST_F(ControlTest, UpdatePaintsAtOnce) {
    int32_t Before = Form->PaintCount();
    Node->Invalidate();
    // Called on a windowless control, this paints the form it is on without waiting for
    // ProcessMessages.
    Node->Update();
    EXPECT_EQ(Form->PaintCount(), Before + 1);
    Node->Update();
    EXPECT_EQ(Form->PaintCount(), Before + 1) << "nothing dirty, nothing painted";
    // Needs no Invalidate beforehand: it marks the control dirty and paints at once.
    Node->Repaint();
    EXPECT_EQ(Form->PaintCount(), Before + 2);
}

TEST_F(ControlTest, HiddenControlsMakeNothingDirty) {
    Panel->Hide();
    // Hiding the Panel may itself leave an area to paint; flushing it means the check below sees
    // only the Node's Invalidate.
    Application->ProcessMessages();
    // The Node was not hidden itself; it is the hidden parent that keeps it from dirtying the
    // form.
    Node->Invalidate();
    EXPECT_TRUE(IsRectEmpty(Form->DirtyRect()));
    Form->Hide();
    Panel->Show();
    EXPECT_TRUE(IsRectEmpty(Form->DirtyRect()));
}

TEST_F(ControlTest, ClosingTheMainFormRunsOnCloseAndEndsTheLoop) {
    TForm* Main = nullptr;
    // The fixture's form was made with new and so does not count as the main form.
    Application->CreateForm(Main);
    ASSERT_EQ(Application->MainForm(), Main) << "the first form created is the main form";
    std::vector<std::string> Seen;
    Main->OnClose = [&](TObject*, TCloseAction& Action) {
        Seen.push_back("close");
        // The suggested action is to hide, even for the main form; the loop ends all the same.
        EXPECT_EQ(Action, caHide);
    };
    // Headless, Run returns once there is nothing left to do, or the test would never reach the
    // close request; the second Run then handles it.
    Application->Run();  // shows the main form first
    EXPECT_TRUE(Main->Visible());
    Headless().CloseWindow(Main);
    Application->Run();
    EXPECT_EQ(Seen, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(Application->Terminated());
    // OnClose refers to the local Seen, so the form is freed before that goes out of scope.
    TObject::Free(Main);
}

TEST_F(ControlTest, CloseQueryCanRefuse) {
    Form->OnCloseQuery = [](TObject*, bool& CanClose) { CanClose = false; };
    bool Closed = false;
    Form->OnClose = [&](TObject*, TCloseAction&) { Closed = true; };
    Form->Close();
    // A refused query stops Close before OnClose is reached.
    EXPECT_FALSE(Closed);
    EXPECT_TRUE(Form->Visible());
}

TEST_F(ControlTest, ShowFiresOnShowOnce) {
    auto* Second = new TForm(Application);
    int Shows = 0;
    Second->OnShow = [&](TObject*) { ++Shows; };
    EXPECT_FALSE(Second->Visible()) << "a form starts hidden";
    Second->Show();
    // Showing a form that is already visible does nothing, so OnShow is not fired again.
    Second->Show();
    EXPECT_EQ(Shows, 1);
    // Asserted because the next line dereferences it.
    ASSERT_NE(Second->Surface(), nullptr);
    EXPECT_EQ(Second->Surface()->Width(), Second->ClientWidth());
    Second->Close();
    EXPECT_FALSE(Second->Visible()) << "a form that is not the main form hides";
    TObject::Free(Second);
}

TEST_F(ControlTest, PropertiesAndDefaults) {
    // A component cannot live on the stack, so a holder keeps it and P is just a shorthand.
    auto HeldP = MakeOwned<TCustomPanel>(nullptr);
    TCustomPanel& P = *HeldP;
    EXPECT_EQ(P.BoundsRect(), (TRect{0, 0, 185, 41}));
    EXPECT_EQ(P.BevelOuter(), bvRaised);
    EXPECT_EQ(P.BevelInner(), bvNone);
    EXPECT_EQ(P.BorderStyle(), bsNone);
    EXPECT_EQ(P.Color(), clBtnFace);
    EXPECT_TRUE(P.ControlStyle().Contains(csSetCaption));
    EXPECT_TRUE(P.ControlStyle().Contains(csReplicatable));
    // Must be checked before Handle is called, since that call creates the window.
    EXPECT_FALSE(P.HandleAllocated());
    HWND H = P.Handle();
    EXPECT_NE(H, 0u);
    EXPECT_EQ(P.Handle(), H) << "created once, on first use";
    EXPECT_EQ(Application->FindControl(H), &P);

    P.SetName("Panel1");
    EXPECT_EQ(P.Caption(), "Panel1") << "csSetCaption: the caption follows the name";
    // A caption set by hand stops following the name, so the rename to Panel2 leaves "Other" in
    // place.
    P.SetCaption("Other");
    P.SetName("Panel2");
    EXPECT_EQ(P.Caption(), "Other");
    P.SetHint("tip");
    P.SetShowHint(true);
    EXPECT_EQ(P.Hint(), "tip");
    EXPECT_TRUE(P.ShowHint());
    EXPECT_EQ(P.Text(), P.Caption());
}

TEST_F(ControlTest, ShowMessageIsRecordedHeadless) {
    ShowMessage("The NextState property is obsolete!\rUse DefaultTransition instead");
    // The text is recorded as given, with the carriage return kept.
    EXPECT_EQ(Headless().Messages(),
              (std::vector<std::string>{"The NextState property is obsolete!\rUse DefaultTransition instead"}));
}

TEST_F(ControlTest, TabMovesTheFocusInTabOrderAndSpacePressesOrToggles) {
    auto* B1 = new TButton(Form);
    B1->SetParent(Form);
    B1->SetTabOrder(1);
    auto* Box = new TCheckBox(Form);
    Box->SetParent(Panel);
    Box->SetTabOrder(0);
    auto* B0 = new TButton(Form);
    B0->SetParent(Form);
    // B0 is made last but comes first, so the order tested is the tab order and not that of
    // creation.
    B0->SetTabOrder(0);
    // With nothing focused, the first Tab goes to the start of the order.
    Form->SetActiveControl(nullptr);
    std::vector<std::string> Seen;
    B0->OnClick = [&](TObject*) { Seen.push_back("B0"); };
    B1->OnClick = [&](TObject*) { Seen.push_back("B1"); };
    Box->OnClick = [&](TObject*) { Seen.push_back(Box->Checked() ? "ticked" : "unticked"); };
    // The Panel is skipped as a stop itself, but the controls on it can still be reached.
    Panel->SetTabStop(false);
    Panel->SetTabOrder(2);  // after both buttons; the check box on it comes with it

    Headless().Key(Form, VK_TAB);
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), B0);
    Headless().Key(Form, VK_SPACE);
    Headless().Key(Form, VK_TAB);
    Headless().Key(Form, VK_SPACE);
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), B1);
    Headless().Key(Form, VK_TAB);  // into the panel's check box
    Headless().Key(Form, VK_SPACE);
    Headless().Key(Form, VK_SPACE);
    Headless().Key(Form, VK_TAB, {ssShift});
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), B1) << "Shift+Tab goes back";
    // The whole walk in order: Tab to B0, Space, Tab to B1, Space, Tab to the check box, and Space
    // twice, which ticks and unticks it.
    EXPECT_EQ(Seen, (std::vector<std::string>{"B0", "B1", "ticked", "unticked"}));
}

TEST_F(ControlTest, ButtonLooksPressedOnlyWhileHeldOverIt) {
    auto* B = new TButton(Form);
    B->SetParent(Form);
    B->SetBounds(0, 0, 40, 20);
    int Clicks = 0;
    B->OnClick = [&](TObject*) { ++Clicks; };
    Headless().MouseDown(Form, 10, 10);
    Application->ProcessMessages();
    EXPECT_TRUE(B->Pressed());
    EXPECT_EQ(Form->ActiveControl(), B) << "a press gives the focus";
    Headless().MouseMove(Form, 100, 90);
    Application->ProcessMessages();
    // The button still has the mouse but is drawn up while the pointer is off it.
    EXPECT_FALSE(B->Pressed());
    Headless().MouseMove(Form, 12, 12);
    // Coming back before the release makes it a click after all, since only the release position
    // counts, not the trip outside.
    Headless().MouseUp(Form, 12, 12);
    Application->ProcessMessages();
    EXPECT_FALSE(B->Pressed());
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ControlTest, ScreenCursorAndCursorClipReachTheWindowSystem) {
    Screen->SetCursor(crHandPoint);
    EXPECT_EQ(Headless().Cursor(), crHandPoint);
    Screen->SetCursor(crDefault);
    TRect R{1, 2, 30, 40};
    // The rectangle is passed by address, and a null pointer lifts the clip.
    ClipCursor(&R);
    EXPECT_TRUE(Headless().CursorClipped());
    EXPECT_EQ(Headless().CursorClip(), R);
    ClipCursor(nullptr);
    EXPECT_FALSE(Headless().CursorClipped());
}

namespace {

// A focusable control that logs the shift state its keys and mouse arrive with.
class TShiftProbe : public TButton {
public:
    using TButton::TButton;
    std::vector<TShiftState> Keys, Presses;

protected:
    void KeyDown(WPARAM Key, TShiftState Shift) override {
        Keys.push_back(Shift);
        // The base still gets the key, so the probe goes on behaving as a button.
        TButton::KeyDown(Key, Shift);
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
        Presses.push_back(Shift);
        TButton::MouseDown(Button, Shift, X, Y);
    }
};

} // namespace

TEST_F(ControlTest, TheFocusedControlGetsTheWholeShiftStateAsTheWindowSystemGaveIt) {
    auto* Probe = new TShiftProbe(Form);
    Probe->SetParent(Form);
    Probe->SetBounds(0, 0, 40, 20);
    // Keys are sent to the form, which hands them to its active control.
    Form->SetActiveControl(Probe);
    const TShiftState Cases[] = {{}, {ssAlt}, {ssShift}, {ssCtrl, ssAlt}, {ssShift, ssCtrl, ssAlt}};
    for (TShiftState Shift : Cases) {
        Headless().KeyDown(Form, 'K', Shift);
        Headless().MouseDown(Form, 5, 5, mbRight, Shift);
        Headless().MouseUp(Form, 5, 5, mbRight, Shift);
    }
    Application->ProcessMessages();
    // Asserted before the loop, which would otherwise read past the end if an event got lost.
    ASSERT_EQ(Probe->Keys.size(), std::size(Cases));
    ASSERT_EQ(Probe->Presses.size(), std::size(Cases));
    for (size_t I = 0; I < std::size(Cases); ++I) {
        EXPECT_EQ(Probe->Keys[I], Cases[I]) << "key " << I;
        // A press adds its own button to the state: the empty case arrives as {ssRight} and
        // {ssAlt} as {ssAlt, ssRight}, while keys arrive unchanged.
        EXPECT_EQ(Probe->Presses[I], TShiftState(Cases[I]).Include(ssRight)) << "press " << I;
    }
}

// A control makes a font of its own only when asked for it; until then it
// shows its parent's, and every way of reading or changing the font behaves
// as if it had followed the parent all along.
TEST_F(ControlTest, AFontFollowsTheParentUntilTheControlChangesItsOwn) {
    struct TCase {
        const char* What;
        bool AskFirst;  // the child's font is asked for before the parent's changes
    };
    for (const TCase& C : {TCase{"made after the parent changed", false}, TCase{"made before", true}}) {
        SCOPED_TRACE(C.What);
        auto* Child = new TGraphicProbe(Form);
        Child->SetParent(Panel);
        if (C.AskFirst) {
            // Reading the font here makes the child create its own before the parent's changes,
            // which must not cut it off from the parent.
            EXPECT_EQ(*Child->Font(), *Panel->Font());
        }
        Panel->Font()->SetHeight(-20);
        EXPECT_TRUE(Child->ParentFont());
        EXPECT_EQ(Child->Font()->Height(), -20) << "the parent's change reaches the child";
        Child->Font()->SetColor(clRed);
        EXPECT_FALSE(Child->ParentFont()) << "a change of its own ends the following";
        EXPECT_NE(Panel->Font()->Color(), clRed) << "and leaves the parent's font alone";
        Panel->Font()->SetHeight(-30);
        // The child no longer follows, so it keeps -20 while the Panel goes to -30.
        EXPECT_EQ(Child->Font()->Height(), -20);
        // Following again discards the child's own settings: the red goes and the height becomes
        // the Panel's -30.
        Child->SetParentFont(true);
        EXPECT_EQ(*Child->Font(), *Panel->Font());
        TObject::Free(Child);
        // The next case reuses the Panel; starting from -11 makes its SetHeight(-20) a real change
        // again.
        Panel->Font()->SetHeight(-11);
    }
}

TEST_F(ControlTest, AControlTakenOffItsParentKeepsTheFontItShowed) {
    auto* Child = new TGraphicProbe(Form);
    Child->SetParent(Panel);
    Panel->Font()->SetHeight(-24);
    // The child has not been asked for its font yet, so leaving the parent must preserve the -24
    // it would have shown.
    Child->SetParent(nullptr);
    EXPECT_EQ(Child->Font()->Height(), -24);
    // The flag survives although there is no parent left to follow.
    EXPECT_TRUE(Child->ParentFont());
    TObject::Free(Child);
}

namespace {
// Paints a bold caption when Bold, otherwise only records the weight the
// canvas it was lent has.
class TWeightProbe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    bool Bold = false;
    std::vector<bool> SawBold;

protected:
    void Paint() override {
        // The weight is read before this control sets its own, so a true here can only be left
        // over from an earlier paint.
        SawBold.push_back(Canvas()->Font()->Style().Contains(fsBold));
        if (Bold) Canvas()->Font()->SetStyle({fsBold});
    }
};
} // namespace

// The window lends one canvas to its windowless children in turn: what one
// child sets on it is gone when the next one, or the same one again, paints.
TEST_F(ControlTest, EachPaintOfAWindowlessControlStartsWithFreshTools) {
    auto* First = new TWeightProbe(Form);
    First->Bold = true;
    First->SetBounds(0, 0, 10, 10);
    First->SetParent(Panel);
    auto* Second = new TWeightProbe(Form);
    Second->SetBounds(20, 0, 10, 10);
    Second->SetParent(Panel);
    // Two rounds are needed: Second could inherit the bold from First within one round, but First
    // could meet its own only in the next.
    for (int I = 0; I < 2; ++I) {
        Form->Invalidate();
        Application->ProcessMessages();
    }
    for (auto* P : {First, Second}) {
        // Extra paints do no harm; at least two are needed for the check below to mean anything.
        EXPECT_GE(P->SawBold.size(), 2u);
        EXPECT_EQ(std::count(P->SawBold.begin(), P->SawBold.end(), true), 0);
    }
    EXPECT_THROW(First->Canvas(), Exception) << "outside painting there is no canvas";
}
