// The three-way merge of forms, case by case: edits of different components
// or properties all kept, the same edit once, conflicts listed per component
// and property with our side kept for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FormEdits.h"
#include "FormMerge.h"
#include "platform/Stream/FormData.h"
#include "statmach/Statmach.h"

using namespace formdiff;
using form_edits::Edited;
using form_edits::TEdit;

namespace {

// The cases edit this text by replacement, so its spacing and line breaks count. The states refer
// to each other: A leads to B, B to C, and C to A or B. A rename or removal of B therefore also
// touches A's DefaultTransition and C's FalseState, which the cases spell out as edits of their
// own.
const char* const Base = R"(object Form1: TForm1
  object M: TStateMachine
    Left = 0
    Top = 0
    Width = 400
    Height = 300
    object A: TStateNode
      Left = 10
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Alpha'
      OnEnterState = AEnterState
      DefaultTransition = B
    end
    object B: TStateNode
      Left = 100
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Beta'
      DefaultTransition = C
    end
    object C: TStateBoolean
      Left = 100
      Top = 100
      Width = 80
      Height = 40
      TrueState = A
      FalseState = B
    end
  end
end
)";

// Takes the place of the last two end lines of Base, so it has to close the machine and the form
// again itself; D becomes the machine's last child.
const char* const AddD = R"(    object D: TStateNode
      Left = 200
      Top = 200
      Width = 60
      Height = 30
    end
  end
end
)";
// Same name and same insertion point as AddD, but another class and position, so the two sides
// cannot pass for one and the same addition.
const char* const AddOtherD = R"(    object D: TStateStop
      Left = 250
      Top = 200
      Width = 30
      Height = 30
    end
  end
end
)";
// Has to repeat B's block in Base exactly, since it is the text searched for. The cases that use
// it also cut the two lines that refer to B, or the removing side would point at a component that
// is gone.
const char* const RemoveB = "    object B: TStateNode\n      Left = 100\n      Top = 10\n      Width = 60\n      Height = 30\n      Hint = "
                            "'Beta'\n      DefaultTransition = C\n    end\n";

struct TCase {
    const char* Name;
    // Each list is applied to Base by itself, so neither side contains the other's edits.
    std::vector<TEdit> Ours, Theirs;
    std::vector<TEdit> Expected;  // from the base; for conflicts, from ours
    // Written as component, colon, property. A whole component has (removed) or (added) in place
    // of the property, and one renamed two ways goes by our name, as in "Ask: Name".
    std::vector<std::string> Conflicts;
};

class FormMergeTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the classes the forms name are registered
    // before any form is read.
    static void SetUpTestSuite() { statmach::RegisterStatmachClasses(); }
};

TEST_F(FormMergeTest, Cases) {
    // A conflict holds back only the spot it concerns: with Hint 'Bravo' here and 'Bingo' there,
    // the result keeps 'Bravo' but still takes their 'First' for A.
    const std::vector<TCase> Cases = {
        {"a state added here, a branch rewired there",
         {{"  end\nend\n", AddD}},
         {{"FalseState = B", "FalseState = A"}},
         {{"  end\nend\n", AddD}, {"FalseState = B", "FalseState = A"}},
         {}},
        {"a rename here, a move of the same component there",
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"}},
         {{"Left = 100\n      Top = 10", "Left = 120\n      Top = 10"}},
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"},
          {"Left = 100\n      Top = 10", "Left = 120\n      Top = 10"}},
         {}},
        {"a move here, a rename there (their rename is followed by our references)",
         {{"Left = 100\n      Top = 10", "Left = 120\n      Top = 10"}},
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"}},
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"},
          {"Left = 100\n      Top = 10", "Left = 120\n      Top = 10"}},
         {}},
        {"their rename carries our new reference along",
         {{"TrueState = A", "TrueState = B"}},
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"}},
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"},
          {"TrueState = A", "TrueState = Bee"}},
         {}},
        {"their rename of A takes its default-named handler along",
         {{"'Beta'", "'Bravo'"}},
         {{"object A:", "object Start:"}, {"AEnterState", "StartEnterState"}, {"TrueState = A", "TrueState = Start"}},
         {{"object A:", "object Start:"}, {"AEnterState", "StartEnterState"}, {"TrueState = A", "TrueState = Start"}, {"'Beta'", "'Bravo'"}},
         {}},
        {"the same edit on both sides, once",
         {{"'Beta'", "'Bravo'"}, {"  end\nend\n", AddD}},
         {{"'Beta'", "'Bravo'"}, {"  end\nend\n", AddD}},
         {{"'Beta'", "'Bravo'"}, {"  end\nend\n", AddD}},
         {}},
        {"a removal there, nothing here",
         {{"'Alpha'", "'First'"}},
         {{RemoveB, ""}, {"      DefaultTransition = B\n", ""}, {"      FalseState = B\n", ""}},
         {{"'Alpha'", "'First'"}, {RemoveB, ""}, {"      DefaultTransition = B\n", ""}, {"      FalseState = B\n", ""}},
         {}},
        {"one property two ways",
         {{"'Beta'", "'Bravo'"}},
         {{"'Beta'", "'Bingo'"}, {"'Alpha'", "'First'"}},
         {{"'Beta'", "'Bravo'"}, {"'Alpha'", "'First'"}},
         {"B: Hint"}},
        {"removed here, changed there",
         {{RemoveB, ""}, {"      DefaultTransition = B\n", ""}, {"      FalseState = B\n", ""}},
         {{"'Beta'", "'Bingo'"}},
         {{RemoveB, ""}, {"      DefaultTransition = B\n", ""}, {"      FalseState = B\n", ""}},
         {"B: (removed)"}},
        {"removed there, changed here",
         {{"'Beta'", "'Bingo'"}},
         {{RemoveB, ""}, {"      DefaultTransition = B\n", ""}, {"      FalseState = B\n", ""}},
         {{"'Beta'", "'Bingo'"}},
         {"B: (removed)"}},
        {"two components added under one name",
         {{"  end\nend\n", AddD}},
         {{"  end\nend\n", AddOtherD}},
         {{"  end\nend\n", AddD}},
         {"D: (added)"}},
        {"renamed two ways",
         {{"object C:", "object Ask:"}, {"DefaultTransition = C", "DefaultTransition = Ask"}},
         {{"object C:", "object Question:"}, {"DefaultTransition = C", "DefaultTransition = Question"}},
         {{"object C:", "object Ask:"}, {"DefaultTransition = C", "DefaultTransition = Ask"}},
         {"Ask: Name"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TFormModel B = TFormModel::Read(Base), O = TFormModel::Read(Edited(Base, C.Ours)),
                         T = TFormModel::Read(Edited(Base, C.Theirs));
        // The order is base, ours, theirs; with the last two swapped, the conflict cases would
        // keep the wrong side.
        const TMergeResult M = MergeForms(B, O, T);
        std::vector<std::string> Got;
        for (const TConflict& X : M.Conflicts) Got.push_back(X.Component + ": " + X.Property);
        // Both lists are sorted, so the order in which the merge reports its conflicts is not
        // tested.
        std::sort(Got.begin(), Got.end());
        std::vector<std::string> Want = C.Conflicts;
        std::sort(Want.begin(), Want.end());
        EXPECT_EQ(Got, Want);
        // Reading and writing the expected text once more gives it the writer's own layout, so a
        // difference in the bytes is one of content and not of hand-typed format.
        const std::string Expected = platform::WriteTextForm(platform::ReadTextForm(Edited(Base, C.Expected)));
        EXPECT_EQ(M.Bytes(), Expected);
        // Checked on the bytes read back. If ours sets TrueState to B and theirs renames B to Bee,
        // a merge that left TrueState = B would name a component that no longer exists.
        EXPECT_TRUE(UnresolvedReferences(TFormModel::Read(M.Bytes()).Root()).empty());
    }
}

TEST_F(FormMergeTest, KeepsOurSidesFormBinaryOrText) {
    const std::string Theirs = Edited(Base, {{"'Beta'", "'Bravo'"}});
    // Ours is Base unedited, only in binary, so their Hint is the one change. The content has to
    // come from theirs and the file format from ours, though the other two models were read from
    // text.
    const TMergeResult M = MergeForms(TFormModel::Read(Base), TFormModel::Read(platform::TextFormToBinary(Base)), TFormModel::Read(Theirs));
    EXPECT_TRUE(M.Conflicts.empty());
    EXPECT_EQ(M.Bytes(), platform::TextFormToBinary(Theirs));
}

} // namespace
