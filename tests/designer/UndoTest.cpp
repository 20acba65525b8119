// The designer's undo history keeps what each step changed and replaces only
// that: random editing sessions (drops, pastes, deletes of one and of many,
// renames, rewires, moves, property sets, undos and redos between them) are
// played on the demo form and on forms of the corpus, and at every step the
// form must be, byte for byte, what a whole-form snapshot taken at that step
// says; then every step is undone and redone, each compared with its
// snapshot, and the form undone to the start saves as it did when opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/DesignerEdits.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct TCase {
    const char* Name;
    std::string File;
    uint32_t Seed;
    int Actions;
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Where two form streams part, and both as text, for a failure to say.
std::string Difference(const std::string& Got, const std::string& Want) {
    size_t At = 0;
    while (At < Got.size() && At < Want.size() && Got[At] == Want[At]) ++At;
    auto Text = [](const std::string& Stream) {
        try {
            return BinaryFormToText(Stream);
        } catch (const Exception& E) {
            return "(not a form: " + E.Message() + ")";
        }
    };
    return "the streams part at byte " + std::to_string(At) + "\nnow:\n" + Text(Got) + "\nthe snapshot:\n" + Text(Want);
}

std::vector<std::string> SelectedNames(const TFormDesigner& D) {
    std::vector<std::string> Names;
    for (TComponent* C : D.Selection()) Names.push_back(C->Name());
    return Names;
}

class TSessionPlayer {
public:
    TSessionPlayer(TCustomForm* Form, TFormDesigner& D, uint32_t Seed) : FForm(Form), D(D), FRandom(Seed) {}

    // The form as the old history kept it: the whole form written.
    std::string Snapshot() const { return WriteComponentToBinary(FForm, &D.Stored()); }

    TComponent* AnyComponent() {
        if (FForm->ComponentCount() == 0) return nullptr;
        return FForm->Components(Pick(FForm->ComponentCount()));
    }
    template <class T> T* Any() {
        std::vector<T*> Found;
        for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* C = dynamic_cast<T*>(FForm->Components(I))) Found.push_back(C);
        return Found.empty() ? nullptr : Found[Pick(static_cast<int32_t>(Found.size()))];
    }
    int32_t Pick(int32_t N) { return static_cast<int32_t>(FRandom() % static_cast<uint32_t>(N)); }

    enum TAsked { aEdit, aUndo, aRedo };
    // One random edit (what it refuses is no step), or an undo or redo for the caller to take.
    TAsked Act() {
        static const char* const Classes[] = {"TStateNode", "TStateBoolean", "TStateTransition", "TButton",
                                              "TPanel", "TCheckBox", "TStateMachine"};
        const std::string Kind = std::to_string(Pick(12));
        switch (Pick(16)) {
        case 0:
        case 1:
        case 2: {  // a drop somewhere on the form
            TPoint At{Pick(std::max(FForm->ClientWidth(), 1)), Pick(std::max(FForm->ClientHeight(), 1))};
            D.DropComponent(Classes[Pick(7)], At);
            break;
        }
        case 3:
        case 4:  // a drop into a container
            if (auto* W = Any<TWinControl>(); W && W->ControlStyle().Contains(csAcceptsControls))
                D.AddComponent(Classes[Pick(3)], W, {Pick(200), Pick(150)});
            break;
        case 5:  // a delete of one
            if (TComponent* C = AnyComponent()) {
                D.Select(C);
                D.DeleteSelection();
            }
            break;
        case 6: {  // a delete of several
            std::vector<TComponent*> Some;
            for (int I = 0; I < 3; ++I)
                if (TComponent* C = AnyComponent(); C && std::find(Some.begin(), Some.end(), C) == Some.end())
                    Some.push_back(C);
            D.SelectAll(Some);
            D.DeleteSelection();
            break;
        }
        case 7:  // a rename
            if (TComponent* C = AnyComponent()) {
                try {
                    RenameComponent(D, C, "Renamed" + std::to_string(++FNames));
                } catch (const EComponentError&) {
                }
            }
            break;
        case 8:  // a rewire, as the wiring sets it: through the setter, then one step
            if (TComponent* C = AnyComponent()) {
                for (const char* Property : {"DefaultTransition", "ToState", "FromState", "TrueState"})
                    if (C->ClassType().FindProperty(Property)) {
                        TComponent* To = Any<statmach::TStateControl>();
                        if (!To) break;
                        TFormProperty P;
                        P.Name = Property;
                        P.Value.Type = vaIdent;
                        P.Value.Bytes = To->Name();
                        try {
                            TReader::SetProperty(FForm, C, P);
                        } catch (const Exception&) {
                        }
                        D.Modified();
                        break;
                    }
            }
            break;
        case 9:  // a move
            if (TComponent* C = AnyComponent()) {
                D.Select(C);
                D.MoveSelection(Pick(21) - 10, Pick(21) - 10);
            }
            break;
        case 10:
        case 11:  // a copy and paste
            if (TComponent* C = AnyComponent()) {
                D.Select(C);
                D.Paste(D.CopySelection());
            }
            break;
        case 12:
        case 13:  // a property set, as the inspector sets it
            if (TComponent* C = AnyComponent()) {
                const std::string Text[] = {"Caption = 'x" + Kind + "'", "Width = 7" + Kind, "Tag = " + Kind + "1",
                                            "Hint = 'h'"};
                TFormObject Parsed = ReadTextForm("object X: TX\n  " + Text[Pick(4)] + "\nend\n");
                try {
                    TReader::SetProperty(FForm, C, Parsed.Properties[0], &D.Stored());
                    D.Modified();
                } catch (const Exception&) {
                }
            }
            break;
        case 14: return aUndo;
        default: return aRedo;
        }
        return aEdit;
    }

private:
    TCustomForm* FForm;
    TFormDesigner& D;
    std::mt19937 FRandom;
    int FNames = 0;
};

class UndoHistory : public ::testing::TestWithParam<TCase> {};

TEST_P(UndoHistory, EveryStepUndoneAndRedoneIsTheFormItsWholeSnapshotSays) {
    const TCase& Case = GetParam();
    if (!fs::exists(Case.File)) GTEST_SKIP() << Case.File << " is not there";
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    Application->Reset();
    statmach::RegisterStatmachClasses();
    auto* Form = new TForm(Application);
    Form->SetBounds(0, 0, 900, 700);
    {
        TFormDesigner D(Form);
        D.Open(testing_support::ReadFile(Case.File));
        TSessionPlayer Player(Form, D, Case.Seed);
        const std::string OpenedText = WriteComponentToText(Form, &D.Stored());
        // The snapshots of the steps as the whole form gave them, and the step shown.
        std::vector<std::string> Steps{Player.Snapshot()};
        size_t At = 0;
        bool Moving = false;
        D.OnModified = [&] {
            if (Moving) return;
            Steps.resize(At + 1);
            Steps.push_back(Player.Snapshot());
            ++At;
        };
        auto Undo = [&] {
            const std::vector<std::string> Selected = SelectedNames(D);
            Moving = true;
            const bool Done = D.Undo();
            Moving = false;
            if (Done) --At;
            // What was selected and is still there stays selected.
            std::vector<std::string> Kept;
            for (const std::string& N : Selected)
                if (N == Form->Name() || Form->FindComponent(N)) Kept.push_back(N);
            EXPECT_EQ(SelectedNames(D), Kept);
            return Done;
        };
        auto Redo = [&] {
            Moving = true;
            const bool Done = D.Redo();
            Moving = false;
            if (Done) ++At;
            return Done;
        };
        // The form now, and the form as the history holds it, are the snapshot of the step shown.
        auto Check = [&](const std::string& Where) {
            const std::string Now = Player.Snapshot(), Held = D.HistoryStream();
            EXPECT_TRUE(Now == Steps[At]) << Case.Name << ": " << Where << "\n" << Difference(Now, Steps[At]);
            EXPECT_TRUE(Held == Steps[At]) << Case.Name << ": the history's form " << Where << "\n"
                                           << Difference(Held, Steps[At]);
            return Now == Steps[At] && Held == Steps[At];
        };
        for (int I = 0; I < Case.Actions; ++I) {
            switch (Player.Act()) {
            case TSessionPlayer::aUndo: Undo(); break;
            case TSessionPlayer::aRedo: Redo(); break;
            default: break;
            }
            ASSERT_TRUE(Check("after action " + std::to_string(I)));
        }
        // Every step back, then every step forward.
        while (At > 0) {
            const size_t Want = At - 1;
            ASSERT_TRUE(Undo()) << Case.Name << ": step " << At;
            ASSERT_EQ(At, Want);
            ASSERT_TRUE(Check("undone to step " + std::to_string(At)));
        }
        EXPECT_FALSE(D.CanUndo());
        EXPECT_EQ(WriteComponentToText(Form, &D.Stored()), OpenedText) << Case.Name << ": saved when all is undone";
        while (At + 1 < Steps.size()) {
            ASSERT_TRUE(Redo()) << Case.Name << ": step " << At + 1;
            ASSERT_TRUE(Check("redone to step " + std::to_string(At)));
        }
        EXPECT_FALSE(D.CanRedo());
        EXPECT_GT(Steps.size(), 10u) << Case.Name << ": the session made too few steps to say anything";
    }
    TObject::Free(Form);
    Application->Reset();
}

const std::string Corpus = STATMACH_CORPUS_DIR;

INSTANTIATE_TEST_SUITE_P(
    Sessions, UndoHistory,
    ::testing::Values(TCase{"demo, seed 1", STATMACH_DEMO_DFM, 1, 250},
                      TCase{"demo, seed 2", STATMACH_DEMO_DFM, 2, 250},
                      TCase{"demo, seed 3", STATMACH_DEMO_DFM, 3, 400},
                      TCase{"every kind", STATMACH_TEST_DATA "/designer/every-kind.dfm", 4, 250},
                      TCase{"corpus text", Corpus + "/text/project-jedi__jvcl__JvTranslatorMainFormU.xfm", 5, 250},
                      TCase{"corpus text, seed 6", Corpus + "/text/TurboPack__SynEdit__SynEditOptionsDialog.dfm", 6, 250},
                      TCase{"corpus binary", Corpus + "/binary/TurboPack__AsyncPro__AboutDlg.dfm", 7, 250}),
    [](const ::testing::TestParamInfo<TCase>& Info) { return "Case" + std::to_string(Info.index); });

} // namespace
