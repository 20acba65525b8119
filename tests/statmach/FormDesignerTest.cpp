// The platform's form designer on a small form with a machine: selecting,
// moving, resizing, the rubber band, keys, adding, deleting, copy and paste,
// undo and redo, and components going while they are selected.

#include <memory>

#include "MachineFixture.h"
#include "platform/Designer.h"
#include "platform/Stream/Filer.h"

using namespace statmach;
using namespace statmach::testing;

namespace {

// A small form with known positions: A covers (16, 16) to (80, 48), B covers (160, 96) to (224,
// 128), and the rest of the machine is free to click on. The coordinates in the tests follow from
// these.
class FormDesignerTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        RegisterStatmachClasses();
        Machine->SetBounds(0, 0, 300, 200);
        A = Add<TStateNode>("StateNode1");
        A->SetBounds(16, 16, 64, 32);
        B = Add<TStateNode>("StateNode2");
        B->SetBounds(160, 96, 64, 32);
        A->SetDefaultTransition(B);
        Form->SetBounds(0, 0, 320, 240);
        Form->Show();
        Designer = std::make_unique<TFormDesigner>(Form);
        // The hooks are set after the form is complete, so Modified and Errors count just what a
        // test does through the designer.
        Designer->OnModified = [this] { ++Modified; };
        Designer->OnError = [this](const std::string& E) { Errors.push_back(E); };
        Settle();
    }
    void TearDown() override {
        // The designer is released before the base fixture frees the form; its hooks also refer to
        // this fixture.
        Designer.reset();
        MachineTest::TearDown();
    }

    // Input at machine client coordinates.
    TPoint At(int32_t X, int32_t Y) const { return Machine->ClientToForm({X, Y}); }
    void Press(TPoint P, TShiftState Shift = {}) {
        Headless().MouseDown(Form, P.X, P.Y, mbLeft, Shift);
        Settle();
    }
    // Adds the held left button to the given keys, because without it a move is not part of a
    // drag.
    void MoveTo(TPoint P, TShiftState Shift = {}) {
        Headless().MouseMove(Form, P.X, P.Y, Shift + TShiftState{ssLeft});
        Settle();
    }
    void Release(TPoint P) {
        Headless().MouseUp(Form, P.X, P.Y);
        Settle();
    }
    // The shift state goes with the press alone, since that is where the designer decides between
    // selecting and adding.
    void Click(TPoint P, TShiftState Shift = {}) {
        Press(P, Shift);
        Release(P);
    }
    void Key(WPARAM K, TShiftState Shift = {}) {
        Headless().Key(Form, K, Shift);
        Settle();
    }
    // Names in the order of the selection, so the tests also check that a component added later
    // comes last.
    std::vector<std::string> Selected() const {
        std::vector<std::string> Names;
        for (TComponent* C : Designer->Selection()) Names.push_back(C->Name());
        return Names;
    }
    std::vector<uint32_t> Pixels() const {
        const TSurface& S = *Form->Surface();
        return std::vector<uint32_t>(S.Pixels(), S.Pixels() + static_cast<size_t>(S.Width()) * S.Height());
    }

    std::unique_ptr<TFormDesigner> Designer;
    TStateNode* A = nullptr;
    TStateNode* B = nullptr;
    int32_t Modified = 0;
    std::vector<std::string> Errors;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(FormDesignerTest, DesignModeReachesEveryComponentNowAndLater) {
    EXPECT_TRUE(Form->ComponentState().Contains(csDesigning));
    EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
    // Created after the designer was attached and with the form as owner but no parent, so
    // ownership alone is enough to bring it into design mode.
    auto* Late = new TStateNode(Form);
    EXPECT_TRUE(Late->ComponentState().Contains(csDesigning)) << "created into the designed form";
    TObject::Free(Late);
}

TEST_F(FormDesignerTest, ClicksSelectAndShiftClicksAddAndTakeAway) {
    Click(At(40, 30));
    EXPECT_EQ(Selected(), Names{"StateNode1"}) << "a windowless state control is selected by a click";
    Click(At(190, 110), {ssShift});
    EXPECT_EQ(Selected(), (Names{"StateNode1", "StateNode2"}));
    // A shift click on something already selected takes it out again and leaves the other node
    // selected. The plain click at (280, 180) then hits neither node and replaces the selection
    // with the machine.
    Click(At(40, 30), {ssShift});
    EXPECT_EQ(Selected(), Names{"StateNode2"});
    Click(At(280, 180));
    EXPECT_EQ(Selected(), Names{"StateMachine1"});
    EXPECT_EQ(Modified, 0) << "selecting changes nothing";
}

TEST_F(FormDesignerTest, DraggingMovesTheSelectionOnTheGridAndAltMovesFreely) {
    Click(At(40, 30));
    Press(At(40, 30));
    // The pointer moves by (13, 6). The new position is snapped, not the distance: 16 + 13 = 29
    // goes to 32 and 16 + 6 = 22 goes to 24.
    MoveTo(At(53, 36));
    Release(At(53, 36));
    EXPECT_EQ(A->Left(), 32) << "16 + 13 snapped to the 8-pixel grid";
    EXPECT_EQ(A->Top(), 24);
    EXPECT_EQ(Modified, 1);
    // The node has moved by (16, 8), so the press is shifted by as much to hit the same spot on
    // it. With Alt the distance (3, 5) is taken as it is: 32 + 3 = 35 and 24 + 5 = 29.
    Press(At(40 + 16, 30 + 8));
    MoveTo(At(43 + 16, 35 + 8), {ssAlt});
    Release(At(43 + 16, 35 + 8));
    EXPECT_EQ(A->Left(), 35);
    EXPECT_EQ(A->Top(), 29);
    EXPECT_EQ(Modified, 2);
    EXPECT_EQ(A->DefaultConnector()->Offset(), 0) << "moved through SetBounds: the offsets are reset";
}

TEST_F(FormDesignerTest, TheGrabHandlesOfASingleSelectionResizeIt) {
    Click(At(40, 30));
    // The handle sits on the last pixel inside the node, (79, 47), one less than the right and
    // bottom edges. It exists only after the click has selected the node. The point is already in
    // form coordinates, so the moves below add to it directly.
    TPoint Corner = At(16 + 64 - 1, 16 + 32 - 1);  // the bottom-right handle
    Press(Corner);
    MoveTo({Corner.X + 10, Corner.Y + 5});
    Release({Corner.X + 10, Corner.Y + 5});
    EXPECT_EQ(A->Left(), 16);
    EXPECT_EQ(A->Width(), 72) << "right edge 80 + 10 snapped to 88";
    EXPECT_EQ(A->Height(), 40) << "bottom edge 48 + 5 snapped to 56";
    EXPECT_EQ(Modified, 1);
}

TEST_F(FormDesignerTest, ARubberBandOnTheMachineSelectsWhatItTouchesAndLeavesNoTrace) {
    // Taken with nothing selected, so it shows neither handles nor a band. The selection is
    // cleared before the second snapshot for the same reason.
    std::vector<uint32_t> Before = Pixels();
    Press(At(290, 190));
    MoveTo(At(200, 120));
    // A second move makes the designer take away the first band and draw another. The final band
    // from (290, 190) to (170, 100) covers just part of B, which is enough to select it, and stays
    // clear of A.
    MoveTo(At(170, 100));
    Release(At(170, 100));
    EXPECT_EQ(Selected(), Names{"StateNode2"});
    Designer->ClearSelection();
    Settle();
    EXPECT_EQ(Pixels(), Before) << "the band is gone with the selection's handles";
}

TEST_F(FormDesignerTest, KeysMoveResizeAndDelete) {
    Click(At(40, 30));
    // Keys move by one pixel and ignore the grid, so 16 becomes 17 and not 24. With Shift they
    // change the size instead and leave the position alone. A key press counts as one
    // modification.
    Key(VK_RIGHT);
    Key(VK_DOWN);
    EXPECT_EQ(A->Left(), 17);
    EXPECT_EQ(A->Top(), 17);
    Key(VK_RIGHT, {ssShift});
    EXPECT_EQ(A->Width(), 65);
    EXPECT_EQ(Modified, 3);
    Click(At(190, 110));
    Key(VK_DELETE);
    EXPECT_EQ(Form->FindComponent("StateNode2"), nullptr);
    EXPECT_EQ(A->DefaultTransition(), nullptr) << "the reference went with the component";
    EXPECT_TRUE(Designer->Selection().empty());
    EXPECT_EQ(Modified, 4);
}

TEST_F(FormDesignerTest, UndoAndRedoGiveBackEveryStep) {
    // The whole form as text is the measure for undo and redo. Comparing texts still works after
    // the components have been replaced by new ones, which comparing pointers would not.
    const std::string Opened = WriteComponentToText(Form, &Designer->Stored());
    Click(At(190, 110));
    Key(VK_DELETE);
    Click(At(40, 30));
    Key(VK_LEFT);
    std::string Edited = WriteComponentToText(Form, &Designer->Stored());
    // Two undos for two steps, the delete and the move by one pixel; the clicks between them only
    // select and take no place in the history.
    Key('Z', {ssCtrl});
    Key('Z', {ssCtrl});
    EXPECT_EQ(WriteComponentToText(Form, &Designer->Stored()), Opened);
    // Looked up by name because undo reads new components, which leaves the fixture's A and B
    // pointing at the old ones.
    auto* Back = dynamic_cast<TStateNode*>(Form->FindComponent("StateNode1"));
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->DefaultTransition(), Form->FindComponent("StateNode2")) << "the reference came back too";
    EXPECT_FALSE(Designer->CanUndo());
    Key('Y', {ssCtrl});
    Key('Y', {ssCtrl});
    EXPECT_EQ(WriteComponentToText(Form, &Designer->Stored()), Edited);
    EXPECT_FALSE(Designer->CanRedo());
}

TEST_F(FormDesignerTest, UndoKeepsAHundredSteps) {
    const std::string Opened = WriteComponentToText(Form, &Designer->Stored());
    Click(At(40, 30));
    // Alternates one pixel right and one left, starting right, so the node is back at its first
    // place after an even number of moves. If just 100 steps are kept, undo stops after move 20,
    // which is even, so the text still equals Opened without all 120 steps being there.
    for (int I = 0; I < 120; ++I) Designer->MoveSelection(I % 2 ? -1 : 1, 0);
    int Undone = 0;
    while (Designer->Undo()) ++Undone;
    EXPECT_GE(Undone, 100);
    EXPECT_EQ(WriteComponentToText(Form, &Designer->Stored()), Opened);
}

TEST_F(FormDesignerTest, PasteRenamesWhatClashesAndKeepsReferencesAmongThePasted) {
    Click(At(40, 30));
    Click(At(190, 110), {ssShift});
    Key('C', {ssCtrl});
    Click(At(280, 180));  // the machine: paste into it
    Key('V', {ssCtrl});
    // StateNode1 and StateNode2 are taken, so the copies get the next numbers and become the
    // selection. A reference inside the copied text has to follow its target's new name, which the
    // checks on DefaultTransition cover.
    EXPECT_EQ(Selected(), (Names{"StateNode3", "StateNode4"}));
    auto* Copy = dynamic_cast<TStateNode*>(Form->FindComponent("StateNode3"));
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->StateMachine(), Machine);
    EXPECT_EQ(Copy->DefaultTransition(), Form->FindComponent("StateNode4")) << "the copy leads to the copy";
    EXPECT_EQ(A->DefaultTransition(), B) << "the originals are untouched";
    EXPECT_EQ(Modified, 1);
    // The pasted nodes are still selected, so the cut takes both. Paste and cut count as one
    // modification each, and the earlier copy as none.
    Key('X', {ssCtrl});
    EXPECT_EQ(Form->FindComponent("StateNode3"), nullptr);
    EXPECT_EQ(Modified, 2);
}

TEST_F(FormDesignerTest, AddingNamesWithTheLowestFreeNumberAndTheControlRefusesAWrongParent) {
    TObject::Free(A);  // StateNode1 is free again
    auto* Made = Designer->DropComponent("TStateNode", At(100, 150));
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->Name(), "StateNode1");
    EXPECT_EQ(static_cast<TStateNode*>(Made)->StateMachine(), Machine);
    EXPECT_EQ(Selected(), Names{"StateNode1"});
    // Counted after the successful drop, so that a component created and then refused by its
    // parent would show up as a difference.
    int32_t Count = Form->ComponentCount();
    // The machine is narrowed to 200 pixels, so that (260, 220) falls on the bare form and the
    // stop state would get the form as its parent.
    Machine->SetBounds(0, 0, 200, 200);
    Settle();
    EXPECT_EQ(Designer->DropComponent("TStateStop", {260, 220}), nullptr) << "outside the machine";
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "TStateStop must have a TStateMachine as parent");
    EXPECT_EQ(Form->ComponentCount(), Count) << "nothing half-made is left";
    EXPECT_EQ(Designer->DropComponent("TNoSuchClass", {10, 10}), nullptr);
    // Just the first drop counts. The two refused ones change nothing, and freeing A was done
    // behind the designer's back.
    EXPECT_EQ(Modified, 1);
}

TEST_F(FormDesignerTest, APendingPaletteClassIsDroppedByTheNextClick) {
    Designer->PendingClass = "TStateBoolean";
    // 99 is nearest to 96 on the 8-pixel grid. The pending class is used up by this one click, so
    // the next click selects again.
    Click(At(99, 150));
    auto* Made = dynamic_cast<TStateBoolean*>(Form->FindComponent("StateBoolean1"));
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->Left(), 96) << "snapped";
    EXPECT_TRUE(Designer->PendingClass.empty());
}

TEST_F(FormDesignerTest, AComponentGoingWhileSelectedOrDraggedLeavesNoReference) {
    Click(At(40, 30));
    Click(At(190, 110), {ssShift});
    // Both nodes are selected and the press on B starts moving them together. B is then freed in
    // the middle of the drag, and the rest of the gesture has to carry on with A alone.
    Press(At(190, 110));
    MoveTo(At(210, 130));
    TObject::Free(B);
    EXPECT_EQ(Selected(), Names{"StateNode1"});
    MoveTo(At(230, 140));
    Release(At(230, 140));
    TObject::Free(A);
    EXPECT_TRUE(Designer->Selection().empty());
    Key(VK_DELETE);  // nothing left to delete
    // Undo is asked for after both nodes have gone without the designer's doing. No outcome is
    // checked; the keys must simply not touch a freed component.
    Key('Z', {ssCtrl});
}

TEST_F(FormDesignerTest, KeysNeverReachTheDesignedControls) {
    Click(At(40, 30));
    bool Clicked = false;
    // The handler is a telltale: it would run if the space key or Execute got through to the node
    // and the machine entered it.
    A->OnEnterState = [&](TObject*) { Clicked = true; };
    Key(VK_SPACE);
    Machine->Execute();
    Settle();
    EXPECT_FALSE(Clicked);
}

TEST(FormDesignerLifetime, AFormFreedBeforeItsDesignerLetsGoOfIt) {
    // This test has no fixture, so it supplies the window system itself before it makes a form.
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    auto* Form = new TForm(Application);
    auto Designer = std::make_unique<TFormDesigner>(Form);
    // The reverse of the usual order. The form must tell the designer that it is going, after
    // which Form() is null and the calls below do nothing instead of reaching into freed memory.
    TObject::Free(Form);
    EXPECT_EQ(Designer->Form(), nullptr);
    EXPECT_FALSE(Designer->Undo());
    EXPECT_EQ(Designer->DropComponent("TStateNode", {1, 1}), nullptr);
    Designer->DeleteSelection();
    Designer.reset();
}

// The designer nests no deeper than a form file can hold: a drop or a paste
// one level too deep is refused, and the deepest form it makes reads back.
TEST_F(FormDesignerTest, DropsAndPastesNestNoDeeperThanAFormFileHolds) {
    TWinControl* Deepest = Form;
    // Builds a chain of panels, one inside the other. The form itself is not counted, so the last
    // panel stands exactly on the deepest permitted level.
    for (int32_t Level = 1; Level <= MaxDesignNesting; ++Level) {
        auto* Panel = dynamic_cast<TWinControl*>(Designer->AddComponent("TPanel", Deepest, {1, 1}));
        ASSERT_NE(Panel, nullptr) << "level " << Level;
        Deepest = Panel;
    }
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Designer->AddComponent("TPanel", Deepest, {1, 1}), nullptr);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("deeper than the " + std::to_string(MaxDesignNesting) + " levels"), std::string::npos) << Errors[0];
    const int32_t Count = Form->ComponentCount();
    // The button would land one level below the deepest panel. Unlike the drop, a refused paste
    // answers with an empty list, not with null.
    EXPECT_TRUE(Designer->Paste("object Extra: TButton\nend\n", Deepest).empty());
    // Pasted one level higher up: Outer would just fit on the last level, but Inner inside it
    // would not. The depth of the whole pasted text decides, so Outer must not be left behind on
    // its own.
    EXPECT_TRUE(Designer->Paste("object Outer: TPanel\n  object Inner: TPanel\n  end\nend\n",
                                static_cast<TWinControl*>(Deepest->Parent())).empty());
    EXPECT_EQ(Form->ComponentCount(), Count) << "a refused paste leaves nothing behind";
    // One message from the refused drop and one from each refused paste.
    EXPECT_EQ(Errors.size(), 3u);
    // The limit is worth something only if a form of that depth can be read again, so both the
    // text and the binary reader are tried on it.
    const std::string Text = WriteComponentToText(Form, &Designer->Stored());
    EXPECT_NO_THROW(ReadTextForm(Text));
    EXPECT_NO_THROW(ReadBinaryForm(WriteComponentToBinary(Form, &Designer->Stored())));
}
