// What the designer keeps beside a form: the read context of a designed form
// (read and written back without a designer), the names of pasted records,
// the undo history, and clearing a form's components at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Encoding.h"
#include "platform/FormHistory.h"
#include "platform/Register.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/PasteNames.h"

using namespace platform;

namespace {

// Reading a form turns class names into objects, so the platform's classes are registered after
// the base set-up and before each test body. TStringGrid stays unknown even then, and the tests
// below lean on that.
class DesignMemoryTest : public platform::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        RegisterPlatformClasses();
    }
};

// The layout is exact, down to indentation and order, because the written text is compared with
// this string as a whole. The root class TMyDialog is read into a plain TForm, so that name cannot
// come back from the object's own class; Grid has a class with no registration, and FormCreate
// names a handler that the form does not have.
const std::string KeptFile = "object Dialog: TMyDialog\n"
                             "  Left = 10\n"
                             "  OnCreate = FormCreate\n"
                             "  object Grid: TStringGrid\n"
                             "    Left = 8\n"
                             "    Top = 16\n"
                             "    Options = [goEditing]\n"
                             "  end\n"
                             "  object OK: TButton\n"
                             "    Left = 120\n"
                             "    Caption = 'OK'\n"
                             "    OnClick = OKClick\n"
                             "    Glyph.Data = {\n"
                             "      0A0B}\n"
                             "    TabOrder = 1\n"
                             "  end\n"
                             "end\n";

} // namespace

TEST_F(DesignMemoryTest, AReadContextReadsAndWritesBackAFormWithoutADesigner) {
    auto* Form = new TForm(Application);
    Form->SetDesigning(true);
    // The same context goes to the read and to both writes: reading fills it with what the
    // components cannot hold, and writing takes it from there. It has to live as long as the form
    // may still be written.
    TStoredForm Stored = DesignReadContext();
    ReadComponentFromData(Form, KeptFile, &Stored);
    EXPECT_EQ(Form->Designer(), nullptr);
    EXPECT_NE(Form->FindComponent("Grid"), nullptr) << "a placeholder stands for the unknown class";
    EXPECT_EQ(WriteComponentToText(Form, &Stored), KeptFile);
    // The expected bytes come straight from the text, with no components involved, so this checks
    // the component writer against an independent path.
    EXPECT_EQ(WriteComponentToBinary(Form, &Stored), TextFormToBinary(KeptFile));
    // Records are looked up by the component itself, not by its name. The ASSERT stops the test
    // before the next line would dereference null.
    ASSERT_NE(Stored.Find(Form->FindComponent("OK")), nullptr);
    EXPECT_EQ(Stored.Find(Form->FindComponent("OK"))->ClassName, "TButton");
    TObject::Free(Form);
}

// A check or an export reads the form as a designer does but never writes
// it back: what only writing back needs is left out, and writing from that
// context is refused rather than giving a file that is not the one read.
TEST_F(DesignMemoryTest, ALookOnlyContextKeepsWhatTheFileSaysAndRefusesToWriteItBack) {
    // The checks sit in a callback, so a callback that is never called would let the test pass
    // without checking anything. Used is set before the first ASSERT, which leaves only the lambda
    // and not the test.
    bool Used = false;
    WithDesignedForm(Application, KeptFile, [&](TComponent* Form, const TStoredForm* Stored) {
        Used = true;
        ASSERT_NE(Stored, nullptr);
        EXPECT_FALSE(Stored->Writable());
        const TStoredComponent* Record = Stored->Find(Form);
        ASSERT_NE(Record, nullptr);
        std::vector<std::string> Names;
        // Entries holds the properties of this one component in file order; Grid and OK are
        // children and do not show up here. That order is what lets the checks below take index 1
        // as OnCreate.
        for (const TStoredComponent::TEntry& E : Record->Entries) Names.push_back(E.Name());
        EXPECT_EQ(Names, (std::vector<std::string>{"Left", "OnCreate"})) << "nothing the writer would add";
        EXPECT_EQ(Record->Entries[1].Read().Bytes, "FormCreate");
        EXPECT_FALSE(Record->Entries[1].Known);
        // The refusal is an exception, not an empty or partial text, so a caller cannot mistake
        // the result for the file it read.
        EXPECT_THROW(WriteComponentToText(Form, Stored), Exception);
    });
    EXPECT_TRUE(Used);
}

TEST_F(DesignMemoryTest, WithoutAContextTheSameFileIsReadToRunAndRefused) {
    auto* Form = new TForm(Application);
    Form->SetDesigning(true);  // design mode alone does not make the reader keep anything
    // The third argument is left out, so there is no context to hold what the form cannot take,
    // and the read must raise instead of dropping it silently.
    EXPECT_THROW(ReadComponentFromData(Form, KeptFile), EReadError);
    // The components already made are removed when the read fails, but the form belongs to the
    // caller, who still has to free it.
    EXPECT_EQ(Form->ComponentCount(), 0) << "nothing half-read is left";
    TObject::Free(Form);
}

TEST_F(DesignMemoryTest, AFailedReadLeavesNoRecordsOfWhatItMade) {
    auto* Form = new TForm(Application);
    TStoredForm Stored = DesignReadContext();
    ReadComponentFromData(Form, KeptFile, &Stored);
    // This successful read gives the baseline: three components are named in the file, yet the
    // count is two, because Grid's placeholder carries its own record.
    const size_t Records = Stored.Count();
    EXPECT_EQ(Records, 2u) << "the form and the button; the placeholder holds its record itself";
    auto* Fresh = new TForm(Application);
    TStoredForm Other = DesignReadContext();
    // The input puts a button with an identifier for Left before an unknown class and a second B,
    // so there is something to undo when the read fails. The test fixes the outcome only: an
    // EReadError and a form without children.
    EXPECT_THROW(ReadComponentFromData(Fresh, "object F: TForm\n  object B: TButton\n    Left = x\n  end\n  object C: TNothing\n"
                                              "  end\n  object B: TButton\n  end\nend\n",
                                       &Other),
                 EReadError);
    EXPECT_EQ(Fresh->ComponentCount(), 0);
    // No child is left, so FindComponent gives null here and Find must answer null for a null
    // component. The count on the next line is what bounds the records left behind.
    EXPECT_EQ(Other.Find(Fresh->FindComponent("B")), nullptr);
    EXPECT_LE(Other.Count(), 1u) << "only the form's own record may stay";
    TObject::Free(Fresh);
    TObject::Free(Form);
}

// ---- paste renaming, on form data alone

namespace {

// InForm lists the names the form already has, Clip is the pasted text and Want is the whole text
// expected after renaming. What is printed when a case fails.
struct TPasteCase {
    const char* What;
    std::vector<std::string> InForm;
    std::string Clip;
    std::string Want;
};

// The target answers what renaming has to know about the form: whether a name is taken, what the
// form itself is called, and whether a property holds a reference. Here only Next does, whatever
// the class. InForm is copied into the lambda, so the target does not depend on the caller's
// vector staying alive.
TPasteTarget Target(const std::vector<std::string>& InForm) {
    return {[InForm](std::string_view N) {
                for (const std::string& F : InForm)
                    if (SameText(F, N)) return true;
                return false;
            },
            "Form1",
            [](std::string_view, std::string_view Property) { return Property == "Next"; }};
}

} // namespace

TEST(PasteNames, ClashingNamesAreRenamedAndReferencesFollow) {
    // In the case with N1 and N2, the form has N1, so the pasted N1 becomes N2. The pasted N2 then
    // clashes with that new name and becomes N3, while its Next, which said N1, follows the first
    // record to N2. References therefore go by the old name of each record, and a later pasted
    // name does not count as taken when an earlier one is renamed.
    const std::vector<TPasteCase> Cases = {
        {"nothing clashes: as it was", {"Other"}, "object A1: TBox\n  Next = B1\nend\nobject B1: TBox\nend\n",
         "object A1: TBox\n  Next = B1\nend\nobject B1: TBox\nend\n"},
        {"the lowest free number, the digits taken off first", {"Node1", "Node2"}, "object Node2: TBox\nend\n",
         "object Node3: TBox\nend\n"},
        {"a name with no digits gets 1", {"Box"}, "object Box: TBox\nend\n", "object Box1: TBox\nend\n"},
        {"any case clashes", {"NODE1"}, "object node1: TBox\nend\n", "object node2: TBox\nend\n"},
        {"the form's own name is taken", {}, "object Form1: TBox\nend\n", "object Form2: TBox\nend\n"},
        {"a reference among the pasted follows the new name", {"A1"},
         "object A1: TBox\n  Next = A1\nend\n", "object A2: TBox\n  Next = A2\nend\n"},
        {"a reference to the form's component stays", {"Far"}, "object A: TBox\n  Next = Far\nend\n",
         "object A: TBox\n  Next = Far\nend\n"},
        {"a reference to nothing here is dropped", {}, "object A: TBox\n  Next = Gone\n  Left = 3\nend\n",
         "object A: TBox\n  Left = 3\nend\n"},
        {"a name given to an earlier record is not given again", {"N1"},
         "object N1: TBox\nend\nobject N2: TBox\n  Next = N1\nend\n",
         "object N2: TBox\nend\nobject N3: TBox\n  Next = N2\nend\n"},
        {"what sits inside is renamed too", {"In1"}, "object Out: TBox\n  object In1: TBox\n  end\nend\n",
         "object Out: TBox\n  object In2: TBox\n  end\nend\n"},
        {"a name that is not a reference stays", {"A1"}, "object B: TBox\n  Caption = A1\nend\n",
         "object B: TBox\n  Caption = A1\nend\n"},
    };
    for (const TPasteCase& C : Cases) EXPECT_EQ(RenameForPaste(C.Clip, Target(C.InForm)), C.Want) << C.What;
}

TEST(PasteNames, BrokenTextIsRefusedWithItsPlace) {
    try {
        // Left has no value. The call is made in a try block rather than EXPECT_THROW because the
        // exception itself is examined; without an exception, FAIL ends the test.
        RenameForPaste(std::string_view("object A: TBox\n  Left = \nend\n"), Target({}));
        FAIL() << "broken text was accepted";
    } catch (const EReadError& E) {
        EXPECT_TRUE(E.IsLine());
        // The line number is not fixed here, only that the place text and Where agree on it.
        EXPECT_EQ(E.PlaceText(), "line " + std::to_string(E.Where()));
    }
}

TEST(ReadErrorPlace, SaysLineOrByteOffset) {
    // The third argument decides how the number is read: true makes it a line, false a byte
    // offset. The number alone does not tell which.
    EXPECT_EQ(EReadError("x", 4, true).PlaceText(), "line 4");
    EXPECT_EQ(EReadError("x", 120, false).PlaceText(), "byte offset 120");
}

// ---- the undo history

namespace {
// A form of one component whose Caption is Caption, as data, and as a stream.
TFormObject CaptionForm(const std::string& Caption) {
    // The caption goes between the quotes as it is, so an argument with a quote in it would have
    // to be doubled by the caller; the tests pass letters and digits only.
    return ReadTextForm("object Form1: TForm\n  Caption = '" + Caption + "'\nend\n");
}
std::string StreamOf(const TFormObject& O) { return WriteBinaryForm(O); }
} // namespace

TEST(FormHistory, StepsBackAndForthAndARecordDropsWhatCouldBeRedone) {
    TFormHistory H;
    // The start is given as text, while recorded steps come out as binary. That difference lets a
    // later check see that the starting stream is handed back unchanged and not written anew.
    H.Reset(WriteTextForm(CaptionForm("a")));
    EXPECT_FALSE(H.CanUndo());
    EXPECT_FALSE(H.CanRedo());
    H.Record(CaptionForm("b"), 10);
    H.Record(CaptionForm("c"), 10);
    ASSERT_TRUE(H.CanUndo());
    EXPECT_EQ(H.Stream(), StreamOf(CaptionForm("c")));
    // Back only describes the step; the position changes when MovedBack is told that it was taken.
    // The calls to Back and Forward further down can therefore look both ways from b without
    // moving.
    TFormChange Back = H.Back();
    EXPECT_EQ(Back.Stream, StreamOf(CaptionForm("b")));
    H.MovedBack(Back);
    // The oldest step is the stream the history started from, as it was given.
    EXPECT_EQ(H.Back().Stream, WriteTextForm(CaptionForm("a")));
    EXPECT_EQ(H.Forward().Stream, StreamOf(CaptionForm("c")));
    H.Record(CaptionForm("d"), 10);  // after b: c can no longer be redone
    EXPECT_FALSE(H.CanRedo());
    // The steps are now a, b and d. The count includes the starting state, so three entries mean
    // two steps back.
    EXPECT_EQ(H.Count(), 3u);
    EXPECT_EQ(H.Back().Stream, StreamOf(CaptionForm("b")));
}

TEST(FormHistory, KeepsAtMostDepthStepsBack) {
    TFormHistory H;
    H.Reset(StreamOf(CaptionForm("0")));
    // With a depth of 3, the ten records after 0 leave 7, 8, 9 and 10: the current state and three
    // before it. Older states fall off the front, so undo ends at 7 and not at 0.
    for (int I = 1; I <= 10; ++I) H.Record(CaptionForm(std::to_string(I)), 3);
    EXPECT_EQ(H.Count(), 4u);
    int Back = 0;
    while (H.CanUndo()) {
        // Asking for the step does not take it; without MovedBack, CanUndo would stay true and the
        // loop would not end.
        H.MovedBack(H.Back());
        ++Back;
    }
    EXPECT_EQ(Back, 3);
    EXPECT_EQ(H.Stream(), StreamOf(CaptionForm("7")));
    // Stepping back to the oldest state keeps the newer ones for redo.
    EXPECT_EQ(H.Forward().Stream, StreamOf(CaptionForm("8")));
}

TEST(FormHistory, AStepThatAddsKeepsOnlyWhatItAdded) {
    const TFormObject Before = ReadTextForm("object Form1: TForm\n  object Panel1: TPanel\n    Left = 1\n  end\nend\n");
    const TFormObject After = ReadTextForm(
        "object Form1: TForm\n  object Panel1: TPanel\n    Left = 1\n    object Button1: TButton\n      Top = 2\n"
        "    end\n  end\nend\n");
    TFormHistory H;
    H.Reset(StreamOf(Before));
    // Head is Panel1 as the form has it before the addition. RecordAdded compares it with the
    // panel in the history, so that a partial step is never put on top of a different state.
    TFormObject Head = Before.Children[0];
    // Refused when the history's Panel1 is not the one the form has now.
    TFormObject Moved = Head;
    // Only the copy changes, Left from 1 to 2, so Head still matches the history for the accepted
    // call below.
    Moved.Properties[0].Value.Int = 2;
    EXPECT_FALSE(H.RecordAdded(false, "Panel1", Moved, {After.Children[0].Children[0]}, 10));
    // A parent that the history does not know is refused in the same way. A refusal gives false
    // and records nothing, as the next check shows, so the caller can still record a whole form.
    EXPECT_FALSE(H.RecordAdded(false, "Panel9", Head, {After.Children[0].Children[0]}, 10));
    EXPECT_FALSE(H.CanUndo());
    ASSERT_TRUE(H.RecordAdded(false, "Panel1", Head, {After.Children[0].Children[0]}, 10));
    // The step holds only the added button, yet Stream gives the whole form with the button in its
    // place.
    EXPECT_EQ(H.Stream(), StreamOf(After));
    TFormChange Back = H.Back();
    // An empty Stream marks a partial change: it is carried out by removing the named components
    // from Parent, not by loading a whole form.
    EXPECT_TRUE(Back.Stream.empty());
    EXPECT_EQ(Back.Parent, "Panel1");
    EXPECT_EQ(Back.Remove, std::vector<std::string>{"Button1"});
    H.MovedBack(Back);
    EXPECT_EQ(H.Stream(), StreamOf(Before));
    TFormChange Forward = H.Forward();
    ASSERT_TRUE(Forward.Stream.empty());
    // Add is itself a binary form whose root merely wraps the added components, so the button is
    // found among its children.
    const TFormObject Added = ReadBinaryForm(Forward.Add);
    ASSERT_EQ(Added.Children.size(), 1u);
    EXPECT_EQ(WriteTextForm(Added.Children[0]), WriteTextForm(After.Children[0].Children[0]));
    H.MovedForward(Forward);
    EXPECT_EQ(H.Stream(), StreamOf(After));
}

// ---- clearing a component's owned components

namespace {

// Counts the removals a component is told of. The base class sees each notification first, so its
// own handling still takes place.
class TCounting : public TComponent {
public:
    using TComponent::TComponent;
    int Removals = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove) ++Removals;
    }
};

} // namespace

TEST(ClearComponents, TheOwnerHearsOfEachAndTheGoingDoNotHearOfEachOther) {
    auto* Owner = new TCounting(nullptr);
    std::vector<TCounting*> Owned;
    for (int I = 0; I < 5; ++I) Owned.push_back(new TCounting(Owner));
    auto* Outside = new TCounting(nullptr);
    // Outside is not the owner, so it hears of the removal only because it asked about this one
    // component. That is why it counts 1 while the owner counts 5.
    Outside->FreeNotification(Owned[2]);
    // From here on the pointers in Owned refer to freed objects and must not be used.
    Owner->ClearComponents();
    EXPECT_EQ(Owner->ComponentCount(), 0);
    EXPECT_EQ(Owner->Removals, 5);
    EXPECT_EQ(Outside->Removals, 1) << "a component outside that asked is still told";
    EXPECT_FALSE(Owner->ComponentState().Contains(csDestroying)) << "the owner stays";
    // A component added and freed after the clearing raises the count from 5 to 6. This would fail
    // if clearing left the owner in a state where notifications are held back.
    auto* Later = new TCounting(Owner);
    EXPECT_EQ(Owner->ComponentCount(), 1);
    TObject::Free(Later);
    EXPECT_EQ(Owner->Removals, 6) << "removals are passed on again afterwards";
    // Neither of these has an owner, so each is freed by hand.
    TObject::Free(Outside);
    TObject::Free(Owner);
}
