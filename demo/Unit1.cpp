/*
 * Handlers that tie the demo form's buttons and check boxes to its state machine. The buttons
 * start, resume and stop the run, while the state handlers read the check boxes to divert it to
 * the reset state or raise the simulated failure. The exception handler leads back to that same
 * reset state, which clears both boxes.
 */
#include "Unit1.h"

#include "platform/Application.h"
#include "platform/Reflection.h"

using namespace platform;

TFormDemo* FormDemo = nullptr;

void RegisterUnit1() {
    platform::RegisterClass(TFormDemo::StaticClass());
    RegisterTFormDemoForm();
}

TFormDemo::TFormDemo(TComponent* Owner) : TFormDemoBase(Owner) {}

void TFormDemo::FormShow(TObject*) { StateMachine1->Show(); }

void TFormDemo::FormClose(TObject*, TCloseAction&) { StateMachine1->Stop(); }

void TFormDemo::Button1Click(TObject*) {
    StateMachine1->Show();
    // Going back to the start state first makes this a fresh run; Button2Click executes from
    // wherever the machine stands.
    StateMachine1->SetState(StateStart1);
    StateMachine1->Execute();
}

void TFormDemo::Button2Click(TObject*) { StateMachine1->Execute(); }

void TFormDemo::Button3Click(TObject*) { StateMachine1->Stop(); }

// Lets pending messages run and pauses, so every step can be seen and the
// buttons stay usable.
void TFormDemo::StateMachine1ChangeState(TStateMachine*, TStateControl*, TStateControl*) {
    // Other handlers can run inside this call, so a click on Stop may take effect before it
    // returns.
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
    // Left ticked, the boxes would divert or fail the run again on its next pass.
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
