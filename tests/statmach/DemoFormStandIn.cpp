/*
 * Gives the form class its run-time description: the table that links names, as strings, to its
 * fields and handlers. Code that reads a form file knows components and events only by such
 * strings, so this table connects them to members of the class. The file also holds the one
 * definition of the list the handlers write to.
 */
#include "DemoFormStandIn.h"

#include "platform/Reflection.h"

namespace statmach::testing {

// Handlers append at the end, so the order is the order of the calls. They never clear it; a test
// that compares the whole list has to start from an empty one.
std::vector<std::string> Called;

// A field or handler added to the class needs an entry here as well, since the declaration alone
// gives it no name at run time.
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
    C.Method("CheckBoxStepClick", &TFormDemo::CheckBoxStepClick);
    C.Method("StateMachine1ChangeState", &TFormDemo::StateMachine1ChangeState);
    C.Method("StateMachine1Exception", &TFormDemo::StateMachine1Exception);
    C.Method("StateBoolean1EnterState", &TFormDemo::StateBoolean1EnterState);
    C.Method("StateNodeResetEnterState", &TFormDemo::StateNodeResetEnterState);
    C.Method("StateNode2EnterState", &TFormDemo::StateNode2EnterState);
    C.Method("StateTransitionLoopTransition", &TFormDemo::StateTransitionLoopTransition);
    C.Method("StateNode3EnterState", &TFormDemo::StateNode3EnterState);
    C.Method("StateNode1EnterState", &TFormDemo::StateNode1EnterState);
    C.Method("StateStart1EnterState", &TFormDemo::StateStart1EnterState);)


} // namespace statmach::testing
