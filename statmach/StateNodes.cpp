/*
 * Implements the plain, start and stop states: what each publishes, how it fires its events, where
 * it goes next and how it is coloured. Each class describes itself in a StaticKind, and a node
 * builds its outgoing reference from that description. In a run, DoDefault hands the reference's
 * target to the machine, which makes the transition later through a posted message.
 */
#include "statmach/StateNodes.h"

#include <typeinfo>

#include "platform/Application.h"
#include "platform/Reflection.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateNode,
    platform::Event(C, "OnEnterState", &TStateNode::OnEnterState);
    platform::Event(C, "OnExitState", &TStateNode::OnExitState);
    platform::Property(C, "DefaultTransition", &TStateNode::DefaultTransition, &TStateNode::SetDefaultTransition);
    platform::Property(C, "NextState", &TStateNode::NextState, &TStateNode::SetNextState).NotStored();)

const TStateKind& TStateNode::StaticKind() {
    static const TStateKind Kind{"node",
                                 &StaticClass(),
                                 {stCodeChooses},
                                 {{"DefaultTransition", rdOut, "the default transition", ""}}};
    return Kind;
}

TStateNode::TStateNode(platform::TComponent* AOwner) : TStateNodeBase(AOwner) {
    // The index ties this to the list in StaticKind: DefaultTransition has to stay its first
    // entry.
    FDefaultTransition = AddReference(StaticKind().References[0]);
}

void TStateNode::SetDefaultTransition(TStateControl* Value) { SetReference(FDefaultTransition, Value); }

void TStateNode::SetNextState(TStateControl* Value) {
    // An old form file is read without the message; as NextState is not stored, saving writes only
    // DefaultTransition.
    if (!ComponentState().Contains(platform::csLoading))
        platform::ShowMessage("The NextState property is obsolete!\rUse DefaultTransition instead");
    if (Value) SetDefaultTransition(Value);
}

void TStateNode::DoOnEnter() {
    if (OnEnterState) OnEnterState(this);
}

void TStateNode::DoOnExit() {
    if (OnExitState) OnExitState(this);
}

// False means there is no target and nothing was requested; true means the request was handed to
// the machine, not that the state has changed.
bool TStateNode::DoDefault() {
    TStateControl* Target = FDefaultTransition->Target();
    if (!Target) return false;
    // A plain or start state refuses no transition of its own; a descendant
    // class may, and is asked as for any other transition.
    // (The type's address first: telling two types apart by name costs a
    // string compare, which a start state paid on every step.)
    const std::type_info& Type = typeid(*this);
    // Equal types can have separate type_info objects, so differing addresses prove nothing and
    // the full comparison follows. Both tests match the exact class, which sends a descendant to
    // ChangeState.
    if (&Type == &typeid(TStateNode) || &Type == &typeid(TStateStart) || Type == typeid(TStateNode) ||
        Type == typeid(TStateStart))
        GetCheckStateMachine()->ChangeToDefault(this, Target);
    else
        GetCheckStateMachine()->ChangeState(Target);
    return true;
}

void TStateNode::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateNodeBase::PrepareCanvas(Element, Canvas);
    // At run time, grey text marks a state without an OnEnterState handler.
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) && !OnEnterState)
        Canvas->Font()->SetColor(platform::clGray);
}

void TStateNode::PaintConnector() {
    TStateNodeBase::PaintConnector();
    // The pen belongs to the machine's canvas, so a node without a machine has nothing to draw on.
    if (!StateMachine()) return;
    StateMachine()->Canvas()->Pen()->SetWidth(2);
    StateMachine()->Canvas()->Pen()->SetColor(platform::clBlack);
    DefaultConnector()->Paint();
}

PLATFORM_IMPLEMENT_CLASS(TStateStart)

const TStateKind& TStateStart::StaticKind() {
    // Shares the node's references because the inherited constructor builds from the node's kind.
    static const TStateKind Kind{"start", &StaticClass(), {stStartsRun, stCodeChooses},
                                 TStateNode::StaticKind().References};
    return Kind;
}

void TStateStart::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateNode::PrepareCanvas(Element, Canvas);
    if (Element == veFrame) Canvas->Pen()->SetColor(platform::clGreen);
    // Only the style changes, so a start state without an enter handler shows bold grey text at
    // run time.
    if (Element == veText) Canvas->Font()->SetStyle({platform::fsBold});
}

PLATFORM_IMPLEMENT_CLASS(TStateStop)

const TStateKind& TStateStop::StaticKind() {
    static const TStateKind Kind{"stop", &StaticClass(), {stEndsRun}, {}};
    return Kind;
}

void TStateStop::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateControl::PrepareCanvas(Element, Canvas);
    if (Element == veFrame) Canvas->Pen()->SetColor(platform::clRed);
    if (Element == veText) Canvas->Font()->SetStyle({platform::fsBold});
}

} // namespace statmach
