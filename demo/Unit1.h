#pragma once
// The demo's form: a machine holding the diagram of reading a book, three
// buttons and three check boxes, and the handlers that tie them together.

#include "platform/Controls/Form.h"
#include "platform/Controls/StdCtrls.h"
#include "statmach/Statmach.h"

using platform::TButton;
using platform::TCheckBox;
using platform::TCloseAction;
using platform::TComponent;
using platform::TObject;
using statmach::TStateBoolean;
using statmach::TStateControl;
using statmach::TStateLink;
using statmach::TStateMachine;
using statmach::TStateNode;
using statmach::TStateStart;
using statmach::TStateTransition;

// The demo's simulated failure.
class EBookLost : public platform::Exception {
public:
    using Exception::Exception;
};

class TFormDemo : public platform::TForm {
    PLATFORM_CLASS(TFormDemo, platform::TForm)

public:
    explicit TFormDemo(TComponent* Owner);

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

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void StateMachine1ChangeState(TStateMachine* Sender, TStateControl* FromState, TStateControl* ToState);
    void StateMachine1Exception(TStateMachine* Sender, TStateControl* Node, platform::Exception* Error);
    void StateBoolean1EnterState(TStateBoolean* Sender, bool& Result);
    void StateNodeResetEnterState(TObject* Sender);
    void StateNode2EnterState(TObject* Sender);
    void StateTransitionLoopTransition(TObject* Sender);
    void StateNode3EnterState(TObject* Sender);
    void CheckBoxStepClick(TObject* Sender);
    void StateNode1EnterState(TObject* Sender);
    void StateStart1EnterState(TObject* Sender);
};

extern TFormDemo* FormDemo;

// Registers the form class and its form resource with the platform.
void RegisterUnit1();
