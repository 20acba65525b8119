// What changed in a form, told as people think of it: hand-picked cases on a
// small machine (the rename cases among them), and the text and binary forms
// of one file telling no change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormDiff.h"
#include "FormEdits.h"
#include "platform/Stream/FormData.h"
#include "statmach/Statmach.h"

using namespace formdiff;
using form_edits::TEdit;

namespace {

const char* const Base = R"(object Form1: TForm1
  Caption = 'Pages'
  object M: TStateMachine
    Left = 0
    Top = 0
    Width = 400
    Height = 300
    Options = [soInteractive]
    object A: TStateNode
      Left = 10
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Alpha'
      OnEnterState = AEnterState
      DefaultTransition = B
      Connectors = (
        0
        0)
    end
    object B: TStateNode
      Left = 100
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Beta'
      DefaultTransition = C
      Connectors = (
        0
        0)
    end
    object C: TStateBoolean
      Left = 100
      Top = 100
      Width = 80
      Height = 40
      Hint = 'More?'
      TrueState = A
      FalseState = B
      Connectors = (
        0
        0
        0
        0)
    end
  end
end
)";

std::string Edited(const std::vector<TEdit>& Edits) { return form_edits::Edited(Base, Edits); }

std::vector<std::string> Lines(const std::string& Old, const std::string& New, bool WithLayout) {
    const TFormModel O = TFormModel::Read(Old), N = TFormModel::Read(New);
    std::vector<std::string> Out;
    for (const TChange& C : DiffForms(O, N).Changes)
        if (WithLayout || C.Kind != ckLayout) Out.push_back(C.Text());
    return Out;
}

class FormDiffTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { statmach::RegisterStatmachClasses(); }
};

struct TCase {
    const char* Name;
    std::vector<TEdit> Edits;
    std::vector<std::string> Expected;  // with layout
};

const std::string NewD = R"(    object D: TStateNode
      Left = 200
      Top = 200
      Width = 60
      Height = 30
    end
  end
end
)";

TEST_F(FormDiffTest, EachKindOfEditIsOneLine) {
    const std::vector<TCase> Cases = {
        {"caption", {{"'Beta'", "'Bravo'"}}, {"B: Hint 'Beta' -> 'Bravo'"}},
        {"rewire", {{"FalseState = B", "FalseState = A"}}, {"C: FalseState B -> A"}},
        {"handler", {{"OnEnterState = AEnterState", "OnEnterState = Go"}}, {"A: OnEnterState AEnterState -> Go"}},
        {"handler cleared", {{"      OnEnterState = AEnterState\n", ""}}, {"A: OnEnterState AEnterState -> (none)"}},
        {"option", {{"[soInteractive]", "[soInteractive, soSingleStep]"}}, {"M: Options [soInteractive] -> [soInteractive, soSingleStep]"}},
        {"form caption", {{"'Pages'", "'Book'"}}, {"Form1: Caption 'Pages' -> 'Book'"}},
        {"moved", {{"Left = 100\n      Top = 10", "Left = 108\n      Top = 16"}}, {"B: moved +8,+6"}},
        {"resized", {{"Width = 80\n      Height = 40", "Width = 96\n      Height = 40"}}, {"C: resized 80x40 -> 96x40"}},
        {"route", {{"0\n        0\n        0\n        0)", "4\n        12\n        0\n        0)"}},
         {"C: connector 1 route 0 -> 4; connector 1 offset 0 -> 12"}},
        {"added", {{"  end\nend\n", NewD.c_str()}}, {"D: added (TStateNode in M)"}},
        {"removed, its references cleared",
         {{"      DefaultTransition = B\n", ""}, {"      FalseState = B\n", ""},
          {"    object B: TStateNode\n      Left = 100\n      Top = 10\n      Width = 60\n      Height = 30\n      Hint = 'Beta'\n      "
           "DefaultTransition = C\n      Connectors = (\n        0\n        0)\n    end\n",
           ""}},
         {"A: DefaultTransition B -> (none)", "B: removed (TStateNode from M)", "C: FalseState B -> (none)"}},
        {"a default stated is no change", {{"      TrueState = A\n", "      TrueState = A\n      DefaultState = True\n"}}, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Lines(Base, Edited(C.Edits), true), C.Expected);
    }
}

// Renames: told as renames when class, parent, place and references say so,
// as a removal and an addition when they do not.
TEST_F(FormDiffTest, RenameDetection) {
    const std::vector<TCase> Cases = {
        {"renamed",
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"}},
         {"B: renamed to Bee"}},
        {"renamed and moved",
         {{"object B: TStateNode\n      Left = 100\n      Top = 10", "object Bee: TStateNode\n      Left = 140\n      Top = 50"},
          {"DefaultTransition = B", "DefaultTransition = Bee"},
          {"FalseState = B", "FalseState = Bee"}},
         {"B: renamed to Bee", "Bee: moved +40,+40"}},
        {"renamed and rewired",
         {{"object B:", "object Bee:"}, {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"},
          {"DefaultTransition = C", "DefaultTransition = A"}},
         {"B: renamed to Bee", "Bee: DefaultTransition C -> A"}},
        {"renamed, moved and rewired: the place and the references left say so",
         {{"object B: TStateNode\n      Left = 100", "object Bee: TStateNode\n      Left = 300"},
          {"DefaultTransition = B", "DefaultTransition = Bee"},
          {"FalseState = B", "FalseState = Bee"},
          {"DefaultTransition = C", "DefaultTransition = A"}},
         {"B: renamed to Bee", "Bee: DefaultTransition C -> A", "Bee: moved +200,+0"}},
        {"renamed with its default-named handler",
         {{"object A:", "object Start:"}, {"AEnterState", "StartEnterState"}, {"TrueState = A", "TrueState = Start"}},
         {"A: renamed to Start"}},
        {"two similar states swapped places: moves, not renames",
         {{"Left = 10\n      Top = 10", "Left = 100\n      Top = 10"}, {"Left = 100\n      Top = 10\n      Width = 60\n      Height = 30\n      Hint = 'Beta'",
                                                                   "Left = 10\n      Top = 10\n      Width = 60\n      Height = 30\n      Hint = 'Beta'"}},
         {"A: moved +90,+0", "B: moved -90,+0"}},
        {"removed, and a new one elsewhere with nothing in common",
         {{"object B: TStateNode\n      Left = 100\n      Top = 10", "object E: TStateNode\n      Left = 300\n      Top = 200"},
          {"'Beta'", "'Other'"},
          {"DefaultTransition = C", "DefaultTransition = A"},
          {"DefaultTransition = B", "DefaultTransition = C"},
          {"FalseState = B", "FalseState = A"}},
         {"A: DefaultTransition B -> C", "B: removed (TStateNode from M)", "E: added (TStateNode in M)", "C: FalseState B -> A"}},
        {"a rename to another class is no rename",
         {{"object B: TStateNode", "object Bee: TStateStop"}, {"      DefaultTransition = C\n      Connectors = (\n        0\n        0)\n", ""},
          {"DefaultTransition = B", "DefaultTransition = Bee"}, {"FalseState = B", "FalseState = Bee"}},
         {"A: DefaultTransition B -> Bee", "B: removed (TStateNode from M)", "Bee: added (TStateStop in M)", "C: FalseState B -> Bee"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Lines(Base, Edited(C.Edits), true), C.Expected);
    }
}

TEST_F(FormDiffTest, LayoutIsApartFromLogic) {
    const std::string New = Edited({{"Left = 100\n      Top = 10", "Left = 108\n      Top = 10"}, {"'Beta'", "'Bravo'"}});
    EXPECT_EQ(Lines(Base, New, false), std::vector<std::string>{"B: Hint 'Beta' -> 'Bravo'"});
    EXPECT_EQ(Lines(Base, New, true), (std::vector<std::string>{"B: Hint 'Beta' -> 'Bravo'", "B: moved +8,+0"}));
}

TEST_F(FormDiffTest, TextAndBinaryFormsOfOneFileDifferInNothing) {
    const std::string Binary = platform::TextFormToBinary(Base);
    EXPECT_TRUE(DiffForms(TFormModel::Read(Base), TFormModel::Read(Binary)).Changes.empty());
    EXPECT_TRUE(TFormModel::Read(Binary).Binary());
}

TEST_F(FormDiffTest, JsonCarriesEveryField) {
    const TFormDiff D = DiffForms(TFormModel::Read(Base), TFormModel::Read(Edited({{"FalseState = B", "FalseState = A"}})));
    EXPECT_EQ(ChangesJson(D, false),
              "{\"changes\":[\n{\"kind\":\"reference\",\"component\":\"C\",\"class\":\"TStateBoolean\",\"property\":\"FalseState\","
              "\"old\":\"B\",\"new\":\"A\",\"text\":\"C: FalseState B -> A\"}\n],\"layout\":0}\n");
}

} // namespace
