#pragma once
// The demo's form: a machine holding the diagram of reading a book, three
// buttons and three check boxes, and the handlers that tie them together.

#include "Unit1_form.h"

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

// The form's components and the registration that binds them come from
// Unit1_form.h, which the build writes from Unit1.dfm.
class TFormDemo : public TFormDemoBase {
public:
    explicit TFormDemo(TComponent* Owner);

    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void Button1Click(TObject* Sender) override;
    void Button2Click(TObject* Sender) override;
    void Button3Click(TObject* Sender) override;
    void StateMachine1ChangeState(TStateMachine* Sender, TStateControl* FromState, TStateControl* ToState) override;
    void StateMachine1Exception(TStateMachine* Sender, TStateControl* Node, platform::Exception* Error) override;
    void StateBoolean1EnterState(TStateBoolean* Sender, bool& Result) override;
    void StateNodeResetEnterState(TObject* Sender) override;
    void StateNode2EnterState(TObject* Sender) override;
    void StateTransitionLoopTransition(TObject* Sender) override;
    void StateNode3EnterState(TObject* Sender) override;
    void CheckBoxStepClick(TObject* Sender) override;
    void StateNode1EnterState(TObject* Sender) override;
    void StateStart1EnterState(TObject* Sender) override;

protected:
    ~TFormDemo() override = default;  // freed by TObject::Free or its owner
};

extern TFormDemo* FormDemo;

// Registers the form class and its form resource with the platform.
void RegisterUnit1();
