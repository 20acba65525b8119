/*
 * Declares a form whose components are plain pointers and whose handlers each append their own
 * name to one shared list. A test can load a form into it, let events fire, and then read from the
 * list which handlers ran and in what order. The class is described to the platform in two halves,
 * a macro in the class body and a table in the source file, and both have to agree with the
 * members below.
 */
#pragma once
// The demo's form class as far as the form file needs it: its fields and
// handler names. The handlers only record that they ran.

#include <string>
#include <vector>

#include "platform/Controls/Form.h"
#include "platform/Controls/StdCtrls.h"
#include "statmach/Statmach.h"

// Declared outside the namespace, so its definition has to be at global scope too.
void RegisterUnit1Resource();

namespace statmach::testing {

using namespace platform;

// One list for the whole program, shared by all instances of the form; entries do not tell which
// instance they came from.
extern std::vector<std::string> Called;

// A form class with the demo's fields and handler names; the handlers only
// say that they ran.
class TFormDemo : public TForm {
    PLATFORM_CLASS(TFormDemo, TForm)

public:
    using TForm::TForm;
    // The pointers start as null, and nothing in this class sets them. Their names are registered
    // as strings, so renaming one means changing its entry in the table too.
    TStateMachine* StateMachine1 = nullptr;
    TStateNode* StateNode1 = nullptr;
    TStateTransition* StateTransition1 = nullptr;
    TStateNode* StateNode2 = nullptr;
    TStateBoolean* StateBoolean1 = nullptr;
    TStateNode* StateNode3 = nullptr;
    TStateLink* StateLink1 = nullptr;
    TStateLink* StateLink2 = nullptr;
    TStateStart* StateStart1 = nullptr;
    TStateTransition* StateTransitionLoop = nullptr;
    TStateNode* StateNodeReset = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TCheckBox* CheckBoxStep = nullptr;
    TCheckBox* CheckBoxReset = nullptr;
    TCheckBox* CheckBoxBomb = nullptr;

    void FormShow(TObject*) { Called.push_back("FormShow"); }
    // The close action is left as the caller set it.
    void FormClose(TObject*, TCloseAction&) { Called.push_back("FormClose"); }
    void Button1Click(TObject*) { Called.push_back("Button1Click"); }
    void Button2Click(TObject*) { Called.push_back("Button2Click"); }
    void Button3Click(TObject*) { Called.push_back("Button3Click"); }
    void CheckBoxStepClick(TObject*) { Called.push_back("CheckBoxStepClick"); }
    void StateMachine1ChangeState(TStateMachine*, TStateControl*, TStateControl*) {
        Called.push_back("StateMachine1ChangeState");
    }
    // Only the call is recorded: the exception is neither kept nor freed here.
    void StateMachine1Exception(TStateMachine*, TStateControl*, Exception*) { Called.push_back("StateMachine1Exception"); }
    // The result is not written, so the branch taken depends on the value the caller passed in.
    void StateBoolean1EnterState(TStateBoolean*, bool&) { Called.push_back("StateBoolean1EnterState"); }
    void StateNodeResetEnterState(TObject*) { Called.push_back("StateNodeResetEnterState"); }
    void StateNode2EnterState(TObject*) { Called.push_back("StateNode2EnterState"); }
    void StateTransitionLoopTransition(TObject*) { Called.push_back("StateTransitionLoopTransition"); }
    void StateNode3EnterState(TObject*) { Called.push_back("StateNode3EnterState"); }
    void StateNode1EnterState(TObject*) { Called.push_back("StateNode1EnterState"); }
    void StateStart1EnterState(TObject*) { Called.push_back("StateStart1EnterState"); }
};


} // namespace statmach::testing
