#include "statmach/StateControl.h"

#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Scope.h"
#include "platform/Stream/Filer.h"
#include "statmach/StateMachine.h"

namespace statmach {

using platform::Exception;

PLATFORM_IMPLEMENT_CLASS(TStateControl,
    PublishControlProperties(C, {"Tag", "Left", "Top", "Width", "Height", "Cursor"});
    platform::Property(C, "Hint", &TStateControl::GetHint, &TStateControl::SetHint);)

TStateControl::TStateControl(platform::TComponent* AOwner) : TGraphicControl(AOwner) {
    // The platform's own bounds setter: no connector exists yet.
    TGraphicControl::SetBounds(0, 0, 69, 41);
    SetShowHint(true);
}

TStateControl::~TStateControl() {
    for (size_t I = 0; I < std::size(FReferences) && FReferences[I].FConnector; ++I) platform::TObject::Free(FReferences[I].FConnector);
}

void TStateControl::SetParent(platform::TWinControl* AParent) {
    TStateMachine* Old = FStateMachine;
    TGraphicControl::SetParent(AParent);
    auto* Machine = dynamic_cast<TStateMachine*>(AParent);
    if (AParent && !Machine)
        throw Exception(std::string(ClassName()) + " must have a TStateMachine as parent");
    FStateMachine = Machine;
    // The machine must hear of this control's removal whoever owns it: it may
    // hold it as its state or have a transition to it in the queue. Under the
    // same owner it hears anyway.
    bool SameOwner = Machine && Owner() && Owner() == Machine->Owner();
    if (Old && Old != Machine && !ComponentState().Contains(platform::csDestroying))
        Old->RemoveFreeNotification(this);
    if (Machine && !SameOwner) Machine->FreeNotification(this);
}

// A moved control's connectors take their automatic routes again. While the
// machine keeps its record of the extents, the platform repaints where this
// control and the connectors ending at it were and are; otherwise (or when a
// route offset was dropped) all of the machine is painted again.
void TStateControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    bool Rerouted = false;
    for (size_t I = 0; I < std::size(FReferences) && FReferences[I].FConnector; ++I)
        if (FReferences[I].FConnector->Offset() != 0) {
            FReferences[I].FConnector->SetOffset(0);
            Rerouted = true;
        }
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FStateMachine && (Rerouted || !FStateMachine->ExtentsKnown())) InvalidateMachine();
}

void TStateControl::Click() {
    if (FStateMachine) FStateMachine->ChangeState(this);
}

TStateMachine* TStateControl::GetCheckStateMachine() const {
    if (!FStateMachine) throw Exception("Orphan " + std::string(ClassName()));
    return FStateMachine;
}

void TStateControl::SetHint(const std::string& Value) {
    TGraphicControl::SetHint(Value);
    Invalidate();
}

const TStateKind& TStateControl::Kind() const {
    // Of no kind the tools know: no references, nothing it means to a run.
    static const TStateKind Other{"other", &TStateControl::StaticClass(), {}, {}};
    return Other;
}

const TStateReference* TStateControl::FindReference(std::string_view Property) const {
    for (const TStateReference& R : References())
        if (platform::SameText(R.Property(), Property)) return &R;
    return nullptr;
}

void TStateControl::CheckReferences(std::vector<TProblem>&) {}

void TStateControl::SetActive(bool Value) { GetCheckStateMachine()->SetState(Value ? this : nullptr); }

bool TStateControl::GetActive() const { return GetCheckStateMachine()->FState == this; }

namespace {
// One flag for all state controls: set while any of them paints.
bool PaintGuard = false;
} // namespace

void TStateControl::PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) {
    using namespace platform;
    TPen& Pen = *Canvas->Pen();
    TBrush& Brush = *Canvas->Brush();
    switch (Element) {
    case veShadow:
        Pen.SetWidth(1);
        Pen.SetColor(clGray);
        Pen.SetStyle(psSolid);
        Pen.SetMode(pmCopy);
        Brush.SetStyle(bsSolid);
        Brush.SetColor(clGray);
        break;
    case veFrame:
        Pen.SetColor(clBlack);
        Pen.SetStyle(psInsideFrame);
        Pen.SetMode(pmCopy);
        Pen.SetWidth(GetActive() ? 2 : 1);
        break;
    case vePanel:
        Brush.SetStyle(bsSolid);
        Brush.SetColor(GetActive() ? clRed : clWhite);
        break;
    case veText:
        Brush.SetStyle(bsClear);
        Canvas->Font()->SetColor(GetActive() ? clWhite : clBlack);
        break;
    case veConnector:
        Pen.SetWidth(1);
        Pen.SetColor(clBlack);
        break;
    }
}

void TStateControl::DrawText(const TRect& R) {
    SetText(Label());
    platform::TCanvas* C = Canvas();
    uint32_t Flags = platform::DT_CENTER | platform::DT_NOPREFIX;
    if (C->TextWidth(Text()) < R.Right - R.Left)
        Flags |= platform::DT_VCENTER | platform::DT_SINGLELINE;
    else
        Flags |= platform::DT_WORDBREAK | platform::DT_WORD_ELLIPSIS;  // a name too long reads from its start
    TRect Copy = R;
    platform::DrawText(C, Text(), Copy, Flags);
}

void TStateControl::Paint() {
    if (PaintGuard) throw Exception("Recursion detected in TStateControl.Paint");
    platform::TScopedValue Guard(PaintGuard, true);
    TGraphicControl::Paint();
    DoPaint();
    PaintConnector();
}

// The rectangle shape of plain, start and stop states.
void TStateControl::DoPaint() {
    platform::TCanvas* C = Canvas();
    const int32_t W = Width(), H = Height();
    PrepareCanvas(veShadow, C);
    C->FillRect({2, 2, W, H});
    PrepareCanvas(veFrame, C);
    PrepareCanvas(vePanel, C);
    C->Rectangle(0, 0, W - 2, H - 2);
    PrepareCanvas(veText, C);
    const int32_t P = C->Pen()->Width();
    DrawText({P, P, W - 2 - P, H - 2 - P});
}

void TStateControl::PaintConnector() {
    if (FStateMachine) PrepareCanvas(veConnector, FStateMachine->Canvas());
}

TStateConnector* TStateControl::HitTest(const TPoint& P) {
    for (size_t I = 0; I < std::size(FReferences) && FReferences[I].FConnector; ++I)
        if (FReferences[I].FConnector->HitTest(P)) return FReferences[I].FConnector;
    return nullptr;
}

TRect TStateControl::PaintExtent() {
    TRect Extent = BoundsRect();
    for (size_t I = 0; I < std::size(FReferences) && FReferences[I].FConnector; ++I) {
        TConnectorLines L;
        if (!FReferences[I].FConnector->GetLines(L)) continue;
        TRect Route{L[0].X, L[0].Y, L[0].X + 1, L[0].Y + 1};
        for (const TPoint& P : L) platform::UnionRect(Route, Route, {P.X, P.Y, P.X + 1, P.Y + 1});
        // Pens of up to 3 pixels, the arrow head and the handles reach less than 8 beyond the route.
        platform::InflateRect(Route, 8, 8);
        platform::UnionRect(Extent, Extent, Route);
    }
    return Extent;
}

void TStateControl::CheckTransition(TStateControl*, TTransitionDirection) {}

void TStateControl::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation != platform::opRemove) return;
    if (AComponent == this && FStateMachine) FStateMachine->Invalidate();
    for (size_t I = 0; I < std::size(FReferences) && FReferences[I].FConnector; ++I)
        if (FReferences[I].FTarget == AComponent) ClearReference(&FReferences[I]);
}

void TStateControl::DefineProperties(platform::TFiler& Filer) {
    TGraphicControl::DefineProperties(Filer);
    Filer.DefineProperty(
        "Connectors", [this](platform::TReader& R) { ReadConnectors(R); },
        [this](platform::TWriter& W) { WriteConnectors(W); }, ConnectorCount() > 0);
}

void TStateControl::WriteConnectors(platform::TWriter& Writer) {
    Writer.WriteListBegin();
    try {
        for (size_t I = 0; I < std::size(FReferences) && FReferences[I].FConnector; ++I) {
            Writer.WriteInteger(static_cast<uint8_t>(FReferences[I].FConnector->Path()));
            Writer.WriteInteger(FReferences[I].FConnector->Offset());
        }
    } catch (...) {
        Writer.WriteListEnd();
        throw;
    }
    Writer.WriteListEnd();
}

// Values past the last connector are read and dropped one at a time, so any
// surplus, odd or even, is skipped. A path ordinal keeps its low eight bits
// as stored; routing treats one outside the known kinds as automatic.
void TStateControl::ReadConnectors(platform::TReader& Reader) {
    Reader.ReadListBegin();
    try {
        for (size_t Index = 0; !Reader.EndOfList(); ++Index) {
            if (Index < static_cast<size_t>(ConnectorCount())) {
                FReferences[Index].FConnector->SetPath(static_cast<TStatePath>(Reader.ReadInteger() & 0xFF));
                FReferences[Index].FConnector->SetOffset(Reader.ReadInteger());
            } else {
                Reader.ReadInteger();
            }
        }
    } catch (...) {
        try {
            while (!Reader.EndOfList())
                Reader.SkipValue();
            Reader.ReadListEnd();
        } catch (...) {
        }
        throw;
    }
    Reader.ReadListEnd();
}

namespace {
// The end of a reference's connector that shows the target: the far end from the owner.
int32_t PeerEnd(const TStateReference& R) { return R.Connector()->PathOwner() == poOwnedBySource ? 2 : 1; }
} // namespace

int32_t TStateControl::ConnectorCount() const {
    int32_t N = 0;
    while (N < static_cast<int32_t>(std::size(FReferences)) && FReferences[N].FConnector) ++N;
    return N;
}

TStateConnector* TStateControl::Connectors(int32_t Index) const {
    if (Index < 0 || Index >= ConnectorCount()) throw std::out_of_range("no connector " + std::to_string(Index));
    return FReferences[Index].FConnector;
}

TStateReference* TStateControl::AddReference(const TStateReferenceInfo& Info) {
    int32_t Count = ConnectorCount();
    if (Count == static_cast<int32_t>(std::size(FReferences)))
        throw Exception("A state control has at most two connectors");
    TStateReference& R = FReferences[Count];
    R.FInfo = &Info;
    R.FConnector = new TStateConnector(this, Info.Direction == rdOut ? poOwnedBySource : poOwnedByDestination);
    return &R;
}

void TStateControl::SetReference(TStateReference* Reference, TStateControl* Value, TStateControl* Shown) {
    Reference->FTarget = Value;
    Reference->FConnector->SetPeer(PeerEnd(*Reference), Shown);
    WatchReference(Value);
    InvalidateMachine();
}

void TStateControl::ClearReference(TStateReference* Reference) {
    Reference->FTarget = nullptr;
    Reference->FConnector->SetPeer(PeerEnd(*Reference), nullptr);
}

void TStateControl::InvalidateMachine() {
    if (FStateMachine) FStateMachine->ExtentsChanged();  // what the connectors cross may have changed
    if (FStateMachine) FStateMachine->Invalidate();
}

void TStateControl::WatchReference(TStateControl* Target) {
    if (Target && Target != this && (!Owner() || Target->Owner() != Owner())) Target->FreeNotification(this);
}

PLATFORM_IMPLEMENT_CLASS(TStateNodeBase)

void TStateNodeBase::SetParent(platform::TWinControl* AParent) {
    TStateControl::SetParent(AParent);
    if (StateMachine() && !StateMachine()->FState) StateMachine()->SetState(this);
}

} // namespace statmach
