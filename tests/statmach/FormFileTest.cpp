// Diagrams in form files: the demo's form description, "Connectors", the
// published properties of every kind, and refused input.

#include "Unit1.h"
#include "common/Hex.h"
#include "MachineFixture.h"

#include "platform/Controls/StdCtrls.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

namespace {

// A form that publishes nothing, for diagrams made in the tests.
class TPlainForm : public TForm {
    // Only a registered class can be named in the form text; the matching registration below gives
    // it its published members.
    PLATFORM_CLASS(TPlainForm, TForm)

protected:
    ~TPlainForm() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TForm::TForm;
    // Does nothing. It is here so that a form text can name a published method for an event, as in
    // OnEnterState = Handler.
    void Handler(TObject*) {}
};

// Publishes the method but no fields, so the reader binds nothing by name and the tests look
// components up with FindComponent.
PLATFORM_IMPLEMENT_CLASS(TPlainForm, C.Method("Handler", &TPlainForm::Handler);)

// A form class whose registration misspells one of its fields (Machin).
class TTypoForm : public TForm {
    PLATFORM_CLASS(TTypoForm, TForm)

protected:
    ~TTypoForm() override = default;

public:
    using TForm::TForm;
    TStateMachine* Machine = nullptr;
    // The tests' form text has a component Machine and none called Machin, so this field cannot be
    // bound. It starts as null, as does the correct one.
    TStateMachine* Machin = nullptr;
};

PLATFORM_IMPLEMENT_CLASS(TTypoForm, C.Field("Machine", &TTypoForm::Machine); C.Field("Machin", &TTypoForm::Machin);)

class FormFileTest : public ::testing::Test {
protected:
    // The classes must be registered before a test reads a form, because the reader creates
    // components by class name. The window system is replaced for each test, so message boxes from
    // an earlier one are not seen.
    void SetUp() override {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        RegisterStatmachClasses();
        RegisterUnit1();
    }
    void TearDown() override {
        // Messages still waiting, for example from a machine made active by a test, are worked off
        // before the application is reset.
        Application->ProcessMessages();
        Application->Reset();
    }

    // Reads Text (a whole form) into a new plain form; the caller frees it.
    static TPlainForm* Load(const std::string& Text) {
        // Made without an owner, so nobody else frees it. If reading fails, the form is freed here
        // and the exception passed on, and the caller gets either a finished form or an exception.
        auto* Form = new TPlainForm(nullptr);
        try {
            ReadComponentFromData(Form, Text);
        } catch (...) {
            TObject::Free(Form);
            throw;
        }
        return Form;
    }
    static std::string Diagram(const std::string& Controls) {
        return "object Form1: TPlainForm\n  object Machine: TStateMachine\n" + Controls + "  end\nend\n";
    }
    // Puts position and message into one string for comparison, with "line" for text forms and
    // "byte" for binary ones. Other exception types are not caught and fail the test by
    // themselves.
    static std::string ErrorOf(const std::string& Text) {
        try {
            TObject::Free(Load(Text));
        } catch (const EReadError& E) {
            return (E.IsLine() ? "line " : "byte ") + std::to_string(E.Where()) + ": " + E.Message();
        }
        return "(nothing raised)";
    }
};

} // namespace

TEST_F(FormFileTest, DemoFormBuildsTheDiagram) {
    // Owned by the application, but freed at the end of the test all the same, so nothing is left
    // for the reset.
    auto* F = new TFormDemo(Application);
    F->ReadFormResource();
    EXPECT_EQ(F->Name(), "FormDemo");
    EXPECT_EQ(F->Caption(), "Minimal StateMachine Demo");
    EXPECT_EQ(F->ClientWidth(), 378);
    EXPECT_EQ(F->ClientHeight(), 265);
    EXPECT_EQ(F->Font()->Name(), "Arial");
    EXPECT_EQ(F->Font()->Height(), -11);
    EXPECT_EQ(F->Position(), poDefaultPosOnly);
    EXPECT_EQ(F->TextHeight(), 14);
    EXPECT_TRUE(F->ShowHint());

    TStateMachine* M = F->StateMachine1;
    ASSERT_NE(M, nullptr) << "fields are bound by name";
    EXPECT_EQ(M->Parent(), F);
    EXPECT_EQ(M->BoundsRect(), (TRect{0, 0, 378, 265}));
    EXPECT_EQ(M->Align(), alClient);
    EXPECT_EQ(M->Options(), (TStateMachineOptions{soInteractive, soVerifyTransitions}));
    EXPECT_FALSE(M->Visible()) << "created hidden; the form file does not change that";
    EXPECT_FALSE(M->Active());
    EXPECT_EQ(M->State(), F->StateStart1);
    EXPECT_FALSE(M->ComponentState().Contains(csLoading));
    // Ten state controls and six inputs, the rows of the two tables below.
    EXPECT_EQ(M->ControlCount(), 16);

    EXPECT_EQ(F->StateNode1->DefaultTransition(), F->StateTransitionLoop);
    EXPECT_EQ(F->StateTransition1->FromState(), F->StateBoolean1);
    EXPECT_EQ(F->StateTransition1->ToState(), F->StateNode2);
    EXPECT_EQ(F->StateNode2->DefaultTransition(), F->StateNode1);
    EXPECT_EQ(F->StateBoolean1->TrueState(), F->StateTransition1);
    EXPECT_EQ(F->StateBoolean1->FalseState(), F->StateLink1);
    EXPECT_TRUE(F->StateBoolean1->DefaultState());
    EXPECT_EQ(F->StateNode3->DefaultTransition(), F->StateNode1);
    // The outgoing link has the other link as its destination, but its connector has no target:
    // the jump between the pair is not drawn as a line. The incoming link is the one that leads on
    // to a real state.
    EXPECT_EQ(F->StateLink1->Destination(), F->StateLink2);
    EXPECT_EQ(F->StateLink1->Direction(), ldOutgoing);
    EXPECT_EQ(F->StateLink1->LinkConnector()->Target(), nullptr);
    EXPECT_EQ(F->StateLink2->Destination(), F->StateNode3);
    EXPECT_EQ(F->StateLink2->Direction(), ldIncoming);
    EXPECT_EQ(F->StateStart1->DefaultTransition(), F->StateNode1);
    EXPECT_EQ(F->StateTransitionLoop->FromState(), F->StateNode1);
    EXPECT_EQ(F->StateTransitionLoop->ToState(), F->StateBoolean1);
    EXPECT_EQ(F->StateNodeReset->DefaultTransition(), F->StateStart1);

    // One row per state control in the order of the form file. The pairs are path and offset of
    // each connector, so their number is checked too: one for a node, two for a decision or a
    // transition.
    struct {
        TStateControl* Control;
        TRect Bounds;
        const char* Caption;
        std::vector<std::pair<TStatePath, int32_t>> Connectors;
    } Rows[] = {
        {F->StateNode1, Bounds(18, 60, 72, 33), "Read page", {{spAuto, 0}}},
        {F->StateTransition1, Bounds(131, 152, 74, 37), "Lick finger", {{spAuto, 0}, {spAuto, 0}}},
        {F->StateNode2, Bounds(124, 92, 69, 35), "Turn page", {{spAuto, 0}}},
        {F->StateBoolean1, Bounds(8, 152, 93, 47), "More pages?", {{spTopLeft, 0}, {spTopLeft, 0}}},
        {F->StateNode3, Bounds(124, 50, 69, 35), "Get new book", {{spAuto, 0}}},
        {F->StateLink1, Bounds(116, 214, 33, 33), "A", {{spDirect, 0}}},
        {F->StateLink2, Bounds(208, 80, 21, 21), "A", {{spTopLeft, 0}}},
        {F->StateStart1, Bounds(20, 12, 69, 33), "Start", {{spAuto, 0}}},
        {F->StateTransitionLoop, Bounds(28, 108, 53, 29), "Think...", {{spAuto, 0}, {spAuto, 0}}},
        {F->StateNodeReset, Bounds(128, 8, 53, 33), "Reset", {{spAuto, 0}}},
    };
    // The index serves both the table and the machine's children, which ties the order of creation
    // to the order in the file. The inputs come after these ten and are checked without an index.
    for (int I = 0; I < 10; ++I) {
        const auto& R = Rows[I];
        ASSERT_NE(R.Control, nullptr) << I;
        EXPECT_EQ(M->Controls(I), R.Control) << "created in the table's order";
        EXPECT_EQ(R.Control->BoundsRect(), R.Bounds) << R.Caption;
        EXPECT_EQ(R.Control->GetHint(), R.Caption);
        ASSERT_EQ(R.Control->ConnectorCount(), static_cast<int32_t>(R.Connectors.size())) << R.Caption;
        for (size_t K = 0; K < R.Connectors.size(); ++K) {
            EXPECT_EQ(R.Control->Connectors(static_cast<int32_t>(K))->Path(), R.Connectors[K].first) << R.Caption;
            EXPECT_EQ(R.Control->Connectors(static_cast<int32_t>(K))->Offset(), R.Connectors[K].second) << R.Caption;
        }
    }
    struct {
        TControl* Control;
        TRect Bounds;
        const char* Caption;
        int32_t TabOrder;
    } Inputs[] = {
        {F->Button1, Bounds(240, 10, 75, 25), "Start", 0},        {F->Button2, Bounds(240, 82, 75, 25), "Continue", 1},
        {F->Button3, Bounds(240, 38, 75, 25), "Stop", 2},         {F->CheckBoxStep, Bounds(240, 122, 97, 17), "Single Step", 3},
        {F->CheckBoxReset, Bounds(240, 138, 97, 17), "Reset", 4}, {F->CheckBoxBomb, Bounds(240, 154, 97, 17), "Make exception", 5},
    };
    for (const auto& I : Inputs) {
        ASSERT_NE(I.Control, nullptr);
        EXPECT_EQ(I.Control->Parent(), M);
        EXPECT_EQ(I.Control->BoundsRect(), I.Bounds) << I.Caption;
        EXPECT_EQ(I.Control->Caption(), I.Caption);
        EXPECT_EQ(static_cast<TWinControl*>(I.Control)->TabOrder(), I.TabOrder) << I.Caption;
    }
    EXPECT_FALSE(F->CheckBoxStep->Checked());

    // Every event is bound to the handler of its name.
    EXPECT_EQ(F->OnShow, TNotifyEvent(F, &TFormDemo::FormShow));
    EXPECT_EQ(F->OnClose, TCloseEvent(F, &TFormDemo::FormClose));
    EXPECT_EQ(F->Button1->OnClick, TNotifyEvent(F, &TFormDemo::Button1Click));
    EXPECT_EQ(F->Button2->OnClick, TNotifyEvent(F, &TFormDemo::Button2Click));
    EXPECT_EQ(F->Button3->OnClick, TNotifyEvent(F, &TFormDemo::Button3Click));
    EXPECT_EQ(F->CheckBoxStep->OnClick, TNotifyEvent(F, &TFormDemo::CheckBoxStepClick));
    EXPECT_EQ(M->OnChangeState, TChangeStateEvent(F, &TFormDemo::StateMachine1ChangeState));
    EXPECT_EQ(M->OnException, TStateExceptionEvent(F, &TFormDemo::StateMachine1Exception));
    EXPECT_EQ(F->StateBoolean1->OnEnterState, TBooleanStateEvent(F, &TFormDemo::StateBoolean1EnterState));
    EXPECT_EQ(F->StateNodeReset->OnEnterState, TNotifyEvent(F, &TFormDemo::StateNodeResetEnterState));
    EXPECT_EQ(F->StateNode2->OnEnterState, TNotifyEvent(F, &TFormDemo::StateNode2EnterState));
    EXPECT_EQ(F->StateTransitionLoop->OnTransition, TNotifyEvent(F, &TFormDemo::StateTransitionLoopTransition));
    EXPECT_EQ(F->StateNode3->OnEnterState, TNotifyEvent(F, &TFormDemo::StateNode3EnterState));
    EXPECT_EQ(F->StateNode1->OnEnterState, TNotifyEvent(F, &TFormDemo::StateNode1EnterState));
    EXPECT_EQ(F->StateStart1->OnEnterState, TNotifyEvent(F, &TFormDemo::StateStart1EnterState));
    // An event the form file does not mention has to stay empty.
    EXPECT_FALSE(F->CheckBoxReset->OnClick.Assigned());
    EXPECT_FALSE(F->StateNode1->OnExitState.Assigned());
    TObject::Free(F);
}

TEST_F(FormFileTest, DemoFormWritesTheConnectorsBytesOfNodeAndDecision) {
    auto* F = new TFormDemo(Application);
    F->ReadFormResource();
    std::string Stream = WriteComponentToBinary(F);
    // Property names are stored with their length in front, here 10. The literal is in two parts
    // because the C that follows would otherwise be read as another digit of the hexadecimal
    // escape.
    std::string Name = "\x0A" "Connectors";
    // Finds the component by class and name, each with its length byte, and then the first
    // Connectors after it. Searching for the property alone would find that of the first control
    // in the stream.
    auto After = [&](const std::string& Component) {
        size_t At = Stream.find(Component);
        size_t Property = Stream.find(Name, At);
        return Hex(Stream.substr(Property + Name.size(), 10));
    };
    // 01 opens the list, each 02 announces a one-byte number and 00 closes it: path 0, offset 0.
    // Ten bytes reach past the end of a node's list, so the text is cut to 17 characters, which is
    // six bytes with their spaces.
    EXPECT_EQ(After("\x0ATStateNode\x0AStateNode1").substr(0, 17), "01 02 00 02 00 00");
    // Two connectors, so four numbers: path 4, offset 0, and the same again. With the opening and
    // the closing byte that makes exactly the ten bytes fetched.
    EXPECT_EQ(After("\x0DTStateBoolean\x0DStateBoolean1"), "01 02 04 02 00 02 04 02 00 00");
    // What the form writes reads back as the same form.
    auto* Copy = new TFormDemo(nullptr);
    // The copy has no owner and is read from the stream just written. Writing it once more must
    // give the same bytes, which covers every stored property without naming them.
    ReadComponentFromData(Copy, Stream);
    EXPECT_EQ(WriteComponentToBinary(Copy), Stream);
    TObject::Free(Copy);
    TObject::Free(F);
}

TEST_F(FormFileTest, DefaultsAreNotWrittenAndOptionsAlwaysAre) {
    // NextState is accepted on reading, but the text below shows the link written as
    // DefaultTransition. S is declared after N, so the reference can be resolved only once the
    // later controls have been read.
    TPlainForm* F = Load(Diagram("    object N: TStateNode\n      NextState = S\n    end\n"
                                 "    object B: TStateBoolean\n    end\n"
                                 "    object S: TStateStop\n    end\n"
                                 "    object L: TStateLink\n    end\n"));
    EXPECT_TRUE(Headless().Messages().empty()) << "NextState read from a file shows no box";
    std::string Text = WriteComponentToText(F);
    // What is missing matters as much as what is there: DefaultState, Active and Visible stand at
    // their defaults and do not appear. State = N was not in the input; N became the state as the
    // first one read. The stop state has no connectors, so it writes no list.
    EXPECT_EQ(Text, "object Form1: TPlainForm\n"
                    "  Left = 0\n  Top = 0\n  ClientWidth = 320\n  ClientHeight = 240\n"
                    "  Color = clBtnFace\n  OldCreateOrder = False\n  PixelsPerInch = 96\n  TextHeight = 13\n"
                    "  object Machine: TStateMachine\n"
                    "    Left = 0\n    Top = 0\n    Width = 185\n    Height = 41\n"
                    "    State = N\n"
                    "    Options = [soVerifyTransitions]\n"
                    "    object N: TStateNode\n"
                    "      Left = 0\n      Top = 0\n      Width = 69\n      Height = 41\n"
                    "      DefaultTransition = S\n"
                    "      Connectors = (\n        0\n        0)\n"
                    "    end\n"
                    "    object B: TStateBoolean\n"
                    "      Left = 0\n      Top = 0\n      Width = 69\n      Height = 41\n"
                    "      Connectors = (\n        0\n        0\n        0\n        0)\n"
                    "    end\n"
                    "    object S: TStateStop\n"
                    "      Left = 0\n      Top = 0\n      Width = 69\n      Height = 41\n"
                    "    end\n"
                    "    object L: TStateLink\n"
                    "      Left = 0\n      Top = 0\n      Width = 41\n      Height = 41\n"
                    "      Direction = ldOutgoing\n"
                    "      Connectors = (\n        0\n        0)\n"
                    "    end\n"
                    "  end\n"
                    "end\n");
    auto* B = static_cast<TStateBoolean*>(F->FindComponent("B"));
    auto* M = static_cast<TStateMachine*>(F->FindComponent("Machine"));
    // Each value is moved off its default so that it has to appear now. Options is emptied
    // instead, to show that even the empty set is written.
    B->SetDefault(false);
    M->SetActive(true);
    M->SetOptions({});
    Text = WriteComponentToText(F);
    EXPECT_NE(Text.find("DefaultState = False"), std::string::npos);
    EXPECT_NE(Text.find("Active = True"), std::string::npos);
    EXPECT_NE(Text.find("Options = []"), std::string::npos);
    TObject::Free(F);
}

TEST_F(FormFileTest, ConnectorsEdgeCases) {
    // The list is read in pairs of path and offset, one pair per connector. Pairs that are missing
    // leave a connector at 0 and 0, and values beyond the last connector are skipped. Of the path
    // only the low eight bits count: 260 is 256 + 4 and gives 4.
    struct {
        const char* Kind;
        const char* Values;
        std::vector<std::pair<int, int32_t>> Expected;
    } Cases[] = {
        {"TStateNode", "(\n 2\n 7\n 9)", {{2, 7}}},                           // one surplus value
        {"TStateNode", "(\n 2\n 7\n 9\n 10)", {{2, 7}}},                      // two surplus values
        {"TStateNode", "(\n 3\n 5\n 1\n 2\n 3)", {{3, 5}}},                   // three
        {"TStateBoolean", "(\n 5\n -3)", {{5, -3}, {0, 0}}},                  // fewer values
        {"TStateTransition", "()", {{0, 0}, {0, 0}}},                        // empty
        {"TStateStop", "(\n 1\n 2\n 3)", {}},                                 // a stray property
        {"TStateLink", "(\n 4\n -128)", {{4, -128}}},
        {"TStateNode", "(\n 260\n 1)", {{4, 1}}},                             // the low eight bits of the path
    };
    for (const auto& C : Cases) {
        TPlainForm* F = Load(Diagram(std::string("    object X: ") + C.Kind +
                                     "\n      Left = 5\n      Top = 6\n      Connectors = " + C.Values + "\n    end\n"));
        auto* X = static_cast<TStateControl*>(F->FindComponent("X"));
        // An ASSERT, because the loop below indexes the connectors by the expected list. For the
        // stop state the list is empty and the count must be 0.
        ASSERT_EQ(X->ConnectorCount(), static_cast<int32_t>(C.Expected.size())) << C.Kind;
        for (size_t I = 0; I < C.Expected.size(); ++I) {
            EXPECT_EQ(int(X->Connectors(static_cast<int32_t>(I))->Path()), C.Expected[I].first) << C.Kind << C.Values;
            EXPECT_EQ(X->Connectors(static_cast<int32_t>(I))->Offset(), C.Expected[I].second) << C.Kind << C.Values;
        }
        TObject::Free(F);
    }
}

TEST_F(FormFileTest, OffsetsOfEveryWidthSurviveTheBoundsReset) {
    // Both sides of the limits of one and two bytes: -128 and 127 still fit in one byte, -129 and
    // 128 need two, and -32769 and 32768 need four.
    for (int32_t Offset : {-128, 127, -129, 128, -32768, 32767, -32769, 32768}) {
        auto* Form = new TPlainForm(nullptr);
        auto* M = new TStateMachine(Form);
        M->SetName("Machine");
        M->SetParent(Form);
        auto* N = new TStateNode(Form);
        N->SetName("N");
        N->SetParent(M);
        // The bounds must come before the offset, since SetBounds resets the offsets to 0. The
        // file has the same order, with the bounds first and Connectors after them.
        N->SetBounds(10, 20, 69, 41);
        N->DefaultConnector()->SetOffset(Offset);
        N->DefaultConnector()->SetPath(spRightBottom);
        std::string Stream = WriteComponentToBinary(Form);
        // The writer picks the narrowest encoding: 02 for one byte, 03 for two and 04 for four. An
        // offset of 128, for example, is expected as 03.
        std::string Expected = Offset >= -128 && Offset <= 127 ? "02" : Offset >= -32768 && Offset <= 32767 ? "03" : "04";
        // Steps over the length byte and the ten letters to the value itself. There 01 opens the
        // list, 02 05 is the path in one byte, and the fourth byte is the type of the offset.
        size_t At = Stream.find("\x0A" "Connectors") + 11;
        EXPECT_EQ(Hex(Stream.substr(At, 4)), "01 02 05 " + Expected) << Offset;
        TObject::Free(Form);

        // A fresh form, after the first one has been freed, so the offset can have come only from
        // the stream.
        auto* Back = new TPlainForm(nullptr);
        ReadComponentFromData(Back, Stream);
        auto* Read = static_cast<TStateNode*>(Back->FindComponent("N"));
        EXPECT_EQ(Read->DefaultConnector()->Offset(), Offset) << "read after the bounds, so not reset";
        EXPECT_EQ(Read->DefaultConnector()->Path(), spRightBottom);
        TObject::Free(Back);
    }
}

TEST_F(FormFileTest, WiderIntegerEncodingsAreReadToo) {
    TFormObject Form = ReadTextForm(Diagram("    object N: TStateNode\n      Connectors = (\n 1\n 2)\n    end\n"));
    // The tree is form, machine, node, and the node's only property is Connectors. The types are
    // changed here because small numbers would otherwise be written in one byte, so the wider
    // forms would not come up.
    auto& Values = Form.Children[0].Children[0].Properties[0].Value.Items;
    Values[0].Type = vaInt32;  // 1 stored in four bytes
    Values[1].Type = vaInt16;
    auto* F = new TPlainForm(nullptr);
    // Goes through the binary writer, which keeps the types set above; the values themselves are
    // still 1 and 2.
    ReadComponentFromData(F, WriteBinaryForm(Form));
    auto* N = static_cast<TStateNode*>(F->FindComponent("N"));
    EXPECT_EQ(N->DefaultConnector()->Path(), spDirect);
    EXPECT_EQ(N->DefaultConnector()->Offset(), 2);
    TObject::Free(F);
}

TEST_F(FormFileTest, RefusedFormsSayWhatWhichPropertyAndWhere) {
    struct {
        std::string Text;
        const char* Error;
    } Cases[] = {
        {Diagram("    object X: TStateNode\n      Connectors = (\n        'text')\n    end\n"),
         "line 4: Error reading X.Connectors: Invalid property value"},
        {Diagram("    object X: TStateNode\n      Connectors = (\n        4)\n    end\n"),
         "line 4: Error reading X.Connectors: Invalid property value"},
        {Diagram("    object X: TStateNode\n      Connectors = 5\n    end\n"),
         "line 4: Error reading X.Connectors: Invalid property value"},
        {Diagram("    object X: TStateWidget\n    end\n"), "line 3: Class TStateWidget not found: no class of that name is registered "
                                                             "(statmach::RegisterStatmachClasses() registers the components and "
                                                             "the platform's classes; a class of your own, platform::RegisterClass)"},
        {Diagram("    object X: TStateNode\n      Colour = clRed\n    end\n"),
         "line 4: Error reading X.Colour: Property Colour does not exist"},
        {Diagram("    object X: TStateNode\n      DefaultTransition = Nowhere\n    end\n"),
         "line 4: Error reading X.DefaultTransition: the component Nowhere is not in the form"},
        {Diagram("    object X: TStateNode\n      Left = 'ten'\n    end\n"),
         "line 4: Error reading X.Left: Invalid property value"},
        {Diagram("    object X: TStateLink\n      Direction = ldSideways\n    end\n"),
         "line 4: Error reading X.Direction: Invalid property value"},
        {Diagram("    object X: TStateNode\n      OnEnterState = Missing\n    end\n"),
         "line 4: Error reading X.OnEnterState: the method Missing is not published by TPlainForm"},
        {Diagram("    object X: TStateNode\n    end\n    object X: TStateNode\n    end\n"),
         "line 5: Error reading X: A component named X already exists"},
        {"object Form1: TPlainForm\n  object X: TStateNode\n  end\nend\n",
         "line 2: Error reading X: TStateNode must have a TStateMachine as parent"},
        {Diagram("    object X: TStateTransition\n      ToState = Machine\n    end\n"),
         "line 4: Error reading X.ToState: Machine is a TStateMachine, not a TStateControl"},
        {"object Form1: TButton\nend\n", "line 1: the form file holds a TButton, not a TPlainForm"},
        {"object Form1: TOtherForm\nend\n",
         "line 1: the form file holds a TOtherForm, not a TPlainForm, and no class of that name is registered "
         "(statmach::RegisterStatmachClasses() registers the components and the platform's classes; a class of "
         "your own, platform::RegisterClass)"},
        // Out of the property's range: refused, never wrapped round or dropped.
        {Diagram("    object X: TStateNode\n      Left = 4294967306\n    end\n"),
         "line 4: Error reading X.Left: 4294967306 is out of range (-2147483648 to 2147483647)"},
        {Diagram("    object X: TStateNode\n      Top = -9223372036854775808\n    end\n"),
         "line 4: Error reading X.Top: -9223372036854775808 is out of range (-2147483648 to 2147483647)"},
        {Diagram("    object X: TStateNode\n      Left = 1e308\n    end\n"),
         "line 4: Error reading X.Left: Left holds whole numbers, not a fraction or a number this large"},
    };
    // The range cases have to show the number as written. 4294967306 is 2^32 + 10, so cutting it
    // to 32 bits would quietly place the control at 10.
    for (const auto& C : Cases) EXPECT_EQ(ErrorOf(C.Text), C.Error) << C.Text;
}

TEST_F(FormFileTest, AFieldTheFormDoesNotHaveIsNamedNotLeftNil) {
    auto* F = new TTypoForm(nullptr);
    // The reader must throw here; the ADD_FAILURE after the call catches the case where it returns
    // as if the form were complete.
    try {
        ReadComponentFromData(F, "object Form1: TTypoForm\n  object Machine: TStateMachine\n  end\nend\n");
        ADD_FAILURE() << "a form without the component Machin was read into TTypoForm";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "the form has no component Machin for the field Machin of TTypoForm");
        EXPECT_EQ(E.Where(), 1u);
    }
    EXPECT_EQ(F->ComponentCount(), 0) << "nothing half-read is left";
    // Machine does exist in the text and could be bound, but its component is removed again after
    // the failure, so the field must not keep the address.
    EXPECT_EQ(F->Machine, nullptr);
    TObject::Free(F);
}

TEST_F(FormFileTest, RefusedBinaryFormsSayTheByteOffset) {
    // The conversion to binary does not check values against the properties, so the wrong type
    // gets through it and is noticed only when the form is read.
    std::string Stream = TextFormToBinary(Diagram("    object X: TStateNode\n      Left = 'ten'\n    end\n"));
    auto* F = new TPlainForm(nullptr);
    try {
        ReadComponentFromData(F, Stream);
        ADD_FAILURE();
    } catch (const EReadError& E) {
        EXPECT_FALSE(E.IsLine());
        // Where() is used as an index into the stream: the five bytes there are the length 4 and
        // the letters of Left, so the offset means the start of the property and not of its value.
        EXPECT_EQ(Stream.substr(E.Where(), 5), "\x04Left") << "the offset of the property";
        EXPECT_EQ(E.Message(), "Error reading X.Left: Invalid property value");
    }
    TObject::Free(F);
}

TEST_F(FormFileTest, NothingHalfBuiltIsLeftBehind) {
    auto* F = new TPlainForm(nullptr);
    // A is already built and waits for its reference to B when B's bad list stops the reading.
    // Both the finished controls and the open reference have to be dropped.
    EXPECT_THROW(ReadComponentFromData(F, Diagram("    object A: TStateNode\n      DefaultTransition = B\n    end\n"
                                                  "    object B: TStateNode\n      Connectors = ('x')\n    end\n")),
                 EReadError);
    EXPECT_EQ(F->ComponentCount(), 0);
    EXPECT_EQ(F->ControlCount(), 0);
    // A loading mark left on the form would change how it behaves later on, so it is taken off on
    // failure too.
    EXPECT_FALSE(F->ComponentState().Contains(csLoading));
    TObject::Free(F);
}

TEST_F(FormFileTest, ReadingHappensWhileLoadingAndLoadedFollows) {
    TPlainForm* F = Load(Diagram("    object A: TStateNode\n    end\n    object B: TStateNode\n    end\n"));
    auto* M = static_cast<TStateMachine*>(F->FindComponent("Machine"));
    // The text has no State, so the machine falls back on the first state control that was read.
    EXPECT_EQ(M->State(), F->FindComponent("A")) << "the first node read became the state";
    for (int32_t I = 0; I < F->ComponentCount(); ++I)
        EXPECT_FALSE(F->Components(I)->ComponentState().Contains(csLoading));
    TObject::Free(F);

    // State and Active come before the nodes in the text, so B is a forward reference. The stored
    // state must win over A, which is read first and would otherwise be taken as in the form
    // above.
    F = Load(Diagram("    State = B\n    Active = True\n    object A: TStateNode\n      OnEnterState = Handler\n    end\n"
                     "    object B: TStateNode\n    end\n"));
    M = static_cast<TStateMachine*>(F->FindComponent("Machine"));
    EXPECT_EQ(M->State(), F->FindComponent("B")) << "a stored State only records while loading";
    // Active is taken over from the file together with the state. The form is freed next, without
    // the queue being processed in between, so no step of the machine is run here.
    EXPECT_TRUE(M->Active());
    TObject::Free(F);
}
