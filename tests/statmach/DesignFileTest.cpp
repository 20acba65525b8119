// Form files at design time: nothing in a file is lost by opening it. Events
// keep their method names, the root keeps its class name, classes that are
// not registered and properties that are not published are kept in their
// places, and a form saved without edits is the text the converter writes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "MachineFixture.h"
#include "platform/Designer.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/FormData.h"
#include "common/TestSupport.h"

using namespace statmach;
using namespace statmach::testing;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

// A form opened in design mode, as the designer program opens a file.
class DesignFileTest : public MachineTest {
protected:
    // The classes are registered before any test opens a file; a class that is not registered
    // would be read as a placeholder. Root is a form of its own, so opening a file leaves the
    // fixture's Form and Machine alone.
    void SetUp() override {
        MachineTest::SetUp();
        RegisterStatmachClasses();
        Root = new TForm(Application);
        Designer = std::make_unique<TFormDesigner>(Root);
    }
    // The designer works on Root, so it goes first, then the form, and last what the base fixture
    // set up.
    void TearDown() override {
        Designer.reset();
        TObject::Free(Root);
        MachineTest::TearDown();
    }
    void Open(std::string_view Data) { Designer->Open(Data); }
    // What the converter writes for the same file.
    static std::string Converted(std::string_view Data) {
        // Both kinds end as text. A binary form loses its resource header before conversion; a
        // text form is parsed and written again, so the comparison is with the converter's own
        // layout and not with the raw file.
        return IsBinaryForm(Data) ? BinaryFormToText(StripResourceHeader(Data)) : WriteTextForm(ReadTextForm(Data));
    }

    TForm* Root = nullptr;
    std::unique_ptr<TFormDesigner> Designer;
};

} // namespace

TEST_F(DesignFileTest, TheDemoFormWrittenBackIsByteIdenticalToItself) {
    std::string File = ReadFile(STATMACH_DEMO_DFM);
    ASSERT_FALSE(File.empty());
    Open(File);
    // The stored records are passed along because the components cannot supply everything: an
    // event's method name, for one, exists only there.
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()), File);
    auto* Node = dynamic_cast<TStateNode*>(Root->FindComponent("StateNode1"));
    ASSERT_NE(Node, nullptr);
    EXPECT_FALSE(Node->OnEnterState.Assigned()) << "no event is bound to code at design time";
    const TStoredComponent* Stored = Designer->Stored().Find(Node);
    ASSERT_NE(Stored, nullptr);
    // An event is stored as an identifier, so both the kind of value and its text are compared.
    // Named stays false if the entry is absent.
    bool Named = false;
    for (const auto& E : Stored->Entries)
        if (E.Name() == "OnEnterState") Named = E.Read().Type == vaIdent && E.Read().Bytes == "StateNode1EnterState";
    EXPECT_TRUE(Named) << "the event keeps the method name the file gives";
}

TEST_F(DesignFileTest, TheRecordOfADeletedComponentGoesWithItAndComesBackWithItsUndo) {
    std::string File = ReadFile(STATMACH_DEMO_DFM);
    Open(File);
    // Taken after opening, so the later counts are compared with what this file gave and not with
    // a fixed number.
    const size_t Records = Designer->Stored().Count();
    auto* Node = Root->FindComponent("StateNode1");
    ASSERT_NE(Node, nullptr);
    Designer->Select(Node);
    Designer->DeleteSelection();
    EXPECT_EQ(Designer->Stored().Count(), Records - 1);
    Designer->Undo();
    EXPECT_EQ(Designer->Stored().Count(), Records);
    // An equal count would not show that the right record came back in the right place; the equal
    // text does.
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()), File);
}

TEST_F(DesignFileTest, AnEditKeepsTheRestOfTheFileAsItWas) {
    std::string File = ReadFile(STATMACH_DEMO_DFM);
    Open(File);
    auto* Node = dynamic_cast<TStateNode*>(Root->FindComponent("StateNode1"));
    Designer->Select(Node);
    Designer->MoveSelection(8, 0);
    std::string Saved = WriteComponentToText(Root, &Designer->Stored());
    std::string Want = File;
    // The search text is 46 characters long (30 for the object line, 16 for the indented Left
    // line), which is the length replaced below. Left goes from 18 to 26 with the move by 8.
    size_t At = Want.find("object StateNode1: TStateNode\n      Left = 18\n");
    ASSERT_NE(At, std::string::npos);
    Want.replace(At, 46, "object StateNode1: TStateNode\n      Left = 26\n");
    EXPECT_EQ(Saved, Want) << "one number changed, nothing else";
    Designer->Undo();
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()), File);
}

// The records point into the parsed form and keep it; reading the form
// again (an undo) must let the earlier one go, or every undo of a large form
// would keep another copy of it.
TEST_F(DesignFileTest, AnUndoLetsTheFormParsedBeforeGo) {
    std::string File = ReadFile(STATMACH_DEMO_DFM);
    Open(File);
    ASSERT_NE(Designer->Stored().Find(Root), nullptr);
    // A weak pointer watches the parsed form without keeping it alive. A shared one would itself
    // hold the form, and the check after the undo could not succeed.
    std::weak_ptr<const TFormObject> First = Designer->Stored().Find(Root)->Data;
    ASSERT_FALSE(First.expired()) << "the records keep what they point into";
    Designer->Select(Root->FindComponent("StateNode1"));
    // The move gives Undo something to take back, and it is the undo that reads the form again.
    Designer->MoveSelection(8, 0);
    Designer->Undo();
    EXPECT_TRUE(First.expired());
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()), File);
}

TEST_F(DesignFileTest, UnknownClassesAndPropertiesAreKeptInTheirPlaces) {
    const std::string File = "object Dialog: TMyDialog\n"
                             "  Left = 10\n"
                             "  BorderStyle = bsDialog\n"
                             "  ClientWidth = 200\n"
                             "  OnCreate = FormCreate\n"
                             "  object Grid: TStringGrid\n"
                             "    Left = 8\n"
                             "    Top = 16\n"
                             "    Width = 100\n"
                             "    Height = 40\n"
                             "    Options = [goEditing]\n"
                             "    object Inner: TButton\n"
                             "      Caption = 'Inside'\n"
                             "    end\n"
                             "  end\n"
                             "  object OK: TButton\n"
                             "    Left = 120\n"
                             "    Top = 8\n"
                             "    Width = 60\n"
                             "    Height = 25\n"
                             "    Caption = 'OK'\n"
                             "    Glyph.Data = {\n"
                             "      0A0B}\n"
                             "    TabOrder = 1\n"
                             "  end\n"
                             "end\n";
    // The text mixes a root class of its own, an unregistered class that holds a child, and a
    // binary property. It is already in the converter's layout, so it can be compared as it
    // stands.
    Open(File);
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()), File);
    auto* Grid = dynamic_cast<TControl*>(Root->FindComponent("Grid"));
    ASSERT_NE(Grid, nullptr) << "a placeholder stands for the unknown class";
    // The placeholder is a real control with the bounds from the file, which is why it can be
    // selected and moved like any other.
    EXPECT_EQ(Grid->BoundsRect(), Bounds(8, 16, 100, 40));
    Designer->Select(Grid);
    Designer->MoveSelection(0, 4);
    // Top goes from 16 to 20. The properties around it keep their order, and the child inside the
    // grid is still written.
    std::string Moved = WriteComponentToText(Root, &Designer->Stored());
    EXPECT_NE(Moved.find("    Top = 20\n    Width = 100\n"), std::string::npos) << Moved;
    EXPECT_NE(Moved.find("    object Inner: TButton\n"), std::string::npos) << "what it holds is kept";
    // Grid is still selected from the move. Searching for its name also covers the class name
    // TStringGrid, so nothing of its object line may remain.
    Designer->DeleteSelection();
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()).find("Grid"), std::string::npos);
    // Two steps are taken back, newest first: the deletion, then the move.
    Designer->Undo();
    Designer->Undo();
    EXPECT_EQ(WriteComponentToText(Root, &Designer->Stored()), File);
}

TEST_F(DesignFileTest, EveryCorpusFormOpensAndIsWrittenBackAsTheConverterWritesIt) {
    fs::path Corpus = fs::path(STATMACH_CORPUS_DIR);
    if (!fs::is_directory(Corpus)) GTEST_SKIP() << "the form corpus is not beside the repository (" << Corpus << ")";
    int32_t Files = 0;
    // Both subdirectories have to exist once the corpus does, as directory_iterator throws for a
    // path that is missing.
    for (const char* Kind : {"text", "binary"})
        for (const auto& E : fs::directory_iterator(Corpus / Kind)) {
            if (!E.is_regular_file()) continue;
            std::string Data = ReadFile(E.path());
            TForm* Fresh = new TForm(Application);
            TFormDesigner Designing(Fresh);  // the form goes first: the designer lets go of it
            // The exception is caught for each file, so one bad form is reported by name and the
            // rest are still tested.
            try {
                // Reads straight into the form with the designer's records, without
                // Designer->Open, so reading and writing are tested apart from the rest of the
                // designer.
                ReadComponentFromData(Fresh, Data, &Designing.Stored());
                EXPECT_EQ(WriteComponentToText(Fresh, &Designing.Stored()), Converted(Data)) << E.path().filename();
            } catch (const Exception& X) {
                ADD_FAILURE() << E.path().filename() << ": " << X.Message();
            }
            TObject::Free(Fresh);
            ++Files;
        }
    // Without this, an empty corpus would pass with nothing compared.
    EXPECT_GT(Files, 0);
}
