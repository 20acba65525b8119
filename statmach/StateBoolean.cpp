/*
 * A decision asks a yes/no question when entered and turns the answer into a transition request.
 * Its two branches are references held by the base control, which also owns their connectors; the
 * code here chooses between them and draws them. DoOnEnter requests a branch only if a handler is
 * set and the chosen branch has a target; otherwise the way on is DoDefault, which follows
 * FDefaultState. Requests go through the machine, so the control must be on one by then.
 */
#include "statmach/StateBoolean.h"

#include <typeinfo>

#include "platform/Reflection.h"
#include "statmach/Checks.h"
#include "statmach/StateMachine.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateBoolean,
    platform::Event(C, "OnEnterState", &TStateBoolean::OnEnterState);
    platform::Event(C, "OnExitState", &TStateBoolean::OnExitState);
    platform::Property(C, "TrueState", &TStateBoolean::TrueState, &TStateBoolean::SetTrueState);
    platform::Property(C, "FalseState", &TStateBoolean::FalseState, &TStateBoolean::SetFalseState);
    platform::Property(C, "DefaultState", &TStateBoolean::DefaultState, &TStateBoolean::SetDefault).Default(true);)

const TStateKind& TStateBoolean::StaticKind() {
    // Static because each reference keeps the address of its entry here. Entry 0 is the true
    // branch and entry 1 the false one; the constructor picks them by these positions.
    static const TStateKind Kind{"decision",
                                 &StaticClass(),
                                 {},
                                 {{"TrueState", rdOut, "the true branch", "yes"},
                                  {"FalseState", rdOut, "the false branch", "no"}}};
    return Kind;
}

TStateBoolean::TStateBoolean(platform::TComponent* AOwner) : TStateNodeBase(AOwner) {
    FDefaultState = true;
    // The order of these two calls fixes the connector order, and so which path and offset in the
    // stored "Connectors" list belong to which branch. Swapped, they would give the saved route of
    // one branch to the other.
    FTrueState = AddReference(StaticKind().References[0]);
    FFalseState = AddReference(StaticKind().References[1]);
}

void TStateBoolean::CheckReferences(std::vector<TProblem>& Out) {
    for (bool Branch : {true, false}) {
        if ((Branch ? FTrueState : FFalseState)->Target()) continue;
        std::string Name = Branch ? "true" : "false", Other = Branch ? "false" : "true";
        std::string Property = Branch ? "TrueState" : "FalseState";
        // With FDefaultState true and only FalseState missing, a false answer makes DoOnEnter
        // request nothing, and DoDefault then leads to TrueState: the second message. With only
        // TrueState missing, DoDefault finds no target and returns false: the first.
        if (FDefaultState == Branch)
            Out.push_back({psError, "missing-branch", {this},
                           "the decision has no " + Name + " branch (" + Property +
                               "), its default one: the run ends here when the answer is " + Name +
                               " or no handler answers",
                           Property});
        else
            Out.push_back({psError, "missing-branch", {this},
                           "the decision has no " + Name + " branch (" + Property + "): a " + Name +
                               " answer takes the default " + Other + " branch instead",
                           Property});
    }
}

bool TStateBoolean::AskWith(std::function<void(bool& Answer)> Ask) {
    // Ask receives the handler's own Result, already set to the default answer. The wrapper counts
    // as a handler even around an empty function, so Ask must be callable.
    OnEnterState = [Ask = std::move(Ask)](TStateBoolean*, bool& Result) { Ask(Result); };
    return true;
}

// The two branches exclude each other: a control set on one leaves the other.
void TStateBoolean::SetTrueState(TStateControl* Value) {
    // ClearReference does not repaint; the SetReference that follows redraws the machine for both
    // changes.
    if (Value && Value == FFalseState->Target()) ClearReference(FFalseState);
    SetReference(FTrueState, Value);
}

void TStateBoolean::SetFalseState(TStateControl* Value) {
    if (Value && Value == FTrueState->Target()) ClearReference(FTrueState);
    SetReference(FFalseState, Value);
}

void TStateBoolean::SetDefault(bool Value) {
    if (Value == FDefaultState) return;
    FDefaultState = Value;
    InvalidateMachine(); // the default branch is drawn thicker
}

// The branch the handler picks is requested here, inside the enter handling,
// so the machine routes a failure of that request to OnException.
void TStateBoolean::DoOnEnter() {
    // A handler that leaves Result alone thereby gives the default answer.
    FResult = FDefaultState;
    if (!OnEnterState) return;
    OnEnterState(this, FResult);
    TStateMachine* Machine = GetCheckStateMachine();
    // A transition already requested, for instance by the handler itself, stands, and the answer
    // is dropped.
    if (Machine->FTransitionRequested) return;
    if (TStateControl* Branch = (FResult ? FTrueState : FFalseState)->Target()) Machine->ChangeState(Branch);
}

void TStateBoolean::DoOnExit() {
    if (OnExitState) OnExitState(this);
}

bool TStateBoolean::DoDefault() {
    TStateControl* Branch = (FDefaultState ? FTrueState : FFalseState)->Target();
    if (!Branch) return false;
    // A decision refuses no transition of its own; a descendant class may.
    if (typeid(*this) == typeid(TStateBoolean))
        GetCheckStateMachine()->ChangeToDefault(this, Branch);
    else
        GetCheckStateMachine()->ChangeState(Branch);
    return true;
}

void TStateBoolean::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateNodeBase::PrepareCanvas(Element, Canvas);
    if (Element == veShadow) Canvas->Pen()->SetColor(platform::clBlack);
    // At run time a decision without a handler shows a gray caption, even while active.
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) && !OnEnterState)
        Canvas->Font()->SetColor(platform::clGray);
}

// A rectangle laid over a diamond whose four points show around it.
void TStateBoolean::DoPaint() {
    platform::TCanvas* C = Canvas();
    const int32_t W = Width(), H = Height();
    PrepareCanvas(veShadow, C);
    TPoint Diamond[] = {{0, H / 2}, {W / 2, 0}, {W - 1, H / 2}, {W / 2, H - 1}};
    C->Polygon(Diamond, 4);
    PrepareCanvas(veFrame, C);
    PrepareCanvas(vePanel, C);
    // At the initial 69 by 41 the body is {9, 5, 60, 36}; an active decision's pen of 2 then
    // leaves {11, 7, 58, 34} for the caption.
    TRect Body{W / 7, H / 7, W - W / 7, H - H / 7};
    C->Rectangle(Body);
    PrepareCanvas(veText, C);
    const int32_t P = C->Pen()->Width();
    platform::InflateRect(Body, -P, -P);
    DrawText(Body);
}

// The default branch is drawn two pixels wide, the other one.
void TStateBoolean::PaintConnector() {
    // The base call resets the pen of the machine's canvas, not of this control's, as the
    // connectors run outside its bounds.
    TStateNodeBase::PaintConnector();
    if (!StateMachine()) return;
    platform::TPen* Pen = StateMachine()->Canvas()->Pen();
    Pen->SetWidth(FDefaultState ? 2 : 1);
    Pen->SetColor(platform::clGreen);
    TrueConnector()->Paint();
    Pen = StateMachine()->Canvas()->Pen();
    Pen->SetWidth(FDefaultState ? 1 : 2);
    Pen->SetColor(platform::clRed);
    FalseConnector()->Paint();
}

} // namespace statmach
