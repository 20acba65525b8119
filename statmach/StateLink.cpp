/*
 * Implements a round node that passes a run straight on to its single destination. Setting a
 * destination also derives the direction, and the direction decides which neighbours
 * CheckTransition accepts: a state leads to an outgoing link, that to an incoming link, and that
 * to a state. DoDefault only requests the next step; the machine takes it later, from a posted
 * message.
 */
#include "statmach/StateLink.h"

#include "platform/Reflection.h"
#include "statmach/StateMachine.h"

PLATFORM_ENUM(statmach::TLinkDirection, "ldIncoming", "ldOutgoing")

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateLinkBase)
PLATFORM_IMPLEMENT_CLASS(TStateLink,
    platform::Property(C, "Destination", &TStateLink::Destination, &TStateLink::SetDestination);
    platform::Property(C, "Direction", &TStateLink::Direction, &TStateLink::SetDirection);)

namespace {
bool IsLink(const TStateControl* C) { return dynamic_cast<const TStateLink*>(C) != nullptr; }
} // namespace

TStateLink::TStateLink(platform::TComponent* AOwner) : TStateLinkBase(AOwner) {
    FDirection = ldOutgoing;
    FDestination = AddReference(poOwnedBySource);
    SetBounds(0, 0, 41, 41);
}

void TStateLink::SetDestination(TStateControl* Value) {
    // Null skips both checks and clears the reference, leaving FDirection alone; SetDirection
    // relies on that.
    if (Value && Value->StateMachine() != GetCheckStateMachine())
        throw Exception("Cannot connect to node in other state machine");
    if (Value == this) throw Exception("Cannot connect link to self");
    // A link leads to its partner without a line; a line is drawn to anything else.
    if (Value) FDirection = IsLink(Value) ? ldOutgoing : ldIncoming;
    SetReference(FDestination, Value, Value && !IsLink(Value) ? Value : nullptr);
    if (Value) LinkConnector()->Paint();
}

void TStateLink::SetDirection(TLinkDirection Value) {
    // Writing the current direction again must not drop the destination.
    if (Value == FDirection) return;
    FDirection = Value;
    SetDestination(nullptr);
    InvalidateMachine();
}

bool TStateLink::DoDefault() {
    TStateControl* Target = FDestination->Target();
    // False makes the machine end the run here, as there is nowhere to go.
    if (!Target) return false;
    GetCheckStateMachine()->ChangeState(Target);
    return true;
}

void TStateLink::CheckTransition(TStateControl* Other, TTransitionDirection Direction) {
    TStateControl::CheckTransition(Other, Direction);
    // With tdTo, Other is the state being left, so an outgoing link refuses a link and an incoming
    // one refuses anything else. With tdFrom, Other is the next state and the rule is reversed.
    bool Outgoing = FDirection == ldOutgoing;
    if (Direction == tdTo && Outgoing == IsLink(Other))
        throw Exception("Direction and previous state type is illegal");
    if (Direction == tdFrom && Outgoing != IsLink(Other))
        throw Exception("Direction and next state type is illegal");
}

void TStateLink::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateLinkBase::PrepareCanvas(Element, Canvas);
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) && !FDestination->Target())
        Canvas->Font()->SetColor(platform::clGray);
}

// An ellipse, the same for both directions.
void TStateLink::DoPaint() {
    platform::TCanvas* C = Canvas();
    const int32_t W = Width(), H = Height();
    PrepareCanvas(veShadow, C);
    C->Ellipse(2, 2, W, H);
    PrepareCanvas(veFrame, C);
    PrepareCanvas(vePanel, C);
    // At 41 by 41 the body spans 0 to 39 and the shadow 2 to 41, so the shadow shows at the lower
    // right.
    TRect Body{0, 0, W - 2, H - 2};
    C->Ellipse(Body);
    PrepareCanvas(veText, C);
    const int32_t P = C->Pen()->Width();
    platform::InflateRect(Body, -P, -P);
    DrawText(Body);
}

void TStateLink::PaintConnector() {
    TStateLinkBase::PaintConnector();
    if (!StateMachine()) return;
    platform::TPen* Pen = StateMachine()->Canvas()->Pen();
    Pen->SetWidth(1);
    Pen->SetColor(platform::clBlack);
    LinkConnector()->Paint();
}

void TStateLink::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    // From 41 by 41, a request for 60 by 50 gives 60 by 60, and one for 41 by 50 gives 50 by 50.
    if (AWidth != Width())
        AHeight = AWidth;
    else if (AHeight != Height())
        AWidth = AHeight;
    TStateLinkBase::SetBounds(ALeft, ATop, AWidth, AHeight);
}

} // namespace statmach
