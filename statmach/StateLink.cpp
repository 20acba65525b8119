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
    FLinkConnector = AddConnector(poOwnedBySource);
    SetBounds(0, 0, 41, 41);
}

TStateLink::~TStateLink() {
    delete FLinkConnector;
    FDestination = nullptr;
}

void TStateLink::SetDestination(TStateControl* Value) {
    if (Value && Value->StateMachine() != GetCheckStateMachine())
        throw Exception("Cannot connect to node in other state machine");
    if (Value == this) throw Exception("Cannot connect link to self");
    FDestination = Value;
    if (Value) {
        if (IsLink(Value)) {
            FDirection = ldOutgoing;
            FLinkConnector->SetPeer(2, nullptr);
        } else {
            FDirection = ldIncoming;
            FLinkConnector->SetPeer(2, Value);
        }
        FLinkConnector->Paint();
    } else {
        FLinkConnector->SetPeer(2, nullptr);
    }
    WatchReference(Value);
    InvalidateMachine();
}

void TStateLink::SetDirection(TLinkDirection Value) {
    if (Value == FDirection) return;
    FDirection = Value;
    SetDestination(nullptr);
    InvalidateMachine();
}

bool TStateLink::DoDefault() {
    if (!FDestination) return false;
    GetCheckStateMachine()->ChangeState(FDestination);
    return true;
}

void TStateLink::CheckTransition(TStateControl* Other, TTransitionDirection Direction) {
    TStateControl::CheckTransition(Other, Direction);
    bool Outgoing = FDirection == ldOutgoing;
    if (Direction == tdTo && Outgoing == IsLink(Other)) throw Exception("Direction and previous state type is illegal");
    if (Direction == tdFrom && Outgoing != IsLink(Other)) throw Exception("Direction and next state type is illegal");
}

void TStateLink::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    TStateLinkBase::PrepareCanvas(Element, Canvas);
    if (Element == veText && !ComponentState().Contains(platform::csDesigning) && !FDestination)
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
    FLinkConnector->Paint();
}

TStateConnector* TStateLink::HitTest(const TPoint& P) { return FLinkConnector->HitTest(P) ? FLinkConnector : nullptr; }

void TStateLink::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (AWidth != Width())
        AHeight = AWidth;
    else if (AHeight != Height())
        AWidth = AHeight;
    TStateLinkBase::SetBounds(ALeft, ATop, AWidth, AHeight);
    FLinkConnector->SetOffset(0);
}

void TStateLink::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TStateLinkBase::Notification(AComponent, Operation);
    if (Operation == platform::opRemove && AComponent == FDestination) {
        FLinkConnector->SetPeer(2, nullptr);
        FDestination = nullptr;
    }
}

} // namespace statmach
