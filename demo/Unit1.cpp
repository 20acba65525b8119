#include "Unit1.h"

#include "platform/Application.h"
#include "platform/Reflection.h"

using namespace platform;

void RegisterUnit1Resource();  // the form description, linked in by the build

TFormDemo* FormDemo = nullptr;

PLATFORM_IMPLEMENT_CLASS(TFormDemo,
    C.Field("StateMachine1", &TFormDemo::StateMachine1);
    C.Field("StateNode1", &TFormDemo::StateNode1);
    C.Field("StateTransition1", &TFormDemo::StateTransition1);
    C.Field("StateNode2", &TFormDemo::StateNode2);
    C.Field("StateBoolean1", &TFormDemo::StateBoolean1);
    C.Field("StateNode3", &TFormDemo::StateNode3);
    C.Field("StateLink1", &TFormDemo::StateLink1);
    C.Field("StateLink2", &TFormDemo::StateLink2);
    C.Field("StateStart1", &TFormDemo::StateStart1);
    C.Field("StateTransitionLoop", &TFormDemo::StateTransitionLoop);
    C.Field("StateNodeReset", &TFormDemo::StateNodeReset);
    C.Field("Button1", &TFormDemo::Button1);
    C.Field("Button2", &TFormDemo::Button2);
    C.Field("Button3", &TFormDemo::Button3);
    C.Field("CheckBoxStep", &TFormDemo::CheckBoxStep);
    C.Field("CheckBoxReset", &TFormDemo::CheckBoxReset);
    C.Field("CheckBoxBomb", &TFormDemo::CheckBoxBomb);
    C.Method("FormShow", &TFormDemo::FormShow);
    C.Method("FormClose", &TFormDemo::FormClose);
    C.Method("Button1Click", &TFormDemo::Button1Click);
    C.Method("Button2Click", &TFormDemo::Button2Click);
    C.Method("Button3Click", &TFormDemo::Button3Click);
    C.Method("StateMachine1ChangeState", &TFormDemo::StateMachine1ChangeState);
    C.Method("StateMachine1Exception", &TFormDemo::StateMachine1Exception);
    C.Method("StateBoolean1EnterState", &TFormDemo::StateBoolean1EnterState);
    C.Method("StateNodeResetEnterState", &TFormDemo::StateNodeResetEnterState);
    C.Method("StateNode2EnterState", &TFormDemo::StateNode2EnterState);
    C.Method("StateTransitionLoopTransition", &TFormDemo::StateTransitionLoopTransition);
    C.Method("StateNode3EnterState", &TFormDemo::StateNode3EnterState);
    C.Method("CheckBoxStepClick", &TFormDemo::CheckBoxStepClick);
    C.Method("StateNode1EnterState", &TFormDemo::StateNode1EnterState);
    C.Method("StateStart1EnterState", &TFormDemo::StateStart1EnterState);)

void RegisterUnit1() {
    platform::RegisterClass(TFormDemo::StaticClass());
    RegisterUnit1Resource();
}

TFormDemo::TFormDemo(TComponent* Owner) : TForm(Owner) {}

void TFormDemo::FormShow(TObject*) { StateMachine1->Show(); }

void TFormDemo::FormClose(TObject*, TCloseAction&) { StateMachine1->Stop(); }

void TFormDemo::Button1Click(TObject*) {
    StateMachine1->Show();
    StateMachine1->SetState(StateStart1);
    StateMachine1->Execute();
}

void TFormDemo::Button2Click(TObject*) { StateMachine1->Execute(); }

void TFormDemo::Button3Click(TObject*) { StateMachine1->Stop(); }

// Lets pending messages run and pauses, so every step can be seen and the
// buttons stay usable.
void TFormDemo::StateMachine1ChangeState(TStateMachine*, TStateControl*, TStateControl*) {
    Application->ProcessMessages();
    Sleep(100);
}

void TFormDemo::StateMachine1Exception(TStateMachine*, TStateControl* Node, Exception* Error) {
    if (Node) Node->SetHint("Error!");
    ShowMessage(Error->Message());
    StateMachine1->SetState(StateNodeReset);
}

// More pages two times in three.
void TFormDemo::StateBoolean1EnterState(TStateBoolean*, bool& Result) { Result = Random(3) != 0; }

void TFormDemo::StateNodeResetEnterState(TObject*) {
    CheckBoxReset->SetChecked(false);
    CheckBoxBomb->SetChecked(false);
}

void TFormDemo::StateNode2EnterState(TObject*) {
    if (CheckBoxReset->Checked()) StateMachine1->SetState(StateNodeReset);
}

void TFormDemo::StateTransitionLoopTransition(TObject*) { Sleep(500); }

void TFormDemo::StateNode3EnterState(TObject*) {
    if (CheckBoxBomb->Checked()) throw EBookLost("The new book fell apart");
}

void TFormDemo::CheckBoxStepClick(TObject*) {
    auto Options = StateMachine1->Options();
    if (CheckBoxStep->Checked())
        Options.Include(statmach::soSingleStep);
    else
        Options.Exclude(statmach::soSingleStep);
    StateMachine1->SetOptions(Options);
}

void TFormDemo::StateNode1EnterState(TObject*) {}

void TFormDemo::StateStart1EnterState(TObject*) {}
